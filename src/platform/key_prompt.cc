#include "platform/key_prompt.h"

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
    if (const int key = ReadKey(fd); key != kNoKey) return key;
  }
}

}  // namespace korvelt
