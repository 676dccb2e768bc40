/*
 * Checks GenerateExport from the outside: length, line layout, repeatability, block sizes, and its
 * answers to a refusing sink and to too small a size. Generate joins the blocks into one string,
 * SplitLines cuts it into lines, SplitMessages groups these into messages, and ExpectExportLayout
 * runs both splits and tests the limits. Lines and messages are views into the joined string, so
 * it must outlive them.
 */
#include "export_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvelt {
namespace {

// The blank after \xC4 also ends the hex escape, which would otherwise take in any hex digits that
// followed.
constexpr std::string_view kAreaMarker = "\xC4 Area:";

std::string Generate(std::uint64_t size, std::uint64_t seed) {
  std::string data;
  EXPECT_TRUE(GenerateExport(size, seed, [&data](std::string_view block) {
    data += block;
    return true;
  }));
  return data;
}

bool IsMarkerLine(std::string_view line) { return line.starts_with(kAreaMarker); }

struct Message {
  std::vector<std::string_view> header;  // marker, three header lines, subject, spare line
  std::vector<std::string_view> body;
};

// Splits the export at CR LF, checking that no other line end or control byte but TAB occurs.
std::vector<std::string_view> SplitLines(std::string_view data) {
  std::vector<std::string_view> lines;
  // Empty data fail here too. The check does not leave the function, so the loop still runs, and
  // its break drops whatever follows the last CR LF.
  EXPECT_TRUE(data.ends_with("\r\n")) << "the last line has no CR LF";
  while (!data.empty()) {
    const std::size_t end = data.find("\r\n");
    if (end == std::string_view::npos) break;
    const std::string_view line = data.substr(0, end);
    for (const char byte : line) {
      // As unsigned char the byte 0xC4 is 196; as a signed char it would be -60 and pass for a
      // control byte. A lone CR or LF is below 0x20, so it is reported here as well.
      const auto value = static_cast<unsigned char>(byte);
      if (value < 0x20 && value != '\t') {
        ADD_FAILURE() << "control byte " << int{value} << " in line " << lines.size() + 1;
        return lines;
      }
    }
    lines.push_back(line);
    data.remove_prefix(end + 2);
  }
  return lines;
}

// Reads the lines the way the converter takes them: a marker line and five counted lines, then
// the body up to the next marker line or the end of the data.
std::vector<Message> SplitMessages(const std::vector<std::string_view>& lines) {
  static constexpr std::string_view kHeaderStarts[] = {kAreaMarker, "From: ", "To: ", "Date: ",
                                                       "Subject:"};
  std::vector<Message> messages;
  std::size_t next = 0;
  while (next < lines.size()) {
    // The message joins the list before its lines are checked, so after a failure the last one may
    // be incomplete.
    Message& message = messages.emplace_back();
    for (const std::string_view start : kHeaderStarts) {
      if (next == lines.size() || !lines[next].starts_with(start)) {
        ADD_FAILURE() << "line " << next + 1 << " should begin with \"" << start << "\"";
        return messages;
      }
      message.header.push_back(lines[next++]);
    }
    if (next == lines.size()) {
      ADD_FAILURE() << "the data end after a subject line";
      return messages;
    }
    // The sixth line is taken whatever it holds: even a marker line here would not begin a new
    // message.
    message.header.push_back(lines[next++]);
    while (next < lines.size() && !IsMarkerLine(lines[next])) message.body.push_back(lines[next++]);
  }
  return messages;
}

// An ASSERT that fails in here leaves only this helper; the calling test goes on unless it looks
// at HasFailure itself.
void ExpectExportLayout(std::string_view data) {
  const std::vector<std::string_view> lines = SplitLines(data);
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_LE(lines[i].size(), 79u) << "line " << i + 1;
  const std::vector<Message> messages = SplitMessages(lines);
  ASSERT_FALSE(messages.empty());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_GE(messages[i].body.size(), 5u) << "message " << i + 1;
    EXPECT_LE(messages[i].body.size(), 80u) << "message " << i + 1;
  }
}

TEST(GenerateExport, HoldsExactlyTheSizeInTheExportLayout) {
  // Sizes at the edges of the planned tail, a few blocks' worth, and odd ones.
  const std::uint64_t sizes[] = {kMinExportSize, 513,   700,    2999,    3000,
                                 5999,           6000,  9001,   16383,   16384,
                                 16385,          40000, 1 << 20, (3 << 20) + 7};
  const std::uint64_t seeds[] = {0, 1, 2, UINT64_MAX};
  for (const std::uint64_t size : sizes) {
    for (const std::uint64_t seed : seeds) {
      SCOPED_TRACE("size " + std::to_string(size) + ", seed " + std::to_string(seed));
      const std::string data = Generate(size, seed);
      ASSERT_EQ(data.size(), size);
      ExpectExportLayout(data);
    }
  }
}

