// The console's control events stand for the terminating signals: Ctrl-C for SIGINT,
// Ctrl-Break for SIGBREAK, closing the window, logging off and shutting down for SIGTERM. Each
// comes on a thread of the system's; it sets the flag and wakes any wait. A Ctrl-C or
// Ctrl-Break is then the program's to end on; after the other three the system ends the
// process once the handler returns, so the handler waits for the main thread, which closes the
// files and ends the process itself (a few seconds are granted). Windows has no stop, no
// resize signal and no SIGBUS.
#include "platform/signals.h"

#include <csignal>

#include "platform/win32/system.h"

namespace korvelt {
namespace {

volatile std::sig_atomic_t pendingSignal = 0;
const volatile std::sig_atomic_t kNeverCut = 0;
HANDLE interrupted = nullptr;  // set once a terminating event came; wakes every wait

BOOL WINAPI OnControlEvent(DWORD event) {
  int signal = SIGTERM;
  if (event == CTRL_C_EVENT) signal = SIGINT;
  if (event == CTRL_BREAK_EVENT) signal = SIGBREAK;
  if (pendingSignal == 0) pendingSignal = signal;
  if (interrupted != nullptr) SetEvent(interrupted);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  Sleep(INFINITE);  // until the main thread ends the process
  return TRUE;
}

}  // namespace

void InstallSignalHandlers() {
  interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A Ctrl-C that the parent made this process ignore (a new process group) stays ignored:
  // the system then calls no handler for it.
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

int PendingSignal() { return pendingSignal; }

void ThrowIfInterrupted() {
  if (const int signal = pendingSignal; signal != 0) throw Interrupted{signal};
}

bool TakeResizeRequest() { return false; }

bool TakeRedrawRequest() { return false; }

void SetTerminalLeaving(int, std::string_view) {}

const volatile std::sig_atomic_t* GuardMappedFile(const char*, const char*) { return &kNeverCut; }

void StopGuardingMappedFile(const char*) {}

void RaiseAgain(int) {
  // The status a console program ended by Ctrl-C has, which cmd.exe knows.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

struct TerminatingSignalsHeld::Mask {};

TerminatingSignalsHeld::TerminatingSignalsHeld() = default;

TerminatingSignalsHeld::~TerminatingSignalsHeld() = default;

int TerminatingSignalsHeld::Wait(int fd, Readiness readiness, int timeoutMilliseconds) {
  // Writes to a console or a file never have to wait for room.
  if (fd >= 0 && readiness == Readiness::kWritable) return 1;
  HANDLE handles[2];
  DWORD count = 0;
  if (interrupted != nullptr) handles[count++] = interrupted;
  if (fd >= 0) handles[count++] = win32::HandleOf(fd);
  const DWORD timeout =
      timeoutMilliseconds < 0 ? INFINITE : static_cast<DWORD>(timeoutMilliseconds);
  if (count == 0) {
    Sleep(timeout);
    return 0;
  }
  const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeout);
  if (result == WAIT_TIMEOUT) return 0;
  if (result == WAIT_FAILED) return -1;
  return handles[result - WAIT_OBJECT_0] == interrupted ? 0 : 1;
}

}  // namespace korvelt
