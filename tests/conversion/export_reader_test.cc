/*
 * Checks how ExportReader splits an export into lines and what it tells besides them. Tables state
 * the line rules, and ReadByTheRules is a slow model of them that works byte by byte.
 * ExpectReadAsTheRulesSay reads the same bytes through the reader, mapped and by read(), in runs
 * of plain lines alternating with single lines, and compares lines, dropped NULs and the place of
 * a Ctrl-Z with the model. The tests on real files change the file's size between reads, to show
 * that a shrinking export fails and a growing one is read to its end.
 */
#include "conversion/export_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "conversion/plain_lines.h"
#include "platform/child_process.h"
#include "platform/dos_failure.h"
#include "platform/file_window.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

// Small windows, so that short exports cross them.
const std::size_t kWindow = FileWindow::PageSize();

// The two ways a regular file is read: mapped window by window, or, for what it grew by after
// it was opened, by read() in blocks.
enum class Way { kMapped, kRead };
constexpr Way kWays[] = {Way::kMapped, Way::kRead};

const char* NameOf(Way way) { return way == Way::kMapped ? "mapped" : "read"; }
// The size of the piece the reader takes in at a time, where the tests put their awkward bytes:
// one page when mapped, kBlockSize when read.
std::size_t BlockOf(Way way) { return way == Way::kMapped ? kWindow : ExportReader::kBlockSize; }

ExportReader ReaderOf(std::string_view bytes, Way way) {
  if (way == Way::kMapped) return ExportReader(testing::MemoryInput(bytes), kWindow);
  // Empty when opened: every byte comes after what was mapped.
  InputFile file = testing::MemoryInput("");
  // pwrite leaves the file offset at 0, so the reader still begins with the first byte.
  if (pwrite(file.descriptor().get(), bytes.data(), bytes.size(), 0) !=
      static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("pwrite failed");
  }
  return ExportReader(std::move(file), kWindow);
}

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
  // A CR ends a line and takes one LF after it along, but a CR directly after an LF of the line is
  // an ordinary byte. A dropped NUL breaks that tie: in a, LF, NUL, CR, b the CR ends the line,
  // and the lines are a with its LF, and b. An LF alone ends no line, so an export without CR
  // comes out as one.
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
  for (const Way way : kWays) {
    for (const Split& split : splits) {
      std::string bytes;
      std::vector<std::string> expected;
      const std::string full(78, 'a');
      // Full lines are added while one more of 80 bytes still leaves room for the bytes at the
      // block's end. With a block of 4096 bytes and the 4 bytes of end and CR, that makes 51 lines
      // or 4080 bytes and a pad of 12, so the CR is the block's last byte and the LF opens the
      // next block.
      while (bytes.size() + 80 + split.atBlockEnd.size() <= BlockOf(way)) {
        bytes += full + "\r\n";
        expected.push_back(full);
      }
      const std::size_t pad = BlockOf(way) - bytes.size() - split.atBlockEnd.size();
      bytes += std::string(pad, 'b') + split.atBlockEnd + split.next;
      expected.insert(expected.end(), split.tailLines.begin(), split.tailLines.end());
      expected[expected.size() - split.tailLines.size()].insert(0, std::string(pad, 'b'));
      ExportReader reader = ReaderOf(bytes, way);
      std::vector<std::string> lines;
      while (auto line = reader.ReadLine()) lines.emplace_back(*line);
      EXPECT_EQ(lines, expected) << split.name << ", " << NameOf(way);
    }
  }
}

// 32768 bytes is one too many, whether a CR LF follows or the data end there. The LF after 40000
// bytes ends no line, so it changes nothing.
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

// Asked twice in a row to show that looking takes nothing away. After two the next byte is Ctrl-Z,
// so the reader is at its end although more bytes follow.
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

