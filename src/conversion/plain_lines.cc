#include "conversion/plain_lines.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/byte_rules.h"
#include "conversion/import_record.h"

namespace korvelt {
namespace {

constexpr std::ptrdiff_t kChunk = 64;

// rare: what breaks a run wherever it stands, NUL (for the echo, also the bytes it cannot take
// in a run) and the marker's first byte right after an LF. The byte before the chunk must be
// readable; at the start of a scan it may be anything, so the start is checked on its own.
struct ChunkMasks {
  std::uint64_t cr, lf, rare;
};

constexpr char kMarkerByte = kAreaMarker[0];

std::uint64_t BitsBelow(std::ptrdiff_t count) {
  return count >= kChunk ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

#if defined(__x86_64__)
namespace sse2 {
// 0xFF in the lanes whose byte lies in the range.
__m128i InRange(__m128i v, ByteRange range) {
  if (range.first == range.last) return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(range.first)));
  const __m128i fromFirst = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(range.first)));
  const __m128i span = _mm_set1_epi8(static_cast<char>(range.last - range.first));
  return _mm_cmpeq_epi8(_mm_min_epu8(fromFirst, span), fromFirst);
}

// The echo of a run of lines cannot ring the bell or move the cursor up.
template <bool kForEcho>
__m128i Stops(__m128i v) {
  __m128i hits = _mm_cmpeq_epi8(v, _mm_setzero_si128());
  if constexpr (kForEcho) {
    for (const ByteRange range : kRingsOrMovesUp.ranges) hits = _mm_or_si128(hits, InRange(v, range));
  }
  return hits;
}

std::uint64_t Bits16(__m128i hits, int shift) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << shift;
}

__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

template <bool kForEcho>
ChunkMasks Masks(const char* p) {
  ChunkMasks m{};
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), marker = _mm_set1_epi8(kMarkerByte);
  for (int i = 0; i < 4; ++i) {
    const __m128i v = Load(p + 16 * i);
    const __m128i lineStart = _mm_cmpeq_epi8(Load(p + 16 * i - 1), lf);
    m.cr |= Bits16(_mm_cmpeq_epi8(v, cr), 16 * i);
    m.lf |= Bits16(_mm_cmpeq_epi8(v, lf), 16 * i);
    const __m128i markers = _mm_and_si128(lineStart, _mm_cmpeq_epi8(v, marker));
    m.rare |= Bits16(_mm_or_si128(Stops<kForEcho>(v), markers), 16 * i);
  }
  return m;
}

#include "conversion/plain_lines_scan.inc"
}  // namespace sse2

// clang ignores the GCC pragmas; it takes the same target through its own.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
std::uint64_t Bits32(__m256i hits, int shift) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))) << shift;
}

// NUL and, for the echo, the bytes that ring the bell or move the cursor up. A byte picks the
// table entry of its low nibble, which is the one such byte with that nibble, or 0xFF: only
// those bytes find themselves (a byte from 0x80 on picks 0).
constexpr std::array<char, 16> kStopByNibble = [] {
  std::array<char, 16> table;
  table.fill('\xFF');
  table[0] = 0x00;
  for (int byte = 1; byte < 0x80; ++byte) {
    if (!kRingsOrMovesUp.Contains(static_cast<std::uint8_t>(byte))) continue;
    if (table[byte & 0x0F] != '\xFF') throw "two stops share a low nibble";
    table[byte & 0x0F] = static_cast<char>(byte);
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (kRingsOrMovesUp.Contains(static_cast<std::uint8_t>(byte))) throw "a stop from 0x80 on";
  }
  return table;
}();

__m256i Stops(__m256i v, std::true_type /*forEcho*/) {
  const auto& t = kStopByNibble;
  const __m256i byNibble = _mm256_setr_epi8(
      t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15],
      t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(byNibble, v), v);
}
__m256i Stops(__m256i v, std::false_type /*forEcho*/) {
  return _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
}

__m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

template <bool kForEcho>
ChunkMasks Masks(const char* p) {
  ChunkMasks m{};
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'),
                marker = _mm256_set1_epi8(kMarkerByte);
  for (int i = 0; i < 2; ++i) {
    const __m256i v = Load(p + 32 * i);
    const __m256i lineStart = _mm256_cmpeq_epi8(Load(p + 32 * i - 1), lf);
    m.cr |= Bits32(_mm256_cmpeq_epi8(v, cr), 32 * i);
    m.lf |= Bits32(_mm256_cmpeq_epi8(v, lf), 32 * i);
    const __m256i markers = _mm256_and_si256(lineStart, _mm256_cmpeq_epi8(v, marker));
    m.rare |= Bits32(_mm256_or_si256(Stops(v, std::bool_constant<kForEcho>{}), markers), 32 * i);
  }
  return m;
}
#include "conversion/plain_lines_scan.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
namespace portable {
template <bool kForEcho>
ChunkMasks Masks(const char* p) {
  ChunkMasks m{};
  for (int i = 0; i < kChunk; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    bool stop = p[i] == '\0';
    if constexpr (kForEcho) stop = stop || kRingsOrMovesUp.Contains(p[i]);
    if (stop || (p[i] == kMarkerByte && p[i - 1] == '\n')) m.rare |= bit;
    if (p[i] == '\r') m.cr |= bit;
    if (p[i] == '\n') m.lf |= bit;
  }
  return m;
}

#include "conversion/plain_lines_scan.inc"
}  // namespace portable
#endif

using Scanner = PlainLinesScanner;

template <bool kForEcho>
Scanner ChooseScanner() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") ? avx2::Scan<kForEcho> : sse2::Scan<kForEcho>;
#else
  return portable::Scan<kForEcho>;
#endif
}

}  // namespace

const char* PlainLinesEnd(const char* start, const char* end, std::size_t maxLineLength,
                          bool forEcho) {
  static const Scanner plain = ChooseScanner<false>();
  static const Scanner echoed = ChooseScanner<true>();
  return (forEcho ? echoed : plain)(start, end, maxLineLength);
}

std::vector<PlainLinesScanner> EveryPlainLinesScanner(bool forEcho) {
#if defined(__x86_64__)
  std::vector<PlainLinesScanner> scanners = {forEcho ? sse2::Scan<true> : sse2::Scan<false>};
  if (__builtin_cpu_supports("avx2")) scanners.push_back(forEcho ? avx2::Scan<true> : avx2::Scan<false>);
  return scanners;
#else
  return {forEcho ? portable::Scan<true> : portable::Scan<false>};
#endif
}

}  // namespace korvelt
