/*
 * Sets malloc's limits to 8 MiB for mapping blocks separately and 64 MiB for trimming free heap.
 */
#include "platform/heap.h"

#include <malloc.h>

namespace korvelt {

void KeepLargeBlocksOnHeap() {
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace korvelt