// A plain model to hold the reader against, with no windows, no runs and no limit on the line
// length. The block size matters for one answer alone, whether bytes were seen after a Ctrl-Z.
Reference ReadByTheRules(std::string_view bytes, std::size_t block) {
  Reference reference;
  std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  if (data.size() < bytes.size()) {
    // What was read: a file is read in whole blocks.
    const std::size_t after = data.size() + 1;
    // A Ctrl-Z that is the last byte of its block leaves a remainder of 0: with a block of 4096
    // and the Ctrl-Z at offset 4095, after is 4096, and bytes in the next block do not count as
    // having followed. The line start is assumed here and taken back below if a line was open.
    reference.ctrlZ =
        ExportReader::CtrlZ{data.size(), after < bytes.size() && after % block != 0, true};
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
        // With a NUL between them, a CR no longer belongs to the LF and ends the line.
        afterLineFeed = false;
      } else if (byte == '\r' && !afterLineFeed) {
        if (at < data.size() && data[at] == '\n') ++at;
        ended = true;
      } else {
        line += byte;
        afterLineFeed = byte == '\n';
      }
    }
    // A line still open at the end of the data was cut by the Ctrl-Z, also when it held nothing
    // but dropped NULs and is empty.
    if (!ended && reference.ctrlZ) reference.ctrlZ->atLineStart = false;
    reference.lines.push_back(line);
  }
  return reference;
}

// Read as the transfer reads a body: runs of plain lines, each followed by one line.
void ExpectReadAsTheRulesSay(std::string_view bytes, Way way, const std::string& where);
void ExpectReadAsTheRulesSay(std::string_view bytes, const std::string& where) {
  for (const Way way : kWays) ExpectReadAsTheRulesSay(bytes, way, where + ", " + NameOf(way));
}

void ExpectReadAsTheRulesSay(std::string_view bytes, Way way, const std::string& where) {
  const Reference reference = ReadByTheRules(bytes, BlockOf(way));
  ExportReader reader = ReaderOf(bytes, way);
  std::vector<std::string> lines;
  std::string copy;
  // Each pass takes a run, which may be empty, and then one line by ReadLine, so the loop moves on
  // even when the room is too small for a line.
  for (int call = 0;; ++call) {
    // Every other run is copied as it is read, into rooms from too small for any line to roomy.
    std::span<char> room;
    if (call % 2 == 0) {
      // The room starts as the slack alone, which leaves no space for a line, and grows by 74
      // bytes from one copied run to the next, modulo 400. The span is set after assign, which may
      // move the buffer.
      copy.assign(kPlainLinesCopySlack + static_cast<std::size_t>(call) * 37 % 400, '\0');
      room = copy;
    }
    // The first argument is true at every third call and a room is given at every other one, so
    // six calls go through all four combinations.
    std::string_view run = reader.ReadPlainLines(call % 3 == 1, room);
    if (!room.empty()) {
      ASSERT_LE(run.size() + kPlainLinesCopySlack, room.size()) << where;
      ASSERT_EQ(std::string_view(copy.data(), run.size()), run) << where;
    }
    while (!run.empty()) {
      const std::size_t cr = run.find("\r\n");
      ASSERT_NE(cr, std::string_view::npos) << where;
      const std::string_view line = run.substr(0, cr);
      // A run may not hold a slash at offset 0, 79, 158 and so on in a line. So 79 p and /EX has
      // to come through ReadLine, while a slash at offset 80 may stay in a run.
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
  // Lines up to 3 bytes before the end of the first block of either way.
  const auto linesUpTo = [](std::size_t size) {
    std::string lines;
    while (lines.size() + 100 <= size) lines += std::string(98, 'b') + "\r\n";
    // The c bytes fill up to the exact size: for 4093 there are 40 lines of 100 bytes and 93 c.
    lines.resize(size, 'c');
    return lines;
  };
  const std::string block = linesUpTo(ExportReader::kBlockSize - 3);
  // Three bytes short of the window: ab and a Ctrl-Z put the Ctrl-Z on its last byte, abc and a
  // Ctrl-Z on the first byte of the next window.
  const std::string window = linesUpTo(kWindow - 3);
  const std::string windows = linesUpTo(3 * kWindow - 2) + "\r\n";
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
      {"Ctrl-Z the first byte of the second window", window + "abc\x1Amore\r\n"},
      {"Ctrl-Z the last byte of the first window", window + "ab\x1A" + "more\r\n"},
      {"a line over three windows, cut by a Ctrl-Z",
       std::string(2 * kWindow + 10, 'w') + "\x1A\r\n"},
      {"a whole number of windows", windows},
      {"a whole number of windows and a Ctrl-Z", windows + "\x1A"},
      {"CR | LF at a window's end", window + "ab\r\nnext\r\n"},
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
      // Of 100 picks, 40 give CR LF, 45 give text or a long run, and 15 give one of the first nine
      // pieces, Ctrl-Z among them. When 79 p open a line and a slash follows, the slash falls on
      // the offset that a run may not hold.
      bytes += pick < 40 ? pieces[0] : pick < 85 ? pieces[9 + next(3)] : pieces[next(9)];
    }
    ExpectReadAsTheRulesSay(bytes, "round " + std::to_string(round));
  }
}

// An export on a real file system, with lines of 100 bytes that cross windows and pages.
class ExportFileTest : public ::testing::Test {
 protected:
  // The first size bytes of the same lines, whatever the size; lines_ are the whole lines.
  void Write(std::size_t size) {
    bytes_.clear();
    lines_.clear();
    for (std::size_t number = 0; bytes_.size() < size; ++number) {
      std::string line = "line " + std::to_string(number);
      // The number makes the lines differ, so bytes from a wrong place are noticed; the dots bring
      // a line to 98 bytes, and CR LF to 100.
      line.resize(98, '.');
      lines_.push_back(line);
      bytes_ += line + "\r\n";
    }
    // Cuts the last line in the file but not in lines_, so a test that compares up to the end has
    // to shorten lines_.back() itself.
    bytes_.resize(size);
    testing::WriteFile(path_, bytes_);
  }
  ExportReader Open(std::size_t windowSize) {
    return ExportReader(InputFile(FileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)),
                                  "\\TEMP\\IMPORT", path_),
                        windowSize);
  }
  // The next lines, as the transfer reads a body: a run, then a line.
  static void ReadOn(ExportReader& reader, std::vector<std::string>& lines) {
    std::string_view run = reader.ReadPlainLines(false);
    for (std::size_t cr; (cr = run.find('\r')) != std::string_view::npos;
         run.remove_prefix(cr + 2)) {
      lines.emplace_back(run.substr(0, cr));
    }
    if (auto line = reader.ReadLine()) lines.emplace_back(*line);
  }

  testing::TempDrive drive_;
  std::string path_ = drive_ / "IMPORT";
  std::string bytes_;
  std::vector<std::string> lines_;
};

TEST_F(ExportFileTest, AnExportThatShrinksWhileReadFails) {
#if defined(KORVELT_TESTS_EMULATED)
  GTEST_SKIP() << "qemu-user replays a bus error after the handler has mapped zeros over the page";
#endif
  const std::size_t page = kWindow;
  const std::size_t window = 4 * page;
  const struct {
    const char* name;
    std::size_t size;
  } cuts[] = {
      {"to nothing", 0},
      {"to a page boundary in the window being read", 2 * page},
      {"inside a page of the window being read", 2 * page + 30},
      {"inside a later window", 10 * page + 7},
      {"inside the last page", 20 * page + 20},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    Write(20 * page + 50);
    ExportReader reader = Open(window);
    std::vector<std::string> lines;
    ReadOn(reader, lines);
    // Touching a mapped page that lies wholly past the new end raises a bus error, but the rest of
    // the page that holds the end reads as zeros with no signal. The cuts at a page boundary and
    // inside a page bring out both.
    ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(cut.size)), 0);
    try {
      while (!reader.Exhausted()) ReadOn(reader, lines);
      ADD_FAILURE() << "the whole export was read";
    } catch (const DosFailure& failure) {
      EXPECT_EQ(failure.Describe(), "Device I/O error reading \\TEMP\\IMPORT");
      EXPECT_EQ(failure.HostLine(), "korvelt: " + path_ +
                                        ": the export shrank while it was read (Device I/O error "
                                        "reading \\TEMP\\IMPORT)");
    }
    // Told within the window that met the new end, before the zeros that stand for the lost
    // bytes were taken for the NULs of a line.
    EXPECT_EQ(reader.nulsDropped(), 0u);
    // Nothing spliced: every line given out is the export's own.
    ASSERT_LE(lines.size(), lines_.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], lines_[i]) << "line " << i;
  }
}

