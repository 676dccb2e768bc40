// SIGPIPE is ignored: a standard output whose reader went away gives EPIPE to the write, and
// the conversion goes on to close its files instead of dying in the middle of a record.
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

namespace korvelt {
namespace {

volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t resizeRequested = 0;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read must return EINTR
  sigaction(signal, &action, nullptr);
}

void OnTerminatingSignal(int signal) {
  if (pendingSignal != 0) {
    // A second one: the user insists, and the program may be stuck in a write to a terminal
    // that does not take output. End at once by the signal.
    SetAction(signal, SIG_DFL);
    raise(signal);
    return;
  }
  pendingSignal = signal;
}

void OnResize(int) { resizeRequested = 1; }

bool IgnoredAtStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void InstallSignalHandlers() {
  // A signal ignored at start was meant not to reach the program (nohup, a background job of
  // a shell without job control); it stays ignored.
  for (int signal : kTerminatingSignals) {
    if (!IgnoredAtStart(signal)) SetAction(signal, OnTerminatingSignal);
  }
  SetAction(SIGWINCH, OnResize);
  SetAction(SIGPIPE, SIG_IGN);
}

int PendingSignal() { return pendingSignal; }

void ThrowIfInterrupted() {
  if (const int signal = pendingSignal; signal != 0) throw Interrupted{signal};
}

bool TakeResizeRequest() {
  if (resizeRequested == 0) return false;
  resizeRequested = 0;
  return true;
}

void RaiseAgain(int signal) {
  SetAction(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Reached only when the signal's default action does not end the process.
  _exit(128 + signal);
}

}  // namespace korvelt
