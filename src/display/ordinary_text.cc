// A text is searched a block of lanes at a time for bytes below the blank, which few texts
// hold; only those bytes are looked up as control bytes or glyphs.
#include "display/ordinary_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "common/byte_lanes.h"
#include "common/byte_rules.h"

namespace korvelt {
namespace {

constexpr std::array<bool, 256> kControlBytes = kConsoleControls.Table();

bool IsControl(char byte) { return kControlBytes[static_cast<std::uint8_t>(byte)]; }

// Text is moved a row's worth at a time, as a fixed number of blocks, so that no branch on its
// length is mispredicted: a row's worth from anywhere in a row must fit, at either end.
constexpr std::size_t kMoveBlock = 16;
constexpr std::size_t kPadded = 2 * kScreenColumns;
static_assert(kExpandedRoom >= kPadded && kScreenColumns % kMoveBlock == 0);

void MoveRow(char* to, const char* from) {
  for (std::size_t at = 0; at < static_cast<std::size_t>(kScreenColumns); at += kMoveBlock) {
    std::memcpy(to + at, from + at, kMoveBlock);
  }
}

// The tabs of a row's worth of text, padded with zeros, as bits: byte i is bit i % 64 of
// tabs[i / 64]. False when the text holds a control byte other than a tab.
bool FindTabs(const char* padded, std::uint64_t (&tabs)[2]) {
  constexpr std::size_t kWidth = Lanes::kWidth;
  static_assert(kScreenColumns % kWidth == 0 && 64 % kWidth == 0);
  for (std::size_t at = 0; at < static_cast<std::size_t>(kScreenColumns); at += kWidth) {
    const Lanes::Bytes bytes = Lanes::Load(padded + at);
    const unsigned control = Lanes::Bits(InSet<Lanes>(bytes, kConsoleControls));
    const unsigned tab = Lanes::Bits(Lanes::Equal(bytes, '\t'));
    if ((control & ~tab) != 0) return false;
    tabs[at / 64] |= std::uint64_t{tab} << (at % 64);
  }
  return true;
}

}  // namespace

std::size_t OrdinaryPrefix(std::string_view text) {
  std::size_t at = 0;
  for (; at + Lanes::kWidth <= text.size(); at += Lanes::kWidth) {
    // The lowest lane marked is exact; a lane above it may be a blank marked as well, which the
    // table tells from a control byte.
    unsigned below = Lanes::Bits(Lanes::BelowBlank(Lanes::Load(text.data() + at)));
    for (; below != 0; below &= below - 1) {
      const std::size_t first = at + static_cast<std::size_t>(std::countr_zero(below));
      if (IsControl(text[first])) return first;
    }
  }
  while (at < text.size() && !IsControl(text[at])) ++at;
  return at;
}

bool HasControlByte(std::string_view text) { return OrdinaryPrefix(text) < text.size(); }

int ExpandTabs(std::string_view text, int column, char* out) {
  constexpr std::size_t kTabWidth = 8;
  assert(text.size() <= static_cast<std::size_t>(kScreenColumns) && column >= 1);
  const std::size_t room = static_cast<std::size_t>(std::max(kScreenColumns + 1 - column, 0));
  if (text.size() > room) return -1;
  // Zeros past the text, neither tabs nor control bytes. A text of a block or more comes in as
  // blocks, the last one moved back to end with the text.
  char padded[kPadded] = {};
  if (text.size() >= kMoveBlock) {
    for (std::size_t block = 0; block < kScreenColumns / kMoveBlock; ++block) {
      const std::size_t at = std::min(block * kMoveBlock, text.size() - kMoveBlock);
      std::memcpy(padded + at, text.data() + at, kMoveBlock);
    }
  } else if (!text.empty()) {
    std::memcpy(padded, text.data(), text.size());
  }
  std::uint64_t tabs[2] = {};
  if (!FindTabs(padded, tabs)) return -1;

  std::size_t from = 0;  // the start of the text after the last tab
  std::size_t cells = 0;
  // Moves the text from `from` up to `end` behind the cells, and a row's worth of what follows
  // it, which later cells cover or which lies past the last one.
  const auto moveText = [&](std::size_t end) {
    MoveRow(out + cells, padded + from);
    cells += end - from;
  };
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t left = tabs[word]; left != 0; left &= left - 1) {
      const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(left));
      const std::size_t stop = cells + (at - from);
      const std::size_t blanks =
          kTabWidth - (static_cast<std::size_t>(column) - 1 + stop) % kTabWidth;
      if (stop + blanks > room) return -1;
      moveText(at);
      std::memset(out + cells, ' ', kTabWidth);  // as many as the tab's cells, or more
      cells += blanks;
      from = at + 1;
    }
  }
  if (cells + (text.size() - from) > room) return -1;
  moveText(text.size());
  return static_cast<int>(cells);
}

}  // namespace korvelt
