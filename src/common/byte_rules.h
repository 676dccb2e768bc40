// The byte rules that more than one layer lives by, each written once: which bytes the console
// acts on instead of showing a glyph, which of those ring the bell or move the cursor up, the
// blank below which a byte needs a closer look, and ASCII letter case. A set is a few ranges of
// byte values, so that a vector test can be derived from it as well as a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvelt {

/// The byte values first..last, both included.
struct ByteRange {
  std::uint8_t first;
  std::uint8_t last;
};

/// A set of byte values as ascending ranges that do not touch.
template <std::size_t kRanges>
struct ByteSet {
  std::array<ByteRange, kRanges> ranges;

  constexpr bool Contains(std::uint8_t byte) const {
    for (const ByteRange& range : ranges) {
      if (range.first <= byte && byte <= range.last) return true;
    }
    return false;
  }
  constexpr bool Contains(char byte) const { return Contains(static_cast<std::uint8_t>(byte)); }
  /// The set as a table indexed by byte value.
  constexpr std::array<bool, 256> Table() const {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = Contains(static_cast<std::uint8_t>(byte));
    return table;
  }
};

/// The console's control bytes: the bell 0x07, 0x09-0x0D (tab to CR) and the cursor moves
/// 0x1C-0x1F. Every other byte below the blank shows as a glyph.
inline constexpr ByteSet<3> kConsoleControls{{{{0x07, 0x07}, {0x09, 0x0D}, {0x1C, 0x1F}}}};

/// The control bytes that ring the bell or move the cursor up (0x07, 0x0B, 0x0C, 0x1D, 0x1E):
/// lines without them only ever move the cursor down, so their echo may be put off and cut short.
inline constexpr ByteSet<3> kRingsOrMovesUp{{{{0x07, 0x07}, {0x0B, 0x0C}, {0x1D, 0x1E}}}};

/// Every control byte lies below it, so text without a byte below it needs no byte rule.
inline constexpr std::uint8_t kBlank = 0x20;

constexpr bool IsBelowBlank(char byte) { return static_cast<std::uint8_t>(byte) < kBlank; }

/// a-z to A-Z; every other byte, 0x80-0xFF included, stays as it is.
constexpr char AsciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

static_assert([] {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (kRingsOrMovesUp.Contains(b) && !kConsoleControls.Contains(b)) return false;
    if (kConsoleControls.Contains(b) && b >= kBlank) return false;
  }
  return true;
}());

}  // namespace korvelt
