// Bytes of text as the lanes of a vector, so that the scans look at a block of bytes at once.
// WordLanes is the portable form, eight lanes of a 64-bit word, the first byte in the lowest;
// Sse2Lanes, sixteen lanes of an SSE2 register, the baseline of x86-64; NeonLanes, sixteen lanes
// of a NEON register, the baseline of 64-bit ARM. Lanes is the best form
// of the build; a build with KORVELT_PORTABLE_LANES takes the portable one everywhere, so the
// code that every other machine runs is tested on x86-64 too. Masks combine with | and &, and
// Bits gives them as bit i for lane i, the same in every form.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/byte_rules.h"

#if defined(__SSE2__) && !defined(KORVELT_PORTABLE_LANES)
#define KORVELT_SSE2_LANES 1
#include <emmintrin.h>
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(KORVELT_PORTABLE_LANES)
#define KORVELT_NEON_LANES 1
#include <arm_neon.h>
#endif

namespace korvelt {

static_assert(std::endian::native == std::endian::little, "the first byte is the lowest lane");

/// Eight lanes of a word. A mask has the high bit of each lane that holds, and nothing else.
struct WordLanes {
  static constexpr std::size_t kWidth = 8;
  using Bytes = std::uint64_t;
  using Mask = std::uint64_t;

  static constexpr std::uint64_t kOnes = 0x0101010101010101u;
  static constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080u;

  static Bytes Load(const void* bytes) {
    Bytes word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  static void Store(void* to, Bytes word) { std::memcpy(to, &word, sizeof word); }

  // Exact in every lane: the seven low bits never carry into the next lane.
  static constexpr Mask Equal(Bytes v, std::uint8_t byte) {
    const std::uint64_t x = v ^ (kOnes * byte);
    return ~(((x & kLow7) + kLow7) | x) & kHighBits;
  }
  /// Lanes whose byte is `byte` or below, as unsigned values.
  static constexpr Mask AtMost(Bytes v, std::uint8_t byte) {
    // Only a low part above byte's low part carries into the high bit.
    const std::uint64_t carries = (v & kLow7) + kOnes * (0x7F - (byte & 0x7F));
    return byte < 0x80 ? ~(carries | v) & kHighBits : (~v | ~carries) & kHighBits;
  }
  static constexpr Mask InRange(Bytes v, ByteRange range) {
    if (range.first == range.last) return Equal(v, range.first);
    const Mask notAbove = AtMost(v, range.last);
    return range.first == 0 ? notAbove : notAbove & ~AtMost(v, range.first - 1);
  }
  /// The lowest lane whose byte lies below the blank, and possibly higher ones: the subtraction
  /// borrows only upwards, so the lowest lane marked is exact, and so is whether any is.
  static constexpr Mask BelowBlank(Bytes v) { return (v - kOnes * kBlank) & ~v & kHighBits; }
  static constexpr bool Any(Mask m) { return m != 0; }
  static constexpr unsigned Bits(Mask m) {
    // Each lane's high bit, moved down to bit 0 of its lane, lands on bit 56 + lane.
    return static_cast<unsigned>(((m >> 7) * 0x0102040810204080u) >> 56);
  }
};

#if defined(KORVELT_SSE2_LANES)
/// Sixteen lanes of an SSE2 register. A mask has 0xFF in each lane that holds.
struct Sse2Lanes {
  static constexpr std::size_t kWidth = 16;
  using Bytes = __m128i;
  using Mask = __m128i;

  static Bytes Load(const void* bytes) { return _mm_loadu_si128(static_cast<const __m128i*>(bytes)); }
  static void Store(void* to, Bytes v) { _mm_storeu_si128(static_cast<__m128i*>(to), v); }

