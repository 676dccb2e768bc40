// An exact model of the 80x25 text console: cells, current colour, a text window (the rows to
// which writing, clearing and scrolling are confined) and a cursor whose column runs to 81, the
// pending-wrap state after a byte went into column 80. It does no I/O and reads no clock; a
// listener hears what must reach the user at once (the bell, and text written before the
// screen was first cleared, which a terminal shows as plain lines at its own cursor). Every
// write takes effect at once; what may wait is kept by the run's display (DeferredDisplay).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/cell_buffer.h"

namespace korvelt {

class ConsoleListener {
 public:
  virtual ~ConsoleListener() = default;
  /// Ordinary bytes written while the console streams (before its first ClearTextWindow).
  virtual void StreamText(std::string_view bytes) = 0;
  /// A line end written while the console streams: CR, LF, endLine, the fit rule's, and the
  /// move on from the pending-wrap state before an ordinary byte.
  virtual void StreamLineEnd() = 0;
  /// The byte 0x07, whenever it is written.
  virtual void Bell() = 0;
};

/// WriteText's endLine, named where it is given.
inline constexpr bool kLineEnd = true;
inline constexpr bool kNoLineEnd = false;

class TextConsole {
 public:
  /// Blank screen in 7 on 0, window rows 1-24, cursor at row 1, column 1, streaming.
  TextConsole();

  void SetListener(ConsoleListener* listener) { listener_ = listener; }

  /// Rows top..bottom become the window (1 <= top <= bottom <= 25); cursor to row top, column 1.
  void SetTextWindow(int top, int bottom) {
    assert(1 <= top && top <= bottom && bottom <= kScreenRows);
    windowTop_ = top;
    windowBottom_ = bottom;
    cursorRow_ = top;
    cursorColumn_ = 1;
    ++generation_;
  }
  /// Blanks the window's rows and row 25 in the current colour; cursor to the window's top row.
  /// The first call ends streaming: from then on the screen shows the cells.
  void ClearTextWindow();
  void SetColour(int foreground) { colour_ = MakeColour(foreground, BackgroundOf(colour_)); }
  void SetColour(int foreground, int background) { colour_ = MakeColour(foreground, background); }
  /// Fails, keeping the cursor, when the row lies outside the window or the column outside 1-80.
  [[nodiscard]] bool MoveCursor(int row, int column);
  /// The row the next byte goes to: the cursor's row, or in the pending-wrap state the row
  /// below it, but not below the window's bottom row.
  int NextByteRow() const;
  /// Writes the bytes by the fit rule and the control table, then a line end when endLine
  /// (kLineEnd; kNoLineEnd otherwise).
  void WriteText(std::string_view text, bool endLine);

  /// Makes rows 1-25 the window and leaves the cursor where it is: a fatal error report is
  /// written at the cursor, outside the text window.
  void SpanWholeScreen();

  /// Streams again from here on (the final screen has been shown; what follows is plain text).
  void ResumeStreaming() { streaming_ = true; }

  const CellBuffer& cells() const { return cells_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  Colour colour() const { return colour_; }
  bool streaming() const { return streaming_; }
  /// Grows with every change of a cell or of the cursor, so a presenter can tell that
  /// there is something to draw.
  std::uint64_t generation() const { return generation_; }

 private:
  int ColumnsLeft() const { return kScreenColumns + 1 - cursorColumn_; }
  void LineEnd();
  /// What a line end hands on while the console streams; nothing is queued otherwise.
  void StreamLineEnd();
  /// The text at the cursor in one piece, when no byte of it needs a rule of its own: it holds
  /// no control byte, or, while the console does not stream, tabs whose cells fit the row. It
  /// must fit the columns left on the row. False, with nothing changed, otherwise.
  bool WriteFitting(std::string_view text);
  /// WriteFitting for a text with bytes below 0x20.
  bool WriteExpanded(std::string_view text);
  /// Ordinary bytes only, of any length: whole row pieces at a time.
  void WriteRun(std::string_view run);
  void WriteBytes(std::string_view text);
  void WriteControl(std::uint8_t byte);
  void Tab();
  void BlankWindowRows();
  /// Queues bytes for StreamText, joining them to the queued run when they follow it in memory.
  void StreamOrdinary(const char* bytes, std::size_t length);
  void FlushStream();

  CellBuffer cells_;
  ConsoleListener* listener_ = nullptr;
  Colour colour_ = kNormalColour;
  int windowTop_ = 1;
  int windowBottom_ = 24;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool streaming_ = true;
  std::uint64_t generation_ = 0;
  const char* streamRun_ = nullptr;
  std::size_t streamRunLength_ = 0;
};

}  // namespace korvelt
