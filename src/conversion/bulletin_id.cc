/*
 * Keeps one running hash that Add feeds in the order of the lines, and that Value and Text read
 * without changing it.
 */
#include "conversion/bulletin_id.h"

namespace korvelt {
namespace {

constexpr std::uint64_t kFnvPrime = 1099511628211u;

std::uint64_t PowerOf36(std::size_t exponent) {
  std::uint64_t power = 1;
  for (std::size_t i = 0; i < exponent; ++i) power *= 36;
  return power;
}

}  // namespace

void BulletinId::Add(std::string_view line) {
  // The cast keeps a negative char from setting the upper bits of the hash.
  for (const char c : line) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * kFnvPrime;
  // The line end is hashed too, so "ab", "c" and "a", "bc" differ.
  for (const char c : {'\r', '\n'}) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * kFnvPrime;
}

// 36^12 is about 4.7 * 10^18 and fits in 64 bits.
std::uint64_t BulletinId::Value() const { return hash_ % PowerOf36(kLength); }

std::string BulletinId::Text() const { return TextOf(Value()); }

std::string BulletinId::TextOf(std::uint64_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(kLength, '0');
  // Filled from the last digit back: 37 gives ten zeros, then "11".
  for (std::size_t i = kLength; i-- > 0; value /= 36) text[i] = kDigits[value % 36];
  return text;
}

}  // namespace korvelt
