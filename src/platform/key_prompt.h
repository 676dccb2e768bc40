// The wait for one key that a fatal error report asks for.
#pragma once

#include "platform/file_descriptor.h"

namespace korvelt {

/// A short pause, the keys typed so far discarded, then one key read without echo and without
/// waiting for a line end. Gives the byte, or -1 at the end of input or on an error. The
/// terminal's modes are as before on every way out; a terminating signal during the wait throws
/// Interrupted.
int WaitForKey(int fd = kStandardInput);

}  // namespace korvelt