TEST(GenerateExport, FillsEverySmallSizeExactly) {
  // The size doubles as the seed, so each length comes with a seed of its own. The step is odd, so
  // the sizes fall at changing distances from the powers of two.
  for (std::uint64_t size = kMinExportSize; size < 40000; size += 97) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string data = Generate(size, size);
    ASSERT_EQ(data.size(), size);
    ExpectExportLayout(data);
    // Stops at the first bad size, since a layout failure alone would let some hundreds more sizes
    // run and repeat it.
    if (HasFailure()) return;
  }
}

TEST(GenerateExport, SameSeedGivesSameBytesAndAnotherSeedOthers) {
  const std::string first = Generate(200000, 7);
  EXPECT_EQ(Generate(200000, 7), first);
  EXPECT_NE(Generate(200000, 8), first);
}

// The bytes for a seed are fixed for good, whatever compiler or machine builds the generator:
// benchmark figures and files compared across machines rest on it.
TEST(GenerateExport, SeedGivesTheSameBytesOnEveryCompilerAndMachine) {
  struct Case {
    std::uint64_t size, seed, fnv1a;
  };
  const Case cases[] = {{65536, 1, 0xbcae66b87808f40cull}, {20000, 42, 0xc96509c4c9a3383dull}};
  for (const Case& c : cases) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char byte : Generate(c.size, c.seed)) {
      // One FNV-1a step: XOR first, then a multiplication that wraps at 64 bits. Without the cast,
      // a signed char 0xC4 would be widened to 0xFFFFFFFFFFFFFFC4 and change the hash on machines
      // where char is signed.
      hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull;
    }
    EXPECT_EQ(hash, c.fnv1a) << "size " << c.size << ", seed " << c.seed;
  }
}

TEST(GenerateExport, BodiesCarryCodePage437BytesAndTabs) {
  const std::string data = Generate(1 << 20, 1);
  std::size_t accented = 0, boxDrawing = 0, tabs = 0, bodyLines = 0;
  // The messages hold copies of the views, so the temporary vector of lines may go before the loop
  // begins; only data must stay.
  for (const Message& message : SplitMessages(SplitLines(data))) {
    for (const std::string_view line : message.body) {
      ++bodyLines;
      for (const char byte : line) {
        const auto value = static_cast<unsigned char>(byte);
        // Each comparison adds 0 or 1. The two ranges do not overlap, so no byte counts as both.
        accented += value >= 0x80 && value <= 0xA5;
        boxDrawing += value >= 0xB3 && value <= 0xDA;
        tabs += value == '\t';
      }
    }
  }
  // At least one such byte per hundred body lines: a sprinkling, not an accident.
  EXPECT_GT(accented, bodyLines / 100);
  // The division rounds down: 250 body lines ask for at least 3 such bytes. As the comparison is
  // strict, an export without body lines fails too.
  EXPECT_GT(boxDrawing, bodyLines / 100);
  EXPECT_GT(tabs, bodyLines / 100);
}

TEST(GenerateExport, HandsOverLargeBlocks) {
  std::vector<std::size_t> blocks;
  std::uint64_t total = 0;
  ASSERT_TRUE(GenerateExport((5 << 20) + 3, 1, [&](std::string_view block) {
    blocks.push_back(block.size());
    total += block.size();
    return true;
  }));
  EXPECT_EQ(total, (5u << 20) + 3);
  ASSERT_GE(blocks.size(), 2u);
  // Only the last block may be shorter, as it takes what is left over.
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_GE(blocks[i], kExportBlockSize);
}

TEST(GenerateExport, StopsWhenTheSinkRefuses) {
  int calls = 0;
  // HandsOverLargeBlocks finds at least two blocks in a smaller export, so a single call here
  // shows that the refusal ended the work.
  EXPECT_FALSE(GenerateExport(8 << 20, 1, [&calls](std::string_view) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

TEST(GenerateExport, RefusesASizeTooSmallForOneMessage) {
  // One byte below the smallest size that the layout test accepts; the sink takes everything, so
  // only the size can be the cause.
  EXPECT_THROW(GenerateExport(kMinExportSize - 1, 1, [](std::string_view) { return true; }),
               std::invalid_argument);
}

}  // namespace
}  // namespace korvelt
