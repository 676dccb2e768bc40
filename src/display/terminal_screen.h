// The console shown live on a terminal. Until the console's first clear, what it writes goes
// out as plain lines at the terminal's own cursor. From then on the terminal shows the model at
// its top left with the cursor hidden, redrawn where it changed, at most about 30 times a
// second; a bell goes out with the next frame. Text that the console streams again after the
// final screen (a fatal error report) is not sent as lines: the model holds it at its cursor
// and the terminal goes on showing the model. A terminal that shrinks below 80x24 while the
// program runs shows the part of the screen that fits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/clock.h"
#include "display/screen_output.h"
#include "display/terminal_link.h"
#include "display/terminal_renderer.h"

namespace korvelt {

class TerminalScreen final : public ScreenOutput {
 public:
  static constexpr std::uint64_t kFrameIntervalMilliseconds = 33;
  /// Tick looks at the clock only on every this many calls.
  static constexpr int kTicksPerClockRead = 256;

  /// Writes nothing yet. The console must outlive the screen.
  TerminalScreen(const TextConsole& console, std::unique_ptr<TerminalLink> link,
                 std::unique_ptr<Clock> clock);
  /// Closes, so the terminal gets its cursor back on every way out.
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void StreamText(std::string_view bytes) override;
  void StreamLineEnd() override;
  void Bell() override;
  /// Draws the changes once a frame interval has passed since the last frame.
  void Tick() override;
  /// Sends everything that is due now: streamed text, or the changes of the screen.
  void Flush() override;
  void ShowFinalScreen() override { Flush(); }
  /// Last frame, colours reset, cursor shown on column 1 of the row below the last row
  /// that shows anything, so that the shell's prompt comes below the screen.
  void Close() override;

 private:
  void Update(bool intervalOver);
  void StartFrames();
  void Draw(std::uint64_t now);
  void PlaceCursorBelowScreen();
  void SendPending();

  const TextConsole& console_;
  std::unique_ptr<TerminalLink> link_;
  std::unique_ptr<Clock> clock_;
  TerminalRenderer renderer_;
  TerminalArea area_;
  // Bytes due to the terminal, sent in one write.
  std::string pending_;
  int ticksUntilClockRead_ = kTicksPerClockRead;
  bool framing_ = false;
  bool bellPending_ = false;
  bool drawnOnce_ = false;
  bool closed_ = false;
  std::uint64_t drawnGeneration_ = 0;
  std::uint64_t lastDraw_ = 0;
};

}  // namespace korvelt
