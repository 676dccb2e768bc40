#include "platform/heap.h"

namespace korvelt {

// The C runtime's heap is the system's, which keeps large blocks mapped as they are.
void KeepLargeBlocksOnHeap() {}

}  // namespace korvelt
