#include "platform/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/signals.h"

namespace korvelt {
namespace {

// Long enough for the prompt to be seen before typed-ahead keys are thrown away.
constexpr long kKeyPauseNanoseconds = 100'000'000;

bool SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Holds SIGINT, SIGTERM and SIGHUP back except inside Wait, so that one cannot arrive between
// the test of the flag and the start of a wait, which would then not be cut short.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~TerminatingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

  /// ppoll with the signals let through; a terminating one throws Interrupted. Gives ppoll's
  /// result, 0 also when another signal (a resize) cut the wait short.
  int Wait(pollfd* fds, nfds_t count, const timespec* timeout) {
    const int ready = ppoll(fds, count, timeout, &previous_);
    if (ready >= 0) return ready;
    if (errno != EINTR) return -1;
    ThrowIfInterrupted();
    return 0;
  }

 private:
  sigset_t previous_;
};

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

TerminalSize QueryTerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

TerminalModes::TerminalModes(int fd) : fd_(fd) { saved_ = tcgetattr(fd, &modes_) == 0; }

void TerminalModes::Restore() {
  if (saved_) SetModes(fd_, modes_);
}

int WaitForKey(int fd) {
  // Declared first, so that the modes are back before a held signal can end the program.
  TerminatingSignalsHeld signalsHeld;
  TerminalModes modes(fd);
  ThrowIfInterrupted();

  timespec pause{0, kKeyPauseNanoseconds};
  signalsHeld.Wait(nullptr, 0, &pause);

  if (modes.saved()) {
    tcflush(fd, TCIFLUSH);
    termios oneKey = modes.modes();
    oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    oneKey.c_cc[VMIN] = 1;
    oneKey.c_cc[VTIME] = 0;
    SetModes(fd, oneKey);
  }
  for (;;) {
    pollfd input{fd, POLLIN, 0};
    const int ready = signalsHeld.Wait(&input, 1, nullptr);
    if (ready < 0) return -1;
    if (ready == 0) continue;
    unsigned char key = 0;
    const ssize_t got = read(fd, &key, 1);
    if (got == 1) return key;
    if (got == 0) return -1;
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

}  // namespace korvelt
