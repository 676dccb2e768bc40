// A terminal's output queue: what a program that is ending, or being stopped, does to it so
// that its last bytes get through. Safe in a signal handler.
#pragma once

namespace korvelt {

/// Lets a terminal whose output was stopped (Ctrl-S, tcflow) go on, as a Ctrl-C typed there
/// does; its modes stay as they were. Only for the last bytes of a program that is ending, and
/// only from the foreground.
void LetStoppedOutputGoOn(int fd);

/// Throws away what is queued for the terminal and lets it go on.
void DiscardQueuedOutput(int fd);

}  // namespace korvelt
