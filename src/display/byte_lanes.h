// Eight bytes of text as the lanes of one 64-bit word, the first byte in the lowest lane, so
// that a text is looked at a word at a time where SIMD is not at hand or not worth it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_rules.h"

namespace korvelt {

inline constexpr std::size_t kLaneCount = sizeof(std::uint64_t);

/// The eight bytes from `bytes` on.
inline std::uint64_t LoadLanes(const void* bytes) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest lane");
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

/// The high bit of a lane is set for the lowest byte below the blank and possibly for
/// higher ones: the subtraction borrows only upwards, so the lowest lane marked is exact, and
/// so is whether any is.
inline std::uint64_t BelowBlankLanes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  return (word - kOnes * kBlank) & ~word & kHighBits;
}

}  // namespace korvelt
