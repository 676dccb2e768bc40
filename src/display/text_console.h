// An exact model of the 80x25 text console: cells, current colour, a text window (the rows to
// which writing, clearing and scrolling are confined) and a cursor whose column runs to 81, the
// pending-wrap state after a byte went into column 80. It does no I/O and reads no clock; a
// listener hears what must reach the user at once (the bell, and text written before the
// screen was first cleared, which a terminal shows as plain lines at its own cursor). Echoed
// lines may wait in a backlog until somebody looks, so that of a long run only the lines that
// can still be seen are ever written; the backlog's rules are its own, and the console asks
// them at the points marked "backlog". A display operation's write of one row may wait as the
// number it shows, so that of a run's many status updates only those that are seen are made.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/cell_buffer.h"
#include "display/echo_backlog.h"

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
    backlog_.CursorLeft();  // backlog: its lines keep their own window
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

  /// Echoes the line as WriteText(line, kLineEnd) does, but may keep a copy of it back until
  /// the cells or the cursor are next looked at (see EchoBacklog).
  void EchoLater(std::string_view line) {
    const EchoShape shape = FirstShapeOf(line);
    if (shape != EchoShape::kAwkward && JoinsLiveBacklog(line.size())) {
      backlog_.AddLine(line, shape);
      return;
    }
    EchoLaterSlowly(line, shape);
  }
  /// EchoLater for a line known to hold no byte that rings the bell or moves the cursor up.
  void EchoQuietLater(std::string_view line) {
    assert(!RingsOrMovesUp(line));
    if (JoinsLiveBacklog(line.size())) {
      backlog_.AddLine(line, EchoShape::kUnknown);
      return;
    }
    EchoQuietLaterSlowly(line);
  }
  /// EchoLater for each of the count lines, each ended by CR LF and holding no other CR, no LF
  /// or NUL, and no byte of kRingsOrMovesUp.
  void EchoLinesLater(std::string_view lines, std::size_t count) {
    assert(lines.empty() || (lines.size() >= 2 && lines.substr(lines.size() - 2) == "\r\n"));
    assert(!RingsOrMovesUp(lines));
    if (!lines.empty() && JoinsLiveBacklog(lines.size())) {
      backlog_.AddLines(lines, count);
      return;
    }
    EchoLinesLaterSlowly(lines, count);
  }

  /// A display operation's write of cells on one row, made from a number: the status row. One
  /// made from a larger number covers every cell that one from a smaller number does.
  using NumberWrite = void (*)(CellBuffer& cells, int row, Colour colour, std::uint64_t number);
  /// Holds write(cells, row, current colour, number) back until the cells are next looked at
  /// or a write may reach the row, so that of many only the last is made; one held before is
  /// dropped when this is the same write on the same row of a number not smaller, and made
  /// first otherwise. False, with nothing held, while the console streams.
  bool HoldWrite(int row, NumberWrite write, std::uint64_t number);
  /// The held write of the number instead, in foreground on the current background, when
  /// nothing else would change: rows top..bottom are the window, the next byte goes to column 1
  /// of the cursor's row, and write on row is held, of a number not larger. False, with nothing
  /// changed, otherwise.
  bool RaiseHeldNumber(int row, NumberWrite write, std::uint64_t number, int foreground, int top,
                       int bottom) {
    // Nothing is held while the console streams.
    if (held_.write != write || held_.row != row || number < held_.number ||
        windowTop_ != top || windowBottom_ != bottom) {
      return false;
    }
    // backlog: its lines leave the cursor in column 1.
    if (!backlog_.live() && (!backlog_.empty() || cursorColumn_ != 1)) return false;
    held_.number = number;
    held_.colour = MakeColour(foreground, BackgroundOf(colour_));
    ++generation_;
    return true;
  }

  /// Applies the lines and the write kept back. Every look at the cells or the cursor does so
  /// first.
  void Settle() const {
    // Honest in a const look: what was kept back lands exactly where it would have landed at
    // once, in the same order wherever two could meet, and everything that can see the cells
    // or the cursor settles first, so from outside the console is the same either way.
    if (!backlog_.empty() || held_.write != nullptr) const_cast<TextConsole*>(this)->SettleNow();
  }
  /// Makes rows 1-25 the window and leaves the cursor where it is: a fatal error report is
  /// written at the cursor, outside the text window.
  void SpanWholeScreen();

  /// Streams again from here on (the final screen has been shown; what follows is plain text).
  void ResumeStreaming() {
    Settle();
    streaming_ = true;
  }

  const CellBuffer& cells() const {
    Settle();
    return cells_;
  }
  int cursorRow() const {
    Settle();
    return cursorRow_;
  }
  int cursorColumn() const {
    Settle();
    return cursorColumn_;
  }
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

  struct HeldWrite {
    NumberWrite write = nullptr;
    int row = 0;
    Colour colour = kNormalColour;
    std::uint64_t number = 0;
  };
  void SettleNow();
  /// Makes the held write, after the lines kept back when they can reach its row.
  void ApplyHeldWrite();
  bool HeldInWindow() const {
    return held_.write != nullptr && held_.row >= windowTop_ && held_.row <= windowBottom_;
  }
  /// ApplyHeldWrite when its row lies in the window, where a write is about to go.
  void ApplyHeldWriteInWindow() {
    if (HeldInWindow()) ApplyHeldWrite();
  }

  // The echo's backlog.
  EchoBacklog::Start Here() const { return {windowTop_, windowBottom_, cursorRow_, colour_}; }
  /// True when size bytes of echoed lines may join the backlog, after applying one they cannot
  /// join.
  bool JoinBacklog(std::size_t size);
  /// JoinBacklog where it is quick: a live backlog that size bytes of lines join as they stand,
  /// with no held write to make first. False, with nothing changed, otherwise.
  bool JoinsLiveBacklog(std::size_t size) {
    if (!backlog_.JoinsLive(colour_, size) || HeldInWindow()) return false;
    ++generation_;
    return true;
  }
  void EchoLaterSlowly(std::string_view line, EchoShape shape);
  void EchoQuietLaterSlowly(std::string_view line);
  void EchoLinesLaterSlowly(std::string_view lines, std::size_t count);
  /// Writes the lines the backlog's plan names, from where they began; afterwards the cursor
  /// is where they leave it when the backlog was live, and back where it was otherwise.
  void ApplyBacklog();
  /// What writing lines with a line end each does to the window once the last 2h-1 of them (h
  /// the window's height) each fit one row: the rows above the bottom one hold the last h-1,
  /// given here, and the bottom row waits blank with the cursor.
  void WriteScrolledPast(const EchoBacklog::Line* lastLines);
  /// A line of the backlog with a line end, from column 1, by what its shape tells.
  void WriteEchoed(const EchoBacklog::Line& line);
  /// The cells of a line that fits a row (kOneRow or kTabbed), from column 1 of the row.
  void PutOneRow(int row, const EchoBacklog::Line& line);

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
  EchoBacklog backlog_;
  EchoBacklog applied_;
  HeldWrite held_;  // the backlog while it is applied, and its buffer between times
};

}  // namespace korvelt
