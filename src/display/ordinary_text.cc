// A text is searched 16 bytes at a time with SSE2, the baseline of x86-64, and a word at a
// time otherwise; a word is looked at byte by byte only when it holds a byte below the blank.
#include "display/ordinary_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/byte_rules.h"
#include "display/byte_lanes.h"

namespace korvelt {
namespace {

constexpr std::array<bool, 256> kControlBytes = kConsoleControls.Table();

constexpr std::size_t kWord = kLaneCount;

bool IsControl(char byte) { return kControlBytes[static_cast<std::uint8_t>(byte)]; }

#if defined(__SSE2__)

constexpr std::size_t kBlock = 16;

__m128i Bytes(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// 0xFF in the lanes whose byte lies in the range.
__m128i InRange(__m128i block, ByteRange range) {
  if (range.first == range.last) return _mm_cmpeq_epi8(block, Bytes(range.first));
  const __m128i fromFirst = _mm_sub_epi8(block, Bytes(range.first));
  return _mm_cmpeq_epi8(_mm_min_epu8(fromFirst, Bytes(range.last - range.first)), fromFirst);
}

// 0xFF in the lanes of control bytes.
__m128i ControlLanes(__m128i block) {
  __m128i control = _mm_setzero_si128();
  for (const ByteRange range : kConsoleControls.ranges) control = _mm_or_si128(control, InRange(block, range));
  return control;
}

#endif  // __SSE2__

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
#if defined(__SSE2__)
  for (std::size_t block = 0; block < kScreenColumns / kBlock; ++block) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + block * kBlock));
    const auto control = static_cast<unsigned>(_mm_movemask_epi8(ControlLanes(bytes)));
    const auto tab = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, Bytes('\t'))));
    if ((control & ~tab) != 0) return false;
    tabs[block / 4] |= std::uint64_t{tab} << (kBlock * (block % 4));
  }
#else
  for (std::size_t at = 0; at < static_cast<std::size_t>(kScreenColumns); ++at) {
    if (!IsControl(padded[at])) continue;
    if (padded[at] != '\t') return false;
    tabs[at / 64] |= std::uint64_t{1} << (at % 64);
  }
#endif
  return true;
}

}  // namespace

std::size_t OrdinaryPrefix(std::string_view text) {
  static_assert(std::endian::native == std::endian::little, "the lowest lane is the first byte");
  std::size_t at = 0;
#if defined(__SSE2__)
  for (; at + kBlock <= text.size(); at += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const int control = _mm_movemask_epi8(ControlLanes(block));
    if (control != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(control)));
    }
  }
#endif
  while (at + kWord <= text.size()) {
    const std::uint64_t below = BelowBlankLanes(LoadLanes(text.data() + at));
    if (below == 0) {
      at += kWord;
      continue;
    }
    // The first byte below the blank is exact; when it shows as a glyph, go on after it.
    const std::size_t first = at + static_cast<std::size_t>(std::countr_zero(below)) / 8;
    if (IsControl(text[first])) return first;
    at = first + 1;
  }
  while (at < text.size() && !IsControl(text[at])) ++at;
  return at;
}

bool HasControlByte(std::string_view text) { return OrdinaryPrefix(text) < text.size(); }

bool HasByteBelowBlank(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  if (size >= kBlock) {
    // Blocks from the front, the last one moved back to end with the text: no byte-wise tail.
    const __m128i highest = Bytes(kBlank - 1);
    __m128i below = _mm_setzero_si128();
    for (std::size_t at = 0;; at += kBlock) {
      const std::size_t from = std::min(at, size - kBlock);
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
      below = _mm_or_si128(below, _mm_cmpeq_epi8(_mm_min_epu8(block, highest), block));
      if (from == size - kBlock) break;
    }
    return _mm_movemask_epi8(below) != 0;
  }
#endif
  std::size_t at = 0;
  for (; at + kWord <= size; at += kWord) {
    if (BelowBlankLanes(LoadLanes(bytes + at)) != 0) return true;
  }
  for (; at < size; ++at) {
    if (IsBelowBlank(bytes[at])) return true;
  }
  return false;
}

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
