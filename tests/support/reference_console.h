// The console's rules written down once more, one byte at a time, with scrolling by copying
// rows and no runs, pieces, rotated rows or backlog: the tests and the console fuzzer hold the
// console against it on every input, whichever path the console takes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/text_console.h"

namespace korvelt::testing {

/// What a listener hears, one entry per byte streamed (its value), plus these two.
inline constexpr int kLineEndEvent = -1;
// Both events are negative, so neither can equal a recorded byte, which lies in 0 to 255.
inline constexpr int kBellEvent = -2;

/// Hears a console the way the reference records itself.
class RecordingListener : public ConsoleListener {
 public:
  void StreamText(std::string_view bytes) override {
    // Without the cast, a byte such as 0xC4 would be recorded as -60 where char is signed, not as
    // 196.
    for (char byte : bytes) events.push_back(static_cast<std::uint8_t>(byte));
  }
  void StreamLineEnd() override { events.push_back(kLineEndEvent); }
  void Bell() override { events.push_back(kBellEvent); }

  std::vector<int> events;
};

class ReferenceConsole {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  // Column 81: the row is full, but the line ends only when another ordinary byte comes. Only
  // Ordinary() brings the cursor here; MoveCursor() refuses it.
  static constexpr int kPendingWrap = kColumns + 1;

  void SetTextWindow(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
    row_ = top;
    column_ = 1;
  }

  // Row 25 is blanked even when it lies outside the window. Text and line ends then go unrecorded
  // until ResumeStreaming().
  void ClearTextWindow() {
    BlankWindow();
    BlankRow(kRows);
    row_ = top_;
    column_ = 1;
    streaming_ = false;
  }

  void SetColour(int foreground) { colour_ = MakeColour(foreground, colour_ >> 4); }
  void SetColour(int foreground, int background) { colour_ = MakeColour(foreground, background); }

  bool MoveCursor(int row, int column) {
    if (row < top_ || row > bottom_ || column < 1 || column > kColumns) return false;
    row_ = row;
    column_ = column;
    return true;
  }

  // On the bottom row a pending wrap scrolls, so the next byte still lands in that same row.
  int NextByteRow() const {
    if (column_ == kPendingWrap && row_ != bottom_) return row_ + 1;
    return row_;
  }

  void WriteText(std::string_view text, bool endLine) {
    const int columnsLeft = kColumns - column_ + 1;
    // Text that doesn't fit starts on a new line, unless it already starts at column 1. From
    // column 71 there are 10 columns left: 10 bytes stay and leave the wrap pending, 11 move down
    // whole.
    if (text.size() > static_cast<std::size_t>(columnsLeft) && column_ != 1) LineEnd();
    for (char byte : text) WriteByte(static_cast<std::uint8_t>(byte));
    if (endLine) LineEnd();
  }

  /// The bytes into the row from the column on, in the current colour; nothing else changes.
  void Put(int row, int column, std::string_view bytes) {
    // Control bytes are stored as cells here, not acted on.
    for (char byte : bytes)
      cells_[row - 1][column++ - 1] = Cell{static_cast<std::uint8_t>(byte), colour_};
  }

  void SpanWholeScreen() {
    top_ = 1;
    bottom_ = kRows;
  }
  void ResumeStreaming() { streaming_ = true; }

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  int row() const { return row_; }
  int column() const { return column_; }
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  Colour colour() const { return colour_; }
  bool streaming() const { return streaming_; }
  const std::vector<int>& events() const { return events_; }

 private:
  static constexpr int kTabStop = 8;

  void WriteByte(std::uint8_t byte) {
    switch (byte) {
      case 0x07:
        // Recorded even while streaming is off, unlike text and line ends.
        events_.push_back(kBellEvent);
        break;
      case 0x09:
        do {
          // At least one space is written: column 1 goes to 9, and 9 to 17. From 73 the spaces
          // fill the row and stop at 81, with the wrap pending.
          Ordinary(' ');
        } while ((column_ - 1) % kTabStop != 0);
        break;
      case 0x0A:
      // Each of the two ends a line, so CR LF gives two line ends.
      case 0x0D:
        LineEnd();
        break;
      case 0x0B:
        row_ = top_;
        column_ = 1;
        break;
      case 0x0C:
        BlankWindow();
        row_ = top_;
        column_ = 1;
        break;
      case 0x1C:
        if (column_ < kColumns) {
          ++column_;
        } else if (row_ != bottom_) {
          ++row_;
          column_ = 1;
        }
        break;
      case 0x1D:
        // From a pending wrap this steps back to column 80, onto the byte just written.
        if (column_ > 1) {
          --column_;
        } else if (row_ != top_) {
          --row_;
          column_ = kColumns;
        }
        break;
      case 0x1E:
        if (row_ != top_) --row_;
        break;
      case 0x1F:
        if (row_ != bottom_) ++row_;
        break;
      default:
        Ordinary(byte);
    }
  }

  void Ordinary(std::uint8_t byte) {
    if (column_ == kPendingWrap) LineEnd();
    cells_[row_ - 1][column_ - 1] = Cell{byte, colour_};
    ++column_;
    if (streaming_) events_.push_back(byte);
  }

  void LineEnd() {
    if (streaming_) events_.push_back(kLineEndEvent);
    if (row_ == bottom_) {
      // Rows count from 1, so cells_[row] is the row below. In a window of one row nothing is
      // copied and the row is only blanked.
      for (int row = top_; row < bottom_; ++row) cells_[row - 1] = cells_[row];
      BlankRow(bottom_);
    } else {
      ++row_;
    }
    column_ = 1;
  }

  void BlankRow(int row) { cells_[row - 1].fill(Cell{' ', colour_}); }
  void BlankWindow() {
    for (int row = top_; row <= bottom_; ++row) BlankRow(row);
  }

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  Colour colour_ = kNormalColour;
  int top_ = 1;
  int bottom_ = 24;
  int row_ = 1;
  int column_ = 1;
  bool streaming_ = true;
  std::vector<int> events_;
};

}  // namespace korvelt::testing
