// SIGPIPE is ignored: a standard output whose reader went away gives EPIPE to the write, and
// the conversion goes on to close its files instead of dying in the middle of a record.
// SIGXFSZ is ignored as well, for the whole process and before any file is written: a write
// past the file-size limit then fails with EFBIG, a full disk like any other, on whichever
// thread it comes.
// The handlers of SIGTSTP and SIGQUIT run where the program happens to be, so they touch
// nothing but a terminal's descriptor and bytes that were made ready for them beforehand.
#include "platform/signals.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/terminal_flow.h"

namespace korvelt {
namespace {

volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t redrawRequested = 0;

// The terminal to give back when the program is stopped or quit; changed only with
// SIGTSTP and SIGQUIT held, so a handler never sees it half written.
int leavingFd = -1;
char leavingBytes[kMaxLeavingBytes];
std::size_t leavingSize = 0;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The mapped file's pages that a SIGBUS may come from; the handler runs on the thread that
// touched them, between two of its instructions, so plain atomics suffice.
std::atomic<char*> guardedStart{nullptr};
std::atomic<char*> guardedEnd{nullptr};
std::uintptr_t guardedPageSize = 0;
volatile sig_atomic_t mappedFileCutShort = 0;
char* zeroedFrom = nullptr;  // the first page that the handler put zeros in, or the range's end

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read must return EINTR
  sigaction(signal, &action, nullptr);
}

bool IgnoredAtStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t Only(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

// The first one is the one the program ends by; the closing sequence it started is never cut
// short by another, which would lose what is still being written.
void OnTerminatingSignal(int signal) {
  if (pendingSignal == 0) pendingSignal = signal;
}

void OnResize(int) { resizeRequested = 1; }

void OnContinue(int) { redrawRequested = 1; }

void LeaveTerminal() {
  if (leavingFd < 0 || leavingSize == 0) return;
  const ssize_t written = write(leavingFd, leavingBytes, leavingSize);
  if (written == static_cast<ssize_t>(leavingSize)) return;
  if (written < 0 && errno != EAGAIN && errno != EINTR) return;  // gone
  // The terminal takes nothing now (Ctrl-S): what it has queued goes, and it goes on, as it
  // does for a Ctrl-C typed there, so that these bytes reach it.
  DiscardQueuedOutput(leavingFd);
  (void)!write(leavingFd, leavingBytes, leavingSize);
}

// Ends or stops the process by the signal's default action; gives when that lets it go on.
void DefaultActionOf(int signal) {
  SetAction(signal, SIG_DFL);
  const sigset_t only = Only(signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void OnStop(int signal) {
  const int savedErrno = errno;
  LeaveTerminal();
  DefaultActionOf(signal);
  // Continued (fg): whatever the terminal shows now is the shell's.
  SetAction(signal, OnStop);
  redrawRequested = 1;
  errno = savedErrno;
}

void OnQuit(int signal) {
  LeaveTerminal();
  DefaultActionOf(signal);
}

void OnBusError(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  char* const at = static_cast<char*>(info->si_addr);
  char* const start = guardedStart.load(std::memory_order_relaxed);
  char* const end = guardedEnd.load(std::memory_order_relaxed);
  // A fault among zeros already put in would come again and again (an emulator may replay
  // it): the default action then, not a hang.
  if (info->si_code == BUS_ADRERR && start <= at && at < end && at < zeroedFrom) {
    // Past the file's new end: the rest of the range reads as zeros from now on, and the
    // reader, told by the flag, fails instead of taking them for the file's bytes.
    char* const page =
        reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(at) & ~(guardedPageSize - 1));
    if (mmap(page, static_cast<std::size_t>(end - page), PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      zeroedFrom = page;
      mappedFileCutShort = 1;
      errno = savedErrno;
      return;
    }
  }
  // Not ours: the default action, when the faulting access is tried again or raised here.
  SetAction(signal, SIG_DFL);
  if (info->si_code <= 0) raise(signal);
  errno = savedErrno;
}

}  // namespace

const volatile std::sig_atomic_t* GuardMappedFile(const char* start, const char* end) {
  static const bool installed = [] {
    guardedPageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    return sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  (void)installed;
  guardedStart.store(nullptr, std::memory_order_relaxed);
  mappedFileCutShort = 0;
  zeroedFrom = const_cast<char*>(end);
  guardedEnd.store(const_cast<char*>(end), std::memory_order_relaxed);
  guardedStart.store(const_cast<char*>(start), std::memory_order_relaxed);
  return &mappedFileCutShort;
}

void StopGuardingMappedFile(const char* start) {
  if (guardedStart.load(std::memory_order_relaxed) == start) {
    guardedStart.store(nullptr, std::memory_order_relaxed);
    guardedEnd.store(nullptr, std::memory_order_relaxed);
  }
}

void InstallSignalHandlers() {
  // A signal ignored at start was meant not to reach the program (nohup, a background job of
  // a shell without job control); it stays ignored.
  for (int signal : kTerminatingSignals) {
    if (!IgnoredAtStart(signal)) SetAction(signal, OnTerminatingSignal);
  }
  if (!IgnoredAtStart(SIGTSTP)) SetAction(SIGTSTP, OnStop);
  if (!IgnoredAtStart(SIGQUIT)) SetAction(SIGQUIT, OnQuit);
  SetAction(SIGCONT, OnContinue);
  SetAction(SIGWINCH, OnResize);
  SetAction(SIGPIPE, SIG_IGN);
  SetAction(SIGXFSZ, SIG_IGN);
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

bool TakeRedrawRequest() {
  if (redrawRequested == 0) return false;
  redrawRequested = 0;
  return true;
}

void SetTerminalLeaving(int fd, std::string_view bytes) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGQUIT);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  leavingSize = std::min(bytes.size(), sizeof leavingBytes);
  std::copy_n(bytes.data(), leavingSize, leavingBytes);
  leavingFd = fd;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void RaiseAgain(int signal) {
  SetAction(signal, SIG_DFL);
  const sigset_t only = Only(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Reached only when the signal's default action does not end the process.
  _exit(128 + signal);
}

struct TerminatingSignalsHeld::Mask {
  sigset_t signals;
};

TerminatingSignalsHeld::TerminatingSignalsHeld() : previous_(std::make_unique<Mask>()) {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kTerminatingSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &previous_->signals);
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_->signals, nullptr);
}

int TerminatingSignalsHeld::Wait(int fd, Readiness readiness, int timeoutMilliseconds) {
  pollfd ready{fd, static_cast<short>(readiness == Readiness::kReadable ? POLLIN : POLLOUT), 0};
  const timespec timeout{timeoutMilliseconds / 1000, timeoutMilliseconds % 1000 * 1'000'000L};
  const int result = ppoll(fd < 0 ? nullptr : &ready, fd < 0 ? 0 : 1,
                           timeoutMilliseconds < 0 ? nullptr : &timeout, &previous_->signals);
  if (result >= 0) return result;
  return errno == EINTR ? 0 : -1;
}

}  // namespace korvelt
