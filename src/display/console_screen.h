// The console shown live on a console that is written cell by cell (see CellConsole). Until the
// console's first clear, what it writes goes out as text at the console's own cursor. From then
// on the console's window shows the model in its top left 80x25 with the cursor hidden, the
// rows that changed written again, at most as often as a terminal is drawn; a bell goes out
// with the next frame. A window that moves or changes its size is blanked and gets the whole
// screen again; a window smaller than the screen shows the part that fits. Text that the
// console streams again after the final screen (a fatal error report) is held by the model at
// its cursor, and the window goes on showing the model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/cell_console.h"
#include "display/clock.h"
#include "display/deferred_display.h"
#include "display/screen_output.h"

namespace korvelt {

class ConsoleScreen final : public ScreenOutput {
 public:
  /// Writes nothing yet. The display must outlive the screen.
  ConsoleScreen(DeferredDisplay& display, std::unique_ptr<CellConsole> output,
                std::unique_ptr<Clock> clock);
  /// Closes, so the console gets its cursor back on every way out.
  ~ConsoleScreen() override;
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  void StreamText(std::string_view bytes) override;
  void StreamLineEnd() override;
  void Bell() override;
  /// Draws the changes once a frame interval has passed since the last frame.
  void Tick() override;
  /// Sends what is due now: streamed text, or the changes of the screen.
  void Flush() override;
  void ShowFinalScreen() override { Flush(); }
  /// Last frame, then the console's cursor and colours as they were, the cursor in column 1
  /// of the row below the last row that shows anything, so that the prompt comes below the
  /// screen.
  void Close() override;

 private:
  using Grid = std::array<ConsoleCell, kScreenRows * kScreenColumns>;

  void Update(bool intervalOver);
  void Draw(std::uint64_t now);
  void SendStreamed();

  DeferredDisplay& display_;
  const TextConsole& console_;
  std::unique_ptr<CellConsole> output_;
  std::unique_ptr<Clock> clock_;
  ConsoleWindow window_;
  Grid frame_;
  // What the window shows, while known_.
  Grid shown_;
  bool known_ = false;
  // Text due to the console while it streams.
  std::u16string pending_;
  int ticksUntilClockRead_ = kTicksPerClockRead;
  bool framing_ = false;
  bool bellPending_ = false;
  bool drawnOnce_ = false;
  bool closed_ = false;
  std::uint64_t drawnGeneration_ = 0;
  std::uint64_t lastDraw_ = 0;
};

}  // namespace korvelt
