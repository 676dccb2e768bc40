// The scan is written once, in plain_lines_scan.inc, over a form of lanes, and compiled for
// each: the portable one always, so that every build can hold the others against it, SSE2,
// AVX2 and AVX-512 where the build has them, NEON on 64-bit ARM. The widest the processor has
// is chosen at run time, the first time a scan is asked for.
#include "conversion/plain_lines.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "common/byte_lanes.h"
#include "common/byte_rules.h"
#include "conversion/import_record.h"

#if defined(__x86_64__) && !defined(KORVELT_PORTABLE_LANES)
#define KORVELT_AVX2_LANES 1
#include <immintrin.h>

#include "platform/processor.h"
#endif

namespace korvelt {
namespace {

constexpr std::ptrdiff_t kChunk = 64;
constexpr std::ptrdiff_t kPrefetchAhead = 4096;
constexpr auto kMarkerByte = static_cast<std::uint8_t>(kAreaMarker[0]);
constexpr char kMarkerSecond = kAreaMarker[1];

std::uint64_t BitsBelow(std::ptrdiff_t count) {
  return count >= kChunk ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

constexpr auto kPiece = static_cast<std::ptrdiff_t>(kBbsPieceLength);

// The bytes that need a look wherever they stand: NUL, the Ctrl-Z that ends the data, '/', and
// for the echo the bytes that ring the bell or move the cursor up.
template <typename L, bool kForEcho>
typename L::Mask LaneSuspects(typename L::Bytes v) {
  const typename L::Mask suspects = L::Equal(v, 0) | L::Equal(v, kCtrlZ) | L::Equal(v, '/');
  if constexpr (kForEcho) return suspects | InSet<L>(v, kRingsOrMovesUp);
  return suspects;
}

// For the forms with a byte shuffle: a byte picks the table entry of its low nibble, which is the
// one suspect with that nibble, or 0xFF, so only the suspects find themselves; a byte from 0x80 on
// picks 0.
template <bool kForEcho>
constexpr std::array<char, 16> kSuspectByNibble = [] {
  std::array<char, 16> table;
  table.fill('\xFF');
  table[0] = 0x00;
  const auto add = [&table](int byte) {
    if (byte >= 0x80 || table[byte & 0x0F] != '\xFF') throw "not one suspect per low nibble below 0x80";
    table[byte & 0x0F] = static_cast<char>(byte);
  };
  add(kCtrlZ);
  add('/');
  for (int byte = 1; kForEcho && byte < 0x100; ++byte) {
    if (kRingsOrMovesUp.Contains(static_cast<std::uint8_t>(byte))) add(byte);
  }
  return table;
}();

namespace portable {
using L = WordLanes;
template <bool kForEcho>
L::Mask Suspects(L::Bytes v) { return LaneSuspects<L, kForEcho>(v); }
#include "conversion/plain_lines_scan.inc"
}  // namespace portable

#if defined(KORVELT_SSE2_LANES)
namespace sse2 {
using L = Sse2Lanes;
template <bool kForEcho>
L::Mask Suspects(L::Bytes v) { return LaneSuspects<L, kForEcho>(v); }
#include "conversion/plain_lines_scan.inc"
}  // namespace sse2
#endif

#if defined(KORVELT_AVX2_LANES)
// clang ignores the GCC pragmas; it takes the same target through its own.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
struct L {
  static constexpr std::size_t kWidth = 32;
  using Bytes = __m256i;
  using Mask = __m256i;
  static Bytes Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(char* to, Bytes v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v); }
  static Mask Equal(Bytes v, std::uint8_t byte) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(byte)));
  }
  static unsigned Bits(Mask m) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(m)); }
};

template <bool kForEcho>
L::Mask Suspects(L::Bytes v) {
  const auto& t = kSuspectByNibble<kForEcho>;
  const __m256i byNibble = _mm256_setr_epi8(
      t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15],
      t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(byNibble, v), v);
}
#include "conversion/plain_lines_scan.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

#if defined(KORVELT_AVX2_LANES)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512bw")
#endif
// A chunk is one register, and a comparison gives its mask straight away.
namespace avx512 {
struct L {
  static constexpr std::size_t kWidth = 64;
  using Bytes = __m512i;
  using Mask = __mmask64;
  static Bytes Load(const char* p) { return _mm512_loadu_si512(p); }
  static void Store(char* to, Bytes v) { _mm512_storeu_si512(to, v); }
  static Mask Equal(Bytes v, std::uint8_t byte) {
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(byte)));
  }
  static std::uint64_t Bits(Mask m) { return m; }
};

template <bool kForEcho>
L::Mask Suspects(L::Bytes v) {
  static constexpr auto kByNibble = [] {
    std::array<char, 64> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = kSuspectByNibble<kForEcho>[i % 16];
    return table;
  }();
  const __m512i byNibble = _mm512_loadu_si512(kByNibble.data());
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(byNibble, v), v);
}
#include "conversion/plain_lines_scan.inc"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

