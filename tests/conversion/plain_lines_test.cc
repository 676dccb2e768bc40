#include "conversion/plain_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_lanes.h"

namespace korvelt {
namespace {

constexpr std::string_view kAwkward = "\x07\x0B\x0C\x1D\x1E";

// The rules one line at a time: from a line start, whole lines ended by CR LF with no other CR,
// no LF, NUL or Ctrl-Z, not beginning with 0xC4 and a blank, without '/' at byte 0, 79, 158, ... of the line, at
// most maxLineLength bytes, and for the echo none of the bytes it cannot take.
PlainLines ReferenceRun(std::string_view data, std::size_t maxLineLength, bool forEcho) {
  std::size_t lineStart = 0;
  std::size_t lines = 0;
  for (;; ++lines) {
    const PlainLines run{data.data() + lineStart, lines};
    const std::size_t cr = data.find('\r', lineStart);
    if (cr == std::string_view::npos || cr + 1 >= data.size() || data[cr + 1] != '\n') return run;
    const std::string_view line = data.substr(lineStart, cr - lineStart);
    if (line.size() > maxLineLength || line.starts_with("\xC4 ") ||
        line.find_first_of(std::string_view("\n\0\x1A", 3)) != std::string_view::npos ||
        (forEcho && line.find_first_of(kAwkward) != std::string_view::npos)) {
      return run;
    }
    for (std::size_t piece = 0; piece < line.size(); piece += 79) {
      if (line[piece] == '/') return run;
    }
    lineStart = cr + 2;
  }
}

// byteBefore: the byte before the start, which the scan reads and must not take for a line end.
// Scanned once as it is and once copying: the same run, its bytes in the copy, and nothing
// stored before the copy's start or past its room.
void ExpectRun(PlainLinesScanner scan, std::string_view data, const PlainLines& expected,
               const std::string& where, char byteBefore = '\n') {
  // Room before the start (the scan looks one byte back) and 65 bytes after the end.
  const std::string buffer = std::string(64, byteBefore) + std::string(data) + std::string(65, '\n');
  const char* start = buffer.data() + 64;
  const PlainLines run = scan(start, start + data.size(), 32767, nullptr);
  ASSERT_EQ(run.end - start, expected.end - data.data()) << where;
  ASSERT_EQ(run.lines, expected.lines) << where;

  constexpr char kUntouched = '\x5A';
  std::string copy(8 + data.size() + kPlainLinesCopySlack + 8, kUntouched);
  const PlainLines copied = scan(start, start + data.size(), 32767, copy.data() + 8);
  ASSERT_EQ(copied.end, run.end) << where << ", copying";
  ASSERT_EQ(copied.lines, run.lines) << where << ", copying";
  const auto length = static_cast<std::size_t>(run.end - start);
  ASSERT_EQ(copy.substr(8, length), std::string_view(start, length)) << where << ", copying";
  ASSERT_EQ(copy.substr(0, 8), std::string(8, kUntouched)) << where << ", copying";
  ASSERT_EQ(copy.substr(copy.size() - 8), std::string(8, kUntouched)) << where << ", copying";
}

// Random data built from the bytes that matter, in lines long and short enough to cross the
// 64-byte chunks and the 79-byte pieces, scanned from offsets that are and are not line starts
// of a buffer with room before and after; every scan must agree with the rules.
// AVX2 and AVX-512 are offered exactly where the processor has them, as the compiler's own test
// tells it; NEON wherever the build is for 64-bit ARM.
TEST(PlainLinesTest, TheScansOfferedAreThoseOfTheMachine) {
  std::size_t expected = 1;
#if defined(KORVELT_SSE2_LANES)
  ++expected;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) ++expected;
  if (__builtin_cpu_supports("avx512bw")) ++expected;
#endif
#endif
#if defined(KORVELT_NEON_LANES)
  ++expected;
#endif
  for (const bool forEcho : {false, true}) EXPECT_EQ(EveryPlainLinesScanner(forEcho).size(), expected);
}

TEST(PlainLinesTest, EveryScanGivesTheRunOfTheRules) {
  const std::string pieces[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\xC4", "\xC4\xC4", "\xC4 ",
                                "\xC4 Area:", "\t", "\x07", "\x1E", "\x0B", "\x1D", "\x0C", "\x1F", "\x1A",
                                "/", "/EX", "text", std::string(70, 'x'), std::string(79, 'p'), std::string(130, 'y')};
  constexpr std::uint64_t kRarePieces = 18;
  std::uint64_t seed = 77;
  auto next = [&seed](std::uint64_t below) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % below;
  };
  for (const bool forEcho : {false, true}) {
    const auto scanners = EveryPlainLinesScanner(forEcho);
    ASSERT_FALSE(scanners.empty());
    for (int round = 0; round < 3000; ++round) {
      std::string data;
      const auto count = next(60);
      for (std::uint64_t i = 0; i < count; ++i) {
        const auto pick = next(100);
        data += pick < 35 ? pieces[0] : pick < 90 ? pieces[kRarePieces + next(4)] : pieces[next(kRarePieces)];
      }
      const PlainLines expected = ReferenceRun(data, 32767, forEcho);
      const char byteBefore = round % 3 == 0 ? '\r' : static_cast<char>(next(256));
      for (std::size_t i = 0; i < scanners.size(); ++i) {
        ExpectRun(scanners[i], data, expected,
                  "scanner " + std::to_string(i) + ", round " + std::to_string(round) +
                      (forEcho ? ", for the echo, " : ", ") + std::to_string(data.size()) + " bytes",
                  byteBefore);
      }
    }
  }
}

