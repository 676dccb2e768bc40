#include "common/byte_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace korvelt {
namespace {

// Every byte value in every lane, beside lanes of other values, against the plain comparison:
// a borrow or carry from one lane into the next would show as a wrong bit.
template <typename L>
void ExpectLanesFollowTheBytes(const char* form) {
  constexpr std::size_t kWidth = L::kWidth;
  const std::uint8_t parameters[] = {0x00, 0x01, 0x0D, 0x1F, 0x20, 0x7F, 0x80, 0x81, 0xC4, 0xFE, 0xFF};
  const std::uint8_t neighbours[] = {0x00, 0x1F, 0x20, 0x7F, 0x80, 0xFF};
  for (const std::uint8_t neighbour : neighbours) {
    for (std::size_t lane = 0; lane < kWidth; ++lane) {
      for (int value = 0; value < 256; ++value) {
        std::uint8_t bytes[kWidth];
        std::fill(bytes, bytes + kWidth, neighbour);
        bytes[lane] = static_cast<std::uint8_t>(value);
        const typename L::Bytes v = L::Load(bytes);
        const auto bitsWhere = [&](auto holds) {
          unsigned bits = 0;
          for (std::size_t i = 0; i < kWidth; ++i) bits |= unsigned{holds(bytes[i])} << i;
          return bits;
        };
        const std::string where = std::string(form) + ": value " + std::to_string(value) + " in lane " +
                                  std::to_string(lane) + " among " + std::to_string(neighbour);
        for (const std::uint8_t p : parameters) {
          ASSERT_EQ(L::Bits(L::Equal(v, p)), bitsWhere([p](std::uint8_t b) { return b == p; })) << where << " == " << int(p);
          ASSERT_EQ(L::Bits(L::AtMost(v, p)), bitsWhere([p](std::uint8_t b) { return b <= p; })) << where << " <= " << int(p);
        }
        for (const ByteRange range : {ByteRange{0x07, 0x07}, ByteRange{0x00, 0x0D}, ByteRange{0x09, 0x0D},
                                      ByteRange{0x1C, 0x1F}, ByteRange{0x7E, 0x81}, ByteRange{0xC0, 0xFF}}) {
          ASSERT_EQ(L::Bits(L::InRange(v, range)),
                    bitsWhere([range](std::uint8_t b) { return range.first <= b && b <= range.last; }))
              << where << " in " << int(range.first) << ".." << int(range.last);
        }
        ASSERT_EQ(L::Bits(InSet<L>(v, kConsoleControls)), bitsWhere([](std::uint8_t b) { return kConsoleControls.Contains(b); }))
            << where;
        // Below the blank: whether any, and the lowest lane, are exact.
        const unsigned below = L::Bits(L::BelowBlank(v));
        const unsigned expected = bitsWhere([](std::uint8_t b) { return b < kBlank; });
        ASSERT_EQ(L::Any(L::BelowBlank(v)), expected != 0) << where;
        ASSERT_EQ(below & -below, expected & -expected) << where;
        ASSERT_EQ(below & expected, expected) << where;
      }
    }
  }
}

TEST(ByteLanesTest, EveryFormFollowsTheBytes) {
  ExpectLanesFollowTheBytes<WordLanes>("words");
#if defined(KORVELT_SSE2_LANES)
  ExpectLanesFollowTheBytes<Sse2Lanes>("SSE2");
#endif
#if defined(KORVELT_NEON_LANES)
  ExpectLanesFollowTheBytes<NeonLanes>("NEON");
#endif
}

// Blocks that overlap at the end, words and single bytes: every length up to two rows, each
// byte below the blank or just above it at every place.
TEST(ByteLanesTest, HasByteBelowBlankSeesEveryPlaceOfEveryLength) {
  for (std::size_t length = 0; length <= 160; ++length) {
    const std::string text(length, '\xC4');
    ASSERT_FALSE(HasByteBelowBlank(text)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : {'\x00', '\x07', '\x1f'}) {
        std::string with = text;
        with[at] = byte;
        ASSERT_TRUE(HasByteBelowBlank(with)) << "byte " << int(byte) << " at " << at << " of " << length;
      }
      std::string blank = text;
      blank[at] = ' ';
      ASSERT_FALSE(HasByteBelowBlank(blank)) << at << " of " << length;
    }
  }
}

// Every length up to two rows, the byte at no place, at one, and at two of every pair.
TEST(ByteLanesTest, FindLastFindsTheLastOfEveryPlaceOfEveryLength) {
  for (std::size_t length = 0; length <= 80; ++length) {
    const std::string text(length, '\xC4');
    ASSERT_EQ(FindLast(text, '\n'), std::string_view::npos) << length;
    for (std::size_t first = 0; first < length; ++first) {
      for (std::size_t second = first; second < length; ++second) {
        std::string with = text;
        with[first] = '\n';
        with[second] = '\n';
        ASSERT_EQ(FindLast(with, '\n'), second) << first << ", " << second << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace korvelt