#if defined(KORVELT_NEON_LANES)
// A chunk is four registers, and its masks are gathered into one word at once: NEON has no
// instruction that gives one register's mask as bits.
namespace neon {
struct Quad {
  uint8x16_t q[4];
  friend Quad operator|(const Quad& a, const Quad& b) { return Each(a, b, [](auto x, auto y) { return vorrq_u8(x, y); }); }
  friend Quad operator&(const Quad& a, const Quad& b) { return Each(a, b, [](auto x, auto y) { return vandq_u8(x, y); }); }
  friend Quad operator^(const Quad& a, const Quad& b) { return Each(a, b, [](auto x, auto y) { return veorq_u8(x, y); }); }
  template <typename Op>
  static Quad Each(const Quad& a, const Quad& b, Op op) {
    return {{op(a.q[0], b.q[0]), op(a.q[1], b.q[1]), op(a.q[2], b.q[2]), op(a.q[3], b.q[3])}};
  }
};
// The four registers of a chunk, each as NeonLanes has it.
struct L {
  static constexpr std::size_t kWidth = 64;
  using Bytes = Quad;
  using Mask = Quad;
  using Q = NeonLanes;
  static Bytes Load(const char* p) { return {{Q::Load(p), Q::Load(p + 16), Q::Load(p + 32), Q::Load(p + 48)}}; }
  static void Store(char* to, const Bytes& v) {
    for (int i = 0; i < 4; ++i) Q::Store(to + 16 * i, v.q[i]);
  }
  static Mask Equal(const Bytes& v, std::uint8_t byte) {
    return {{Q::Equal(v.q[0], byte), Q::Equal(v.q[1], byte), Q::Equal(v.q[2], byte), Q::Equal(v.q[3], byte)}};
  }
  static std::uint64_t Bits(const Mask& m) {
    // Three rounds of pairwise sums leave the bits of lanes 8k to 8k+7 in byte k.
    const uint8x16_t low = vpaddq_u8(Q::OwnBits(m.q[0]), Q::OwnBits(m.q[1]));
    const uint8x16_t high = vpaddq_u8(Q::OwnBits(m.q[2]), Q::OwnBits(m.q[3]));
    const uint8x16_t quarters = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
  }
};
// A byte from 0x80 on picks 0 here as an index past the table.
template <bool kForEcho>
L::Mask Suspects(const L::Bytes& v) {
  const uint8x16_t byNibble = vld1q_u8(reinterpret_cast<const std::uint8_t*>(kSuspectByNibble<kForEcho>.data()));
  const uint8x16_t nibbleOrHigh = vdupq_n_u8(0x8F);
  L::Mask m;
  for (int i = 0; i < 4; ++i) m.q[i] = vceqq_u8(vqtbl1q_u8(byNibble, vandq_u8(v.q[i], nibbleOrHigh)), v.q[i]);
  return m;
}
#include "conversion/plain_lines_scan.inc"
}  // namespace neon
#endif

using Scanner = PlainLinesScanner;

template <bool kForEcho>
Scanner ChooseScanner() {
#if defined(KORVELT_AVX2_LANES)
  if (ProcessorHasAvx512Bw()) return avx512::Scan<kForEcho>;
  if (ProcessorHasAvx2()) return avx2::Scan<kForEcho>;
#endif
#if defined(KORVELT_SSE2_LANES)
  return sse2::Scan<kForEcho>;
#elif defined(KORVELT_NEON_LANES)
  return neon::Scan<kForEcho>;
#else
  return portable::Scan<kForEcho>;
#endif
}

}  // namespace

PlainLines FindPlainLines(const char* start, const char* end, std::size_t maxLineLength,
                          bool forEcho, char* copyTo) {
  static const Scanner plain = ChooseScanner<false>();
  static const Scanner echoed = ChooseScanner<true>();
  return (forEcho ? echoed : plain)(start, end, maxLineLength, copyTo);
}

std::vector<PlainLinesScanner> EveryPlainLinesScanner(bool forEcho) {
  std::vector<PlainLinesScanner> scanners = {forEcho ? portable::Scan<true> : portable::Scan<false>};
#if defined(KORVELT_SSE2_LANES)
  scanners.push_back(forEcho ? sse2::Scan<true> : sse2::Scan<false>);
#endif
#if defined(KORVELT_AVX2_LANES)
  if (ProcessorHasAvx2()) scanners.push_back(forEcho ? avx2::Scan<true> : avx2::Scan<false>);
  if (ProcessorHasAvx512Bw())
    scanners.push_back(forEcho ? avx512::Scan<true> : avx512::Scan<false>);
#endif
#if defined(KORVELT_NEON_LANES)
  scanners.push_back(forEcho ? neon::Scan<true> : neon::Scan<false>);
#endif
  return scanners;
}

}  // namespace korvelt
