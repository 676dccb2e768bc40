// Where the console's picture goes: a terminal that shows the cells as they change, or plain
// text that shows only the final screen. The run calls Tick as it echoes lines, Flush
// before anything that may wait, and ShowFinalScreen once the closing screen is complete.
#pragma once

#include <cstdint>

#include "display/text_console.h"

namespace korvelt {

/// A live screen is drawn at most once in this interval, about 30 times a second.
inline constexpr std::uint64_t kFrameIntervalMilliseconds = 33;
/// Tick looks at the clock only on every this many calls.
inline constexpr int kTicksPerClockRead = 256;

class ScreenOutput : public ConsoleListener {
 public:
  /// Cheap enough to call for every line; draws only when a frame interval has passed.
  virtual void Tick() = 0;
  /// Brings what the user sees up to date now (before a read that would block, before a key
  /// is awaited, at the end).
  virtual void Flush() = 0;
  /// The run's closing screen is complete. Plain text writes it as 25 lines; a terminal draws
  /// it. What the console writes afterwards (a fatal error report) follows it.
  virtual void ShowFinalScreen() = 0;
  /// False when only the final screen is ever shown (plain output). Echoed lines are then never
  /// seen, since the closing sequence clears the echo window before the final screen.
  virtual bool ShowsEchoedLines() const { return true; }
  /// The errno of the first write of the output that failed, 0 while none has: a file or pipe
  /// that takes no more must not pass for a complete output.
  virtual int writeError() const { return 0; }
  /// Program end: a terminal gets its cursor and settings back, the prompt below the screen.
  /// Safe to call more than once, and from the unwinding after a signal.
  virtual void Close() = 0;
};

}  // namespace korvelt