// A '/' stops the run at its line only at the start of one of the line's 79-byte pieces, from
// wherever the line starts in a chunk and however many chunks it spans.
TEST(PlainLinesTest, SlashAtAPieceStartLeavesItsLineOut) {
  const std::size_t offsets[] = {0, 1, 63, 64, 78, 79, 80, 157, 158, 159, 237, 790, 791};
  for (const PlainLinesScanner scan : EveryPlainLinesScanner(false)) {
    for (std::size_t lead = 0; lead < 70; lead += 3) {
      // One line before it, or short lines that put their line ends into the chunk of the '/'.
      for (const std::size_t lines : {1, 4}) {
        std::string before;
        for (std::size_t i = 0; i < lines; ++i) before += std::string(lead / lines, 'a') + "\r\n";
        for (const std::size_t offset : offsets) {
          std::string line(offset + 1 + offset % 7, 'q');
          line[offset] = '/';
          const std::string data = before + line + "\r\nafter\r\n";
          const bool stops = offset % 79 == 0;
          const PlainLines expected{data.data() + (stops ? before.size() : data.size()), stops ? lines : lines + 2};
          ExpectRun(scan, data, expected,
                    std::to_string(lines) + " lines of " + std::to_string(lead / lines) + ", '/' at " +
                        std::to_string(offset));
        }
      }
    }
  }
}

// A line that begins with the marker's first two bytes ends the run at its start; 0xC4 alone,
// or the two bytes inside a line, do not. Line ends stand at every place in a chunk, its last
// byte and the first of the next included, as the lead moves them.
TEST(PlainLinesTest, MarkerStartsAndLineEndsWhereverTheChunksFall) {
  const struct {
    std::string line;
    bool stops;
  } cases[] = {
      {"\xC4 Area: ALL", true},  {"\xC4 ", true},           {"\xC4\xC4\xC4\xC4", false},
      {"\xC4", false},           {"\xC4\tArea:", false},    {"x\xC4 Area:", false},
      {std::string(79, '\xC4') + "\xC4 ", false},          {"", false},
      {"ab\rcd", true},          {"\n", true},              {"ab\ncd", true},
      {"\r", true},
  };
  for (const PlainLinesScanner scan : EveryPlainLinesScanner(false)) {
    for (std::size_t lead = 0; lead < 130; ++lead) {
      const std::string before = std::string(lead, 'a') + "\r\n";
      for (const auto& c : cases) {
        const std::string data = before + c.line + "\r\nafter\r\n";
        const PlainLines expected{data.data() + (c.stops ? before.size() : data.size()), c.stops ? 1u : 3u};
        std::string shown;
        for (const char byte : c.line) shown += std::to_string(static_cast<unsigned char>(byte)) + " ";
        ExpectRun(scan, data, expected, "lead " + std::to_string(lead) + ", line " + shown);
      }
    }
  }
}

// A line over the longest a line may be never joins a run; a line shorter by a chunk or more
// always does; between the two the run may end before it, for the byte rules to take it.
TEST(PlainLinesTest, LongLinesEndTheRunAtTheirStart) {
  constexpr std::size_t kMax = 32767;
  for (const PlainLinesScanner scan : EveryPlainLinesScanner(false)) {
    for (std::size_t lead = 0; lead < 64; lead += 7) {
      const std::string before = std::string(lead, 'a') + "\r\n";
      for (const std::size_t length : {kMax - 64, kMax - 63, kMax, kMax + 1, kMax + 100}) {
        const std::string data = before + std::string(length, 'L') + "\r\nafter\r\n";
        const std::string buffer = "\n" + data + std::string(65, 'x');
        const char* start = buffer.data() + 1;
        const auto end = static_cast<std::size_t>(scan(start, start + data.size(), kMax, nullptr).end - start);
        if (length > kMax) {
          EXPECT_EQ(end, before.size()) << lead << " + " << length;
        } else if (length <= kMax - 64) {
          EXPECT_EQ(end, data.size()) << lead << " + " << length;
        } else {
          EXPECT_TRUE(end == before.size() || end == data.size()) << lead << " + " << length;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvelt
