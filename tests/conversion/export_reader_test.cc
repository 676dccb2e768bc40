#include "conversion/export_reader.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace korvelt
