#include "platform/key_prompt.h"

#include <errno.h>
#include <unistd.h>

#include "platform/signals.h"
#include "platform/terminal.h"

namespace korvelt {
namespace {

// Long enough for the prompt to be seen before typed-ahead keys are thrown away.
constexpr int kKeyPauseMilliseconds = 100;

}  // namespace

int WaitForKey(int fd) {
  // Declared first, so that the modes are back before a held signal can end the program.
  TerminatingSignalsHeld signalsHeld;
  TerminalModes modes(fd);
  ThrowIfInterrupted();

  signalsHeld.Wait(-1, TerminatingSignalsHeld::Readiness::kReadable, kKeyPauseMilliseconds);
  ThrowIfInterrupted();

  modes.ReadSingleKeys();
  for (;;) {
    const int ready = signalsHeld.Wait(fd, TerminatingSignalsHeld::Readiness::kReadable);
    ThrowIfInterrupted();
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
