#include "conversion/export_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_failure.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

std::vector<std::string> AllLines(std::string_view bytes) {
  ExportReader reader(testing::MemoryInput(bytes));
  std::vector<std::string> lines;
  while (auto line = reader.ReadLine()) lines.emplace_back(*line);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ExportReaderTest, LineRules) {
  const std::string x(32767, 'x');
  const LineCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone CR", "one\rtwo\r", {"one", "two"}},
      {"LF inside a line", "one\ntwo\r\n", {"one\ntwo"}},
      {"LF CR belongs to the line", "one\n\rtwo\r\n", {"one\n\rtwo"}},
      {"CR LF LF: the second LF starts the next line", "one\r\n\ntwo\r\n", {"one", "\ntwo"}},
      {"CR LF CR: the consumed LF is not the line's", "one\r\n\rtwo\r\n", {"one", "", "two"}},
      {"LF-only export is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"NUL dropped", std::string("o\0ne\r\n\0\r\n", 9), {"one", ""}},
      {"NUL between LF and CR: the CR ends the line", std::string("a\n\0\rb", 5), {"a\n", "b"}},
      {"Ctrl-Z ends the data inside a line", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z first: no data", "\x1Aone\r\n", {}},
      {"last line without terminator", "one\r\ntwo", {"one", "two"}},
      {"CR as the last byte", "one\r", {"one"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"no bytes", "", {}},
      {"32,767 bytes", x + "\r\n", {x}},
      {"bytes 0x80-0xFF and TAB pass", "\xC4\xB3\t\x82\xFF\r\n", {"\xC4\xB3\t\x82\xFF"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(AllLines(c.bytes), c.lines) << c.name;
  }
}

TEST(ExportReaderTest, TerminatorsSplitAcrossBlocks) {
  // Lines of 78 bytes and CR LF, then one line whose end falls right at the block's end.
  struct Split {
    const char* name;
    std::string atBlockEnd;  // the block ends after these bytes
    std::string next;        // and the next block starts with these
    std::vector<std::string> tailLines;
  };
  const Split splits[] = {
      {"CR | LF", "end\r", "\nnext\r\n", {"end", "next"}},
      {"LF | CR", "end\n", "\rnext\r\n", {"end\n\rnext"}},
      {"CR | CR", "end\r", "\rnext\r\n", {"end", "", "next"}},
      {"NUL | text", std::string("end\0", 4), "next\r\n", {"endnext"}},
  };
  for (const Split& split : splits) {
    std::string bytes;
    std::vector<std::string> expected;
    const std::string full(78, 'a');
    while (bytes.size() + 80 + split.atBlockEnd.size() <= ExportReader::kBlockSize) {
      bytes += full + "\r\n";
      expected.push_back(full);
    }
    const std::size_t pad = ExportReader::kBlockSize - bytes.size() - split.atBlockEnd.size();
    bytes += std::string(pad, 'b') + split.atBlockEnd + split.next;
    expected.insert(expected.end(), split.tailLines.begin(), split.tailLines.end());
    expected[expected.size() - split.tailLines.size()].insert(0, std::string(pad, 'b'));
    EXPECT_EQ(AllLines(bytes), expected) << split.name;
  }
}

TEST(ExportReaderTest, LineOverLimitFails) {
  for (const std::string& bytes :
       {std::string(32768, 'x') + "\r\n", std::string(32768, 'x'), std::string(40000, 'x') + "\n"}) {
    ExportReader reader(testing::MemoryInput(bytes));
    try {
      (void)reader.ReadLine();
      ADD_FAILURE() << "a line of " << bytes.size() << " bytes was read";
    } catch (const DosFailure& failure) {
      EXPECT_EQ(failure.Describe(), "Line too long reading \\TEMP\\IMPORT");
    }
  }
}

TEST(ExportReaderTest, ExhaustedConsumesNothing) {
  ExportReader reader(testing::MemoryInput("one\r\ntwo\x1Arest\r\n"));
  EXPECT_FALSE(reader.Exhausted());
  EXPECT_FALSE(reader.Exhausted());
  EXPECT_EQ(reader.ReadLine(), "one");
  EXPECT_FALSE(reader.Exhausted());
  EXPECT_EQ(reader.ReadLine(), "two");
  EXPECT_TRUE(reader.Exhausted());
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
}

// The line rules byte by byte, with what the reader tells besides the lines.
struct Reference {
  std::vector<std::string> lines;
  std::uint64_t nuls = 0;
  std::optional<ExportReader::CtrlZ> ctrlZ;
};

Reference ReadByTheRules(std::string_view bytes) {
  Reference reference;
  std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  if (data.size() < bytes.size()) {
    // What was read: a file in memory is read in whole blocks.
    const std::size_t after = data.size() + 1;
    reference.ctrlZ = ExportReader::CtrlZ{data.size(), after < bytes.size() && after % ExportReader::kBlockSize != 0, true};
  }
  std::size_t at = 0;
  while (at < data.size()) {
    std::string line;
    bool afterLineFeed = false;
    bool ended = false;
    while (at < data.size() && !ended) {
      const char byte = data[at++];
      if (byte == '\0') {
        ++reference.nuls;
        afterLineFeed = false;
      } else if (byte == '\r' && !afterLineFeed) {
        if (at < data.size() && data[at] == '\n') ++at;
        ended = true;
      } else {
        line += byte;
        afterLineFeed = byte == '\n';
      }
    }
    if (!ended && reference.ctrlZ) reference.ctrlZ->atLineStart = false;
    reference.lines.push_back(line);
  }
  return reference;
}

// Read as the transfer reads a body: runs of plain lines, each followed by one line.
void ExpectReadAsTheRulesSay(std::string_view bytes, const std::string& where) {
  const Reference reference = ReadByTheRules(bytes);
  ExportReader reader(testing::MemoryInput(bytes));
  std::vector<std::string> lines;
  for (int call = 0;; ++call) {
    std::string_view run = reader.ReadPlainLines(call % 3 == 1);
    while (!run.empty()) {
      const std::size_t cr = run.find("\r\n");
      ASSERT_NE(cr, std::string_view::npos) << where;
      const std::string_view line = run.substr(0, cr);
      for (std::size_t piece = 0; piece < line.size(); piece += 79) {
        ASSERT_NE(line[piece], '/') << where << ": a plain line with '/' at " << piece;
      }
      lines.emplace_back(line);
      run.remove_prefix(cr + 2);
    }
    ASSERT_EQ(reader.lineNumber(), lines.size()) << where;
    const auto line = reader.ReadLine();
    if (!line) break;
    lines.emplace_back(*line);
    ASSERT_EQ(reader.lineNumber(), lines.size()) << where;
  }
  ASSERT_EQ(lines, reference.lines) << where;
  EXPECT_EQ(reader.nulsDropped(), reference.nuls) << where;
  ASSERT_EQ(reader.ctrlZ().has_value(), reference.ctrlZ.has_value()) << where;
  if (reference.ctrlZ) {
    EXPECT_EQ(reader.ctrlZ()->offset, reference.ctrlZ->offset) << where;
    EXPECT_EQ(reader.ctrlZ()->bytesFollowed, reference.ctrlZ->bytesFollowed) << where;
    EXPECT_EQ(reader.ctrlZ()->atLineStart, reference.ctrlZ->atLineStart) << where;
  }
}

TEST(ExportReaderTest, CountsLinesAndNulsAndTellsTheCtrlZ) {
  // Lines up to 3 bytes before the end of the first block.
  std::string block;
  while (block.size() + 100 <= ExportReader::kBlockSize - 3) block += std::string(98, 'b') + "\r\n";
  block.resize(ExportReader::kBlockSize - 3, 'c');
  const std::string slashAt79 = std::string(79, 'p') + "/EX";
  const std::pair<const char*, std::string> cases[] = {
      {"no Ctrl-Z", "one\r\ntwo\r\n"},
      {"Ctrl-Z as the last byte, at a line start", "one\r\ntwo\r\n\x1A"},
      {"Ctrl-Z with bytes after it", "one\r\n\x1Atwo\r\n"},
      {"Ctrl-Z inside a line", "one\r\ntw\x1Ao\r\n"},
      {"Ctrl-Z after a lone CR", "one\r\x1A"},
      {"Ctrl-Z after an LF of the line", "one\n\x1A"},
      {"Ctrl-Z after a NUL: the NUL was a line", std::string("one\r\n\0\x1A", 7)},
      {"Ctrl-Z first", "\x1Aone\r\n"},
      {"NULs in and between lines", std::string("o\0ne\r\n\0\0\r\ntwo\0", 15)},
      {"Ctrl-Z in the second block", block + "\r\nab\r\n\x1Arest"},
      {"Ctrl-Z the last byte of the first block", block + "ab\x1A" + "more\r\n"},
      {"'/' at a piece start", "a\r\n/EX\r\nb\r\n" + slashAt79 + "\r\nc\r\n"},
      {"'/' elsewhere", "a/b\r\n" + std::string(80, 'q') + "/\r\nc\r\n"},
  };
  for (const auto& [name, bytes] : cases) ExpectReadAsTheRulesSay(bytes, name);
}

// Random exports of the bytes that matter, so that runs, single lines and the slow path meet
// every one of them in every order.
TEST(ExportReaderTest, RandomExportsReadAsTheRulesSay) {
  const std::string pieces[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\xC4", "/", "/AB", "\x07",
                                "\x1A", "text", std::string(79, 'p'), std::string(150, 'y')};
  std::uint64_t seed = 11;
  auto next = [&seed](std::uint64_t below) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % below;
  };
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    const auto count = next(80);
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto pick = next(100);
      bytes += pick < 40 ? pieces[0] : pick < 85 ? pieces[9 + next(3)] : pieces[next(9)];
    }
    ExpectReadAsTheRulesSay(bytes, "round " + std::to_string(round));
  }
}

TEST(ExportReaderTest, TellsWhetherTheExportIsARegularFileAndItsSize) {
  const ExportReader regular(testing::MemoryInput("one\r\ntwo\r\n"));
  EXPECT_TRUE(regular.file().isRegularFile());
  EXPECT_EQ(regular.file().size(), 10u);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  const ExportReader fifo(InputFile(fds[0], "\\TEMP\\IMPORT"));
  EXPECT_FALSE(fifo.file().isRegularFile());
  EXPECT_EQ(fifo.file().size(), 0u);
}

}  // namespace
}  // namespace korvelt
