// The 80x25 cells of the text screen: a byte and a colour each, nothing of cursor or window.
// Rows and columns count from 1. Rows are reached through an index, so scrolling a range of
// rows rotates the index instead of copying cells: a scroll costs the same whatever the rows hold.
#pragma once

#include <array>
#include <cstdint>

namespace korvelt {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

/// A colour attribute: background in the high nibble, foreground in the low one.
using Colour = std::uint8_t;
constexpr Colour MakeColour(int foreground, int background) {
  return static_cast<Colour>(((background & 0x07) << 4) | (foreground & 0x0F));
}
inline constexpr Colour kNormalColour = MakeColour(7, 0);
inline constexpr Colour kHighlightColour = MakeColour(15, 0);

struct Cell {
  std::uint8_t byte = ' ';
  Colour colour = kNormalColour;
  bool operator==(const Cell&) const = default;
};

class CellBuffer {
 public:
  CellBuffer();

  const Cell& At(int row, int column) const { return rows_[index_[row - 1]][column - 1]; }
  /// The 80 cells of a row, column 1 first.
  const Cell* Row(int row) const { return rows_[index_[row - 1]].data(); }
  Cell* MutableRow(int row) { return rows_[index_[row - 1]].data(); }

  void Set(int row, int column, Cell cell) { MutableRow(row)[column - 1] = cell; }
  /// Fills the whole row with blanks in the colour.
  void BlankRow(int row, Colour colour);
  /// Rows top+1..bottom move up one row; the old top row becomes row bottom, blank in colour.
  void ScrollUp(int top, int bottom, Colour colour);

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> rows_;
  std::array<std::uint8_t, kScreenRows> index_;
};

}  // namespace korvelt
