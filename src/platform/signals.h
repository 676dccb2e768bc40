// Signals the program reacts to. SIGINT, SIGTERM and SIGHUP only set a flag (installed without
// SA_RESTART, so a blocking read returns EINTR); the code that meets the flag throws
// Interrupted, which unwinds to main, where files are closed and the terminal restored before
// the signal is raised again. SIGWINCH sets a resize flag that the presenter polls. SIGTSTP
// and SIGQUIT give the terminal back to the shell at once and then take their default action
// (stop; end with a core dump); after a stop, SIGCONT sets a redraw flag. SIGBUS from the pages
// of a mapped file that shrank is survived (see GuardMappedFile); any other keeps its default.
#pragma once

#include <csignal>
#include <cstddef>
#include <memory>
#include <string_view>

namespace korvelt {

struct Interrupted {
  int signal;
};

inline constexpr std::size_t kMaxLeavingBytes = 64;

/// Installs the handlers; call once at program start. A terminating signal, SIGTSTP or SIGQUIT
/// that is ignored now stays ignored.
void InstallSignalHandlers();
/// The terminating signal that arrived first, or 0. Later ones change nothing.
int PendingSignal();
/// Throws Interrupted when a terminating signal has arrived.
void ThrowIfInterrupted();
/// True once after each SIGWINCH.
bool TakeResizeRequest();
/// True once after each SIGCONT: the program was stopped, and a terminal shows something else.
bool TakeRedrawRequest();
/// The bytes (at most kMaxLeavingBytes) that SIGTSTP and SIGQUIT write to the terminal on fd
/// before their default action, without waiting: a terminal that takes nothing has its queued
/// output discarded and is let go on (as after Ctrl-Q). Empty bytes: nothing is written.
void SetTerminalLeaving(int fd, std::string_view bytes);
/// Lets reads of [start, end), pages of a file mapped read-only (start page aligned), survive the
/// file's shrinking: a SIGBUS for an address among them maps zero pages from that address's
/// page to end and sets the flag that the result points to, cleared here. One range at a time:
/// a later call replaces it. Installs the SIGBUS handler the first time.
const volatile std::sig_atomic_t* GuardMappedFile(const char* start, const char* end);
/// Ends the guard of the range that starts at start, if it is the one guarded.
void StopGuardingMappedFile(const char* start);
/// Restores the default action of the signal and raises it again; ends the process.
[[noreturn]] void RaiseAgain(int signal);

/// Holds SIGINT, SIGTERM and SIGHUP back while it lives, except inside Wait, so that one cannot
/// arrive between a look at PendingSignal and the start of a wait, which would then not be cut
/// short.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld();
  ~TerminatingSignalsHeld();
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

  enum class Readiness { kReadable, kWritable };
  /// Waits with the signals let through until fd is ready (fd -1: never), or until
  /// timeoutMilliseconds have passed (-1: no timeout). Gives 1 when ready, 0 when the time ran
  /// out or a signal cut the wait short (PendingSignal tells whether it was a terminating one),
  /// -1 on an error.
  int Wait(int fd, Readiness readiness, int timeoutMilliseconds = -1);

 private:
  struct Mask;

  std::unique_ptr<Mask> previous_;
};

}  // namespace korvelt
