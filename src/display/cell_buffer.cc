// The bytes of a piece are copied with a handful of fixed-size moves: a piece of 16 to 80
// bytes always as five blocks of 16, a block that would pass the piece's end moved back to end
// there, on top of the one before. That is the same work whatever the length, so no branch on
// the length of a line is mispredicted, and fixed sizes compile to plain loads and stores where
// memcpy would be a call.
#include "display/cell_buffer.h"

#include <algorithm>
#include <cstring>

#include "common/byte_lanes.h"

namespace korvelt {
namespace {

constexpr std::size_t kBlock = 16;
constexpr std::size_t kRowBlocks = kScreenColumns / kBlock;
static_assert(kScreenColumns % kBlock == 0);

template <std::size_t kSize>
void MoveBlock(std::uint8_t* to, const std::uint8_t* from) {
  std::memcpy(to, from, kSize);
}

// Copies length <= 80 bytes between places that do not overlap.
void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  if (length >= kBlock) {
    for (std::size_t block = 0; block < kRowBlocks; ++block) {
      const std::size_t at = std::min(block * kBlock, length - kBlock);
      MoveBlock<kBlock>(to + at, from + at);
    }
  } else if (length >= 8) {
    MoveBlock<8>(to, from);
    MoveBlock<8>(to + length - 8, from + length - 8);
  } else if (length >= 4) {
    MoveBlock<4>(to, from);
    MoveBlock<4>(to + length - 4, from + length - 4);
  } else if (length > 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

}  // namespace

CellBuffer::CellBuffer() {
  for (int i = 0; i < kScreenRows; ++i) index_[i] = static_cast<std::uint8_t>(i);
}

void CellBuffer::Put(int row, int column, const char* bytes, std::size_t length, Colour colour) {
  Planes& planes = PlanesOf(row);
  const auto at = static_cast<std::size_t>(column - 1);
  CopyShort(planes.bytes.data() + at, reinterpret_cast<const std::uint8_t*>(bytes), length);
  MarkPut(planes, at, length, colour);
}

bool CellBuffer::PutUnlessBelowBlank(int row, int column, std::string_view bytes, Colour colour) {
  const std::size_t length = bytes.size();
  const auto* from = reinterpret_cast<const std::uint8_t*>(bytes.data());
  Planes& planes = PlanesOf(row);
  const auto at = static_cast<std::size_t>(column - 1);
  std::uint8_t* to = planes.bytes.data() + at;
  if (length >= Lanes::kWidth) {
    // Loaded, tested and stored in blocks the way CopyShort moves them, the last one moved back.
    constexpr std::size_t kBlocks = kScreenColumns / Lanes::kWidth;
    static_assert(kScreenColumns % Lanes::kWidth == 0);
    Lanes::Bytes blocks[kBlocks];
    Lanes::Mask below{};
    for (std::size_t block = 0; block < kBlocks; ++block) {
      blocks[block] = Lanes::Load(from + std::min(block * Lanes::kWidth, length - Lanes::kWidth));
      below = below | Lanes::BelowBlank(blocks[block]);
    }
    if (Lanes::Any(below)) return false;
    for (std::size_t block = 0; block < kBlocks; ++block) {
      Lanes::Store(to + std::min(block * Lanes::kWidth, length - Lanes::kWidth), blocks[block]);
    }
    MarkPut(planes, at, length, colour);
    return true;
  }
  if (HasByteBelowBlank(bytes.data(), length)) return false;
  CopyShort(to, from, length);
  MarkPut(planes, at, length, colour);
  return true;
}

void CellBuffer::MarkPut(Planes& planes, std::size_t at, std::size_t length, Colour colour) {
  if (length == 0) return;
  // Blanks between the blank mark and the piece become real before the mark moves past them.
  if (at > planes.blankFrom) {
    std::memset(planes.bytes.data() + planes.blankFrom, ' ', at - planes.blankFrom);
  }
  planes.blankFrom =
      static_cast<std::uint8_t>(std::max<std::size_t>(planes.blankFrom, at + length));
  if (planes.oneColour) {
    if (colour == planes.colour) return;
    planes.colours.fill(planes.colour);
    planes.oneColour = false;
  }
  std::memset(planes.colours.data() + at, colour, length);
}

void CellBuffer::StartRing(int top, int bottom) {
  const auto first = index_.begin() + (ringTop_ - 1);
  std::rotate(first, first + ringShift_, index_.begin() + ringBottom_);
  ringTop_ = top;
  ringBottom_ = bottom;
  ringShift_ = 0;
}

int LastRowShowingSomething(const CellBuffer& cells, int rows, int columns) {
  for (int row = rows; row >= 1; --row) {
    const RowCells rowCells = cells.Row(row);
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = rowCells[column - 1];
      if ((cell.byte != ' ' && cell.byte != 0x00) || BackgroundOf(cell.colour) != 0) return row;
    }
  }
  return 0;
}

}  // namespace korvelt
