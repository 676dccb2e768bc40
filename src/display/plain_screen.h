// The picture of the console when standard output is not a terminal: what the console streams
// (text written before the screen is first cleared, and after the final screen) as plain
// UTF-8 lines, and the final screen as its 25 rows. No bell, and nothing while the run goes on.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "display/cell_buffer.h"
#include "display/screen_output.h"
#include "display/deferred_display.h"

namespace korvelt {

/// The 25 rows of the screen as code-page-437 glyphs in UTF-8, each without its trailing
/// blanks (0x20 and 0x00 cells) and ended by "\n".
std::string RenderPlainScreen(const CellBuffer& cells);

/// Writes all the bytes to where the plain output goes; gives 0, or the errno with which that
/// failed (the reader went away).
using PlainWriter = std::function<int(std::string_view)>;

class PlainScreen : public ScreenOutput {
 public:
  /// Sends its output through write; reads the display's cells for the final screen.
  PlainScreen(DeferredDisplay& display, PlainWriter write)
      : display_(display), write_(std::move(write)) {}

  void StreamText(std::string_view bytes) override;
  void StreamLineEnd() override;
  void Bell() override {}
  void Tick() override {}
  bool ShowsEchoedLines() const override { return false; }
  /// Writes out what is buffered. After a failed write, output is dropped: a reader that went
  /// away must not end the conversion. writeError tells of it.
  void Flush() override;
  void ShowFinalScreen() override;
  void Close() override { Flush(); }
  int writeError() const override { return writeError_; }

 private:
  void FlushWhenLarge();

  DeferredDisplay& display_;
  PlainWriter write_;
  std::string pending_;
  bool failed_ = false;
  int writeError_ = 0;
};

}  // namespace korvelt
