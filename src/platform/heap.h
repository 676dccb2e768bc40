// How the process's heap treats the run's large blocks.
#pragma once

namespace korvelt {

/// Call once at program start. The run's few large blocks come from the heap and stay there
/// until the process ends: mapping each and unmapping it again at the exit costs more than the
/// rest of the exit.
void KeepLargeBlocksOnHeap();

}  // namespace korvelt