  static Bytes Splat(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Mask Equal(Bytes v, std::uint8_t byte) { return _mm_cmpeq_epi8(v, Splat(byte)); }
  static Mask AtMost(Bytes v, std::uint8_t byte) {
    return _mm_cmpeq_epi8(_mm_min_epu8(v, Splat(byte)), v);
  }
  static Mask InRange(Bytes v, ByteRange range) {
    if (range.first == range.last) return Equal(v, range.first);
    const __m128i fromFirst = _mm_sub_epi8(v, Splat(range.first));
    return AtMost(fromFirst, static_cast<std::uint8_t>(range.last - range.first));
  }
  /// Exact in every lane.
  static Mask BelowBlank(Bytes v) { return AtMost(v, kBlank - 1); }
  static bool Any(Mask m) { return _mm_movemask_epi8(m) != 0; }
  static unsigned Bits(Mask m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
};
using Lanes = Sse2Lanes;
#elif defined(KORVELT_NEON_LANES)
/// Sixteen lanes of a NEON register. A mask has 0xFF in each lane that holds.
struct NeonLanes {
  static constexpr std::size_t kWidth = 16;
  using Bytes = uint8x16_t;
  using Mask = uint8x16_t;

  static Bytes Load(const void* bytes) { return vld1q_u8(static_cast<const std::uint8_t*>(bytes)); }
  static void Store(void* to, Bytes v) { vst1q_u8(static_cast<std::uint8_t*>(to), v); }

  static Mask Equal(Bytes v, std::uint8_t byte) { return vceqq_u8(v, vdupq_n_u8(byte)); }
  static Mask AtMost(Bytes v, std::uint8_t byte) { return vcleq_u8(v, vdupq_n_u8(byte)); }
  static Mask InRange(Bytes v, ByteRange range) {
    if (range.first == range.last) return Equal(v, range.first);
    return AtMost(vsubq_u8(v, vdupq_n_u8(range.first)), static_cast<std::uint8_t>(range.last - range.first));
  }
  /// Exact in every lane.
  static Mask BelowBlank(Bytes v) { return vcltq_u8(v, vdupq_n_u8(kBlank)); }
  static bool Any(Mask m) { return vmaxvq_u8(m) != 0; }
  /// Each lane of the mask that holds keeps its own bit of a byte, lane i bit i % 8: the bytes
  /// of eight lanes then add up to their bits.
  static uint8x16_t OwnBits(Mask m) {
    static constexpr std::uint8_t kLaneBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    return vandq_u8(m, vld1q_u8(kLaneBits));
  }
  static unsigned Bits(Mask m) {
    const uint8x16_t bits = OwnBits(m);
    return vaddv_u8(vget_low_u8(bits)) | unsigned{vaddv_u8(vget_high_u8(bits))} << 8;
  }
};
using Lanes = NeonLanes;
#else
using Lanes = WordLanes;
#endif

/// The lanes whose byte is in the set.
template <typename L, std::size_t kRanges>
typename L::Mask InSet(typename L::Bytes v, const ByteSet<kRanges>& set) {
  typename L::Mask hits = L::InRange(v, set.ranges[0]);
  for (std::size_t i = 1; i < kRanges; ++i) hits = hits | L::InRange(v, set.ranges[i]);
  return hits;
}

/// True when one of the bytes lies below the blank. The bytes are looked at in pieces that may
/// overlap, each of them once, so that no byte is looked at alone except in the shortest texts.
inline bool HasByteBelowBlank(const char* bytes, std::size_t size) {
  if (size >= Lanes::kWidth) {
    // Blocks from the front, the last one moved back to end with the text.
    Lanes::Mask below = Lanes::BelowBlank(Lanes::Load(bytes + size - Lanes::kWidth));
    for (std::size_t at = 0; at + Lanes::kWidth < size; at += Lanes::kWidth) {
      below = below | Lanes::BelowBlank(Lanes::Load(bytes + at));
    }
    return Lanes::Any(below);
  }
  using W = WordLanes;
  if (size >= W::kWidth) {
    return W::Any(W::BelowBlank(W::Load(bytes)) | W::BelowBlank(W::Load(bytes + size - W::kWidth)));
  }
  if (size >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + size - 4, 4);
    return W::Any(W::BelowBlank(first | (std::uint64_t{last} << 32)));
  }
  return std::any_of(bytes, bytes + size, IsBelowBlank);
}
inline bool HasByteBelowBlank(std::string_view text) { return HasByteBelowBlank(text.data(), text.size()); }

/// Where the last `byte` of the text is, or npos: a block of lanes at a time from the end.
inline std::size_t FindLast(std::string_view text, char byte) {
  std::size_t end = text.size();
  for (; end >= Lanes::kWidth; end -= Lanes::kWidth) {
    const unsigned bits = Lanes::Bits(Lanes::Equal(Lanes::Load(text.data() + end - Lanes::kWidth),
                                                   static_cast<std::uint8_t>(byte)));
    if (bits != 0) return end - Lanes::kWidth + static_cast<std::size_t>(std::bit_width(bits)) - 1;
  }
  while (end > 0) {
    if (text[--end] == byte) return end;
  }
  return std::string_view::npos;
}

}  // namespace korvelt
