// The console shown live on a terminal. Until the console's first clear, what it writes goes
// out as plain lines at the terminal's own cursor. From then on the terminal shows the model at
// its top left with the cursor hidden, redrawn where it changed, at most about 30 times a
// second; a bell goes out with the next frame. Text that the console streams again after the
// final screen (a fatal error report) is not sent as lines: the model holds it at its cursor
// and the terminal goes on showing the model. A terminal that shrinks below 80x24 while the
// program runs shows the part of the screen that fits.
// A terminal that does not take output now never holds the run up: no new frame is made until
// it has taken the last one, and the changes meanwhile go out together afterwards. Only the
// final screen and the streamed text wait for it, and a terminating signal ends that wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/clock.h"
#include "display/deferred_display.h"
#include "display/glyph_table.h"
#include "display/screen_output.h"
#include "display/terminal_link.h"
#include "display/terminal_renderer.h"

namespace korvelt {

class TerminalScreen final : public ScreenOutput {
 public:
  static constexpr std::uint64_t kFrameIntervalMilliseconds = korvelt::kFrameIntervalMilliseconds;
  static constexpr int kTicksPerClockRead = korvelt::kTicksPerClockRead;

  /// Writes nothing yet; every byte goes out as its glyph in the table. The display must
  /// outlive the screen.
  TerminalScreen(DeferredDisplay& display, std::unique_ptr<TerminalLink> link,
                 std::unique_ptr<Clock> clock, const GlyphTable& glyphs = GlyphTable::Utf8());
  /// Closes, so the terminal gets its cursor back on every way out.
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void StreamText(std::string_view bytes) override;
  void StreamLineEnd() override;
  void Bell() override;
  /// Draws the changes once a frame interval has passed since the last frame.
  void Tick() override;
  /// Sends what is due now and what the terminal takes: streamed text, or the changes of the
  /// screen. After a stop (SIGTSTP, then fg) the whole screen is drawn again.
  void Flush() override;
  /// Draws the screen and waits until the terminal has taken it.
  void ShowFinalScreen() override;
  /// Last frame, colours reset, cursor shown on column 1 of the row below the last row
  /// that shows anything, so that the shell's prompt comes below the screen. When a terminating
  /// signal cuts the wait for the terminal short, what it has queued is discarded and it gets
  /// its colours and cursor back below the screen.
  void Close() override;

 private:
  void Update(bool intervalOver);
  void StartFrames();
  void Draw(std::uint64_t now);
  /// The bytes that give the terminal back when the program is stopped or quit.
  std::string LeavingSequence() const;
  void PlaceCursorBelowScreen();
  /// Sends what the terminal takes now; true when nothing is left.
  bool SendWhatFits();
  /// Sends everything, waiting; false once a terminating signal cut that short.
  bool SendWaiting();
  void SendStreamed();

  DeferredDisplay& display_;
  const TextConsole& console_;
  std::unique_ptr<TerminalLink> link_;
  std::unique_ptr<Clock> clock_;
  const GlyphTable glyphs_;
  TerminalRenderer renderer_;
  TerminalArea area_;
  // Bytes due to the terminal; while framing, the part of the last frame it has not taken.
  std::string pending_;
  int ticksUntilClockRead_ = kTicksPerClockRead;
  bool framing_ = false;
  bool bellPending_ = false;
  bool drawnOnce_ = false;
  // The terminal took nothing while the program was ending by a signal: only the leaving
  // sequence goes out.
  bool abandoned_ = false;
  bool closed_ = false;
  std::uint64_t drawnGeneration_ = 0;
  std::uint64_t lastDraw_ = 0;
};

}  // namespace korvelt
