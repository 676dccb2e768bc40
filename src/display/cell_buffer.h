// The 80x25 cells of the text screen: a byte and a colour each, nothing of cursor or window.
// Rows and columns count from 1. A row keeps its bytes and its colours in two planes, and says
// how much of them holds: the cells from its blank mark on are blanks, and a row of one colour
// has it once instead of in its colour plane. So a blank row is made without touching its
// cells, and text in the row's colour is one copy of its bytes. Rows are reached through an
// index, and the rows that scroll form a ring: a scroll turns the ring by one row instead of
// copying cells, and the turns go into the index only when other rows scroll.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvelt {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

/// A colour attribute: background in the high nibble, foreground in the low one.
using Colour = std::uint8_t;
constexpr Colour MakeColour(int foreground, int background) {
  return static_cast<Colour>(((background & 0x07) << 4) | (foreground & 0x0F));
}
constexpr int ForegroundOf(Colour colour) { return colour & 0x0F; }
constexpr int BackgroundOf(Colour colour) { return (colour >> 4) & 0x07; }
/// Light grey, and the bright white of the status text, the frame and failures, on black.
inline constexpr int kNormalForeground = 7;
inline constexpr int kHighlightForeground = 15;
inline constexpr int kBackground = 0;
inline constexpr Colour kNormalColour = MakeColour(kNormalForeground, kBackground);
inline constexpr Colour kHighlightColour = MakeColour(kHighlightForeground, kBackground);

struct Cell {
  std::uint8_t byte = ' ';
  Colour colour = kNormalColour;
  bool operator==(const Cell&) const = default;
};

/// One row's cells, read as cells[column - 1]; valid until the row is next written or scrolled.
class RowCells {
 public:
  RowCells(const std::uint8_t* bytes, const Colour* colours, int blankFrom, Colour colour)
      : bytes_(bytes), colours_(colours), blankFrom_(blankFrom), colour_(colour) {}
  Cell operator[](int index) const {
    return Cell{index < blankFrom_ ? bytes_[index] : std::uint8_t{' '},
                colours_ != nullptr ? colours_[index] : colour_};
  }

 private:
  const std::uint8_t* bytes_;
  const Colour* colours_;  // null: every cell has colour_
  int blankFrom_;
  Colour colour_;
};

class CellBuffer {
 public:
  /// Every row blank in 7 on 0.
  CellBuffer();

  Cell At(int row, int column) const { return Row(row)[column - 1]; }
  /// The 80 cells of a row, column 1 first.
  RowCells Row(int row) const {
    const Planes& planes = PlanesOf(row);
    return RowCells(planes.bytes.data(), planes.oneColour ? nullptr : planes.colours.data(),
                    planes.blankFrom, planes.colour);
  }

  void Set(int row, int column, Cell cell) {
    Put(row, column, reinterpret_cast<const char*>(&cell.byte), 1, cell.colour);
  }
  /// Puts length bytes into the row from the column on, all in the colour; the piece must end
  /// in column 80 at the latest.
  void Put(int row, int column, const char* bytes, std::size_t length, Colour colour);
  /// Put, when no byte of the piece lies below 0x20 (the blank), in the same pass that looks at
  /// the bytes; false, with nothing written, when one does.
  bool PutUnlessBelowBlank(int row, int column, std::string_view bytes, Colour colour);
  /// Makes the whole row blanks in the colour.
  void BlankRow(int row, Colour colour) {
    Planes& planes = PlanesOf(row);
    planes.blankFrom = 0;
    planes.oneColour = true;
    planes.colour = colour;
  }
  /// Rows top+1..bottom move up one row; the old top row becomes row bottom, blank in colour.
  void ScrollUp(int top, int bottom, Colour colour) {
    if (top != ringTop_ || bottom != ringBottom_) StartRing(top, bottom);
    // The old top row comes round as the new bottom row.
    ringShift_ = ringShift_ + 1 == bottom - top + 1 ? 0 : ringShift_ + 1;
    BlankRow(bottom, colour);
  }

 private:
  // On a 16-byte boundary, so that a line from column 1 goes into the row as aligned blocks.
  struct alignas(16) Planes {
    std::array<std::uint8_t, kScreenColumns> bytes{};  // those from blankFrom on are stale
    std::array<Colour, kScreenColumns> colours{};      // stale while oneColour
    std::uint8_t blankFrom = 0;  // the cells from column blankFrom + 1 on are blanks
    bool oneColour = true;       // every cell has `colour`
    Colour colour = kNormalColour;
  };

  /// Where the index keeps the row: rows of the ring are ringShift_ rows further down,
  /// wrapping round inside it.
  int IndexedRow(int row) const {
    if (row < ringTop_ || row > ringBottom_) return row;
    const int shifted = row + ringShift_;
    return shifted > ringBottom_ ? shifted - (ringBottom_ - ringTop_ + 1) : shifted;
  }
  Planes& PlanesOf(int row) { return rows_[index_[IndexedRow(row) - 1]]; }
  const Planes& PlanesOf(int row) const { return rows_[index_[IndexedRow(row) - 1]]; }
  /// Makes the piece's bytes, already copied into the row's byte plane, cells of the colour.
  static void MarkPut(Planes& planes, std::size_t at, std::size_t length, Colour colour);
  /// Puts the old ring's turns into the index and makes rows top..bottom the ring.
  void StartRing(int top, int bottom);

  std::array<Planes, kScreenRows> rows_;
  std::array<std::uint8_t, kScreenRows> index_;
  // The rows that scrolled last, and how many times they have since.
  int ringTop_ = 1;
  int ringBottom_ = 1;
  int ringShift_ = 0;
};

/// The last of rows 1..rows that shows something in columns 1..columns: a glyph other than the
/// blank, or a background other than black. 0 when none does.
int LastRowShowingSomething(const CellBuffer& cells, int rows, int columns);

}  // namespace korvelt