TEST_F(ExportFileTest, AnExportThatCannotBeMappedIsReadAndStillToldWhenItShrinks) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer needs more address space than the limit that refuses the mapping";
#else
  constexpr int kLimitNotHeld = 77;
  Write(3 * ExportReader::kBlockSize + 50);
  // The limit on address space holds for a whole process, so this runs in a child that tells its
  // result by exit status: 0 for the expected failure, 1 for an export read to its end, 2 to 4 for
  // other trouble.
  const int status = testing::RunInChild([this] {
    ExportReader reader = Open(kWindow);
    // No room for a window, but for a block to read into.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlimit limit{pages * kWindow + (std::size_t{1} << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    const std::size_t windowRoom = FileWindow::kHugePageSize + 3 * kWindow;
    // If a mapping of this size still succeeds, the limit is not enforced and the test would prove
    // nothing.
    if (void* room = mmap(nullptr, windowRoom, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        room != MAP_FAILED) {
      munmap(room, windowRoom);
      return kLimitNotHeld;
    }
    std::vector<std::string> lines;
    ReadOn(reader, lines);
    const auto cut = static_cast<off_t>(ExportReader::kBlockSize * 3 / 2);
    if (::truncate(path_.c_str(), cut) != 0) return 3;
    try {
      while (!reader.Exhausted()) ReadOn(reader, lines);
    } catch (const DosFailure& failure) {
      return failure.Describe() == "Device I/O error reading \\TEMP\\IMPORT" ? 0 : 4;
    }
    return 1;
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == kLimitNotHeld) {
    GTEST_SKIP() << "the address space limit is not held here (an emulator)";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

TEST_F(ExportFileTest, AnExportThatGrowsWhileReadIsReadToItsEnd) {
  // Its first size ends inside a line, in the middle of a window and at a window's end.
  for (const std::size_t size : {kWindow + 1234, 2 * kWindow}) {
    SCOPED_TRACE(size);
    Write(size);
    ExportReader reader = Open(kWindow);
    std::vector<std::string> lines;
    ReadOn(reader, lines);
    const std::string first = bytes_;
    const std::size_t grown = 3 * ExportReader::kBlockSize + 17;
    // The longer file begins with the same bytes, as the check below makes sure, so to the open
    // reader it has just grown.
    Write(grown);
    ASSERT_EQ(first, bytes_.substr(0, first.size()));
    while (!reader.Exhausted()) ReadOn(reader, lines);
    // The remainder is the length of the last line in the file. This holds for 1 to 98: at 0 the
    // last line would be whole, and at 99 its CR would be there as well.
    lines_.back().resize(grown % 100);  // the last line has no terminator
    EXPECT_EQ(lines, lines_);
  }
}

TEST(ExportReaderTest, TellsWhetherTheExportIsARegularFileAndItsSize) {
  const ExportReader regular(testing::MemoryInput("one\r\ntwo\r\n"));
  EXPECT_TRUE(regular.file().isRegularFile());
  EXPECT_EQ(regular.file().size(), 10u);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  const ExportReader fifo(InputFile(FileDescriptor(fds[0]), "\\TEMP\\IMPORT"));
  // A pipe has no size to tell, so the 0 below does not mean an empty export.
  EXPECT_FALSE(fifo.file().isRegularFile());
  EXPECT_EQ(fifo.file().size(), 0u);
}

}  // namespace
}  // namespace korvelt
