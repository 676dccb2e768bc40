// Signals the program reacts to. SIGINT, SIGTERM and SIGHUP only set a flag (installed without
// SA_RESTART, so a blocking read returns EINTR); the code that meets the flag throws
// Interrupted, which unwinds to main, where files are closed and the terminal restored before
// the signal is raised again. SIGWINCH sets a resize flag that the presenter polls.
#pragma once

namespace korvelt {

struct Interrupted {
  int signal;
};

/// Installs the handlers; call once at program start. A terminating signal that is ignored
/// now stays ignored.
void InstallSignalHandlers();
/// The terminating signal that arrived, or 0.
int PendingSignal();
/// Throws Interrupted when a terminating signal has arrived.
void ThrowIfInterrupted();
/// True once after each SIGWINCH.
bool TakeResizeRequest();
/// Restores the default action of the signal and raises it again; ends the process.
[[noreturn]] void RaiseAgain(int signal);

}  // namespace korvelt
