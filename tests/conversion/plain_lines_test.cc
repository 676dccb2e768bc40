#include "conversion/plain_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt {
namespace {

constexpr std::string_view kAwkward = "\x07\x0B\x0C\x1D\x1E";

// The rules one line at a time: from a line start, whole lines ended by CR LF with no other CR,
// no LF or NUL, not beginning with 0xC4, at most maxLineLength bytes, and for the echo none of
// the bytes it cannot take.
std::size_t ReferenceEnd(std::string_view data, std::size_t maxLineLength, bool forEcho) {
  std::size_t lineStart = 0;
  for (;;) {
    const std::size_t cr = data.find('\r', lineStart);
    if (cr == std::string_view::npos || cr + 1 >= data.size() || data[cr + 1] != '\n') return lineStart;
    const std::string_view line = data.substr(lineStart, cr - lineStart);
    if (line.size() > maxLineLength || line.starts_with('\xC4') ||
        line.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos ||
        (forEcho && line.find_first_of(kAwkward) != std::string_view::npos)) {
      return lineStart;
    }
    lineStart = cr + 2;
  }
}

// Random data built from the bytes that matter, in lines long and short enough to cross the
// 64-byte chunks, scanned from offsets that are and are not line starts of a buffer with room
// before and after; every scan must agree with the rules.
TEST(PlainLinesTest, EveryScanGivesTheEndOfTheRules) {
  const std::string pieces[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\xC4", "\xC4\xC4",
                                "\t", "\x07", "\x1E", "\x0B", "\x1D", "\x0C", "\x1F", "\x1A",
                                "text", std::string(70, 'x'), std::string(130, 'y')};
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
        data += pick < 35 ? "\r\n" : pick < 90 ? pieces[14 + next(3)] : pieces[next(14)];
      }
      const std::size_t maxLineLength = 32767;
      // Room before the start (the scan looks one byte back) and 65 bytes after the end.
      const std::string buffer = std::string(64, static_cast<char>(next(256))) + data + std::string(65, '\n');
      const char* start = buffer.data() + 64;
      const std::size_t expected = ReferenceEnd(data, maxLineLength, forEcho);
      for (const PlainLinesScanner scan : scanners) {
        ASSERT_EQ(static_cast<std::size_t>(scan(start, start + data.size(), maxLineLength) - start), expected)
            << "round " << round << (forEcho ? ", for the echo" : "") << ", " << data.size() << " bytes";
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
        const auto end = static_cast<std::size_t>(scan(start, start + data.size(), kMax) - start);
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
