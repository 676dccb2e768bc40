#include "platform/terminal_flow.h"

namespace korvelt {

// A console keeps no output queued and has no flow control to let go.
void LetStoppedOutputGoOn(int) {}
void DiscardQueuedOutput(int) {}

}  // namespace korvelt
