#include "platform/output_file.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>

#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/signals.h"
#include "support/sanitizers.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using korvelt::testing::ReadFile;
using korvelt::testing::TempDrive;
namespace fs = std::filesystem;
constexpr std::size_t kBuffer = OutputFile::kBufferSize;
constexpr std::size_t kFirst = kWriterPolicy.firstBuffer;
constexpr std::size_t kMiddle = kWriterPolicy.middleBuffer;
constexpr std::size_t kLarge = kWriterPolicy.largeFileFrom;
// Three fifths of the buffer a file has just past its first megabyte: the second such line
// fills it, and the fourth the next one.
constexpr std::size_t kLongLine = kMiddle * 3 / 5;

/// Whether this process may use more than one CPU, and so writes large files beside itself.
bool WritesBeside() {
  cpu_set_t cpus;
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

/// Writes the first megabyte and a little more, after which a file has its large buffers; gives
/// what it wrote.
std::string WriteFirstMegabyte(OutputFile& file) {
  std::string written;
  const std::string line(998, 'p');
  while (written.size() < kBuffer) {
    file.WriteLine(line);
    written += line + "\r\n";
  }
  return written;
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch / "TEMP");
  }
  TempDrive scratch;
  DosDrive drive{scratch.root()};
};

/// Keeps the process on the first CPU it may use; false when it cannot.
bool PinToOneCpu() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return false;
  int first = 0;
  while (!CPU_ISSET(first, &cpus)) ++first;
  CPU_ZERO(&cpus);
  CPU_SET(first, &cpus);
  return sched_setaffinity(0, sizeof cpus, &cpus) == 0;
}

// Lengths around the first buffer's size, then, once the file has grown past a megabyte,
// around the next one's, and past the large file size around the large one's, so lines fill
// each exactly, overflow it by one, and pass it by, and then through enough hand-overs for
// every large buffer to be filled twice; each line of its own letter so that a swapped or lost
// piece shows. Every third line is put in the buffer's room, where it fits one. True when the file holds every line in order.
bool WriteLinesOfAnyLength(const DosDrive& drive, const TempDrive& scratch) {
  const std::size_t lengths[] = {
      5,           0,           kFirst - 7,  1,           kFirst - 2, kFirst,
      3,           kFirst + 1,  kBuffer,     6,           kMiddle - 7, 1,
      kMiddle - 2, kMiddle,     3,           kMiddle + 1, kBuffer,     4,
      kLarge,      6,           kBuffer - 7, 1,
      kBuffer - 2, kBuffer,     3,           kBuffer + 1, 2 * kBuffer, 4,
      kBuffer / 2, kBuffer / 3, kBuffer / 2, kBuffer / 2, kBuffer - 9, kBuffer / 2,
      kBuffer / 2, kBuffer / 3, kBuffer / 2, 5};
  std::string expected;
  OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
  char letter = 'a';
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    const std::string line(lengths[i], letter++);
    expected += line + "\r\n";
    if (i % 3 != 2) {
      file.WriteLine(line);
      continue;
    }
    // Every third line is made in the buffer's room instead, where it fits.
    const std::string withEnd = line + "\r\n";
    const std::string_view made = file.AppendFrom([&withEnd](std::span<char> room) {
      if (room.size() < withEnd.size()) return std::string_view{};
      std::copy(withEnd.begin(), withEnd.end(), room.begin());
      return std::string_view(room.data(), withEnd.size());
    });
    if (made.empty()) {
      file.WriteLine(line);
    } else if (made != withEnd) {
      return false;
    }
  }
  file.Close();
  return ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected;
}

TEST_F(OutputFileTest, LinesOfAnyLengthArriveWholeAndInOrder) {
  EXPECT_TRUE(WriteLinesOfAnyLength(drive, scratch));
  // Written here, on one CPU, the buffers grow otherwise.
  EXPECT_EXIT(_exit(PinToOneCpu() && WriteLinesOfAnyLength(drive, scratch) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(OutputFileTest, DestructionWritesWhatIsBuffered) {
  { drive.OpenForWriting("\\temp\\import01.fbb").WriteLine("kept"); }
  EXPECT_EQ(ReadFile(scratch / "TEMP/IMPORT01.FBB"), "kept\r\n");
  // Also with full buffers handed over and still being written.
  std::string expected;
  {
    OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
    for (int i = 0; expected.size() < 3 * kBuffer; ++i) {
      const std::string line = "line " + std::to_string(i);
      file.WriteLine(line);
      expected += line + "\r\n";
    }
  }
  EXPECT_TRUE(ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected);
}

TEST_F(OutputFileTest, AClosedFileTakesNoLine) {
  OutputFile none;
  try {
    none.WriteLine("lost");
    FAIL() << "a line went to no file";
  } catch (const DosFailure& failure) {
    EXPECT_EQ(failure.Describe(), "Bad file name or number writing");
  }

  OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
  file.WriteLine("one");
  file.Close();
  file.Close();  // closing twice is nothing
  EXPECT_THROW(file.WriteLine("two"), DosFailure);
  // Nothing is made in place in a file that is not open, and what would be is refused.
  const auto madeElsewhere = [](std::span<char> room) {
    EXPECT_TRUE(room.empty());
    return std::string_view("three\r\n");
  };
  EXPECT_THROW(file.AppendFrom(madeElsewhere), DosFailure);
  EXPECT_THROW(none.AppendFrom(madeElsewhere), DosFailure);
  EXPECT_EQ(ReadFile(scratch / "TEMP/IMPORT01.FBB"), "one\r\n");
}

TEST_F(OutputFileTest, WhatIsTakenBackNeverStaysInTheFile) {
  // From the buffer being filled, from one handed over, and from what was written long before.
  const std::string a(kLongLine, 'a'), b(kLongLine, 'b');
  for (const std::size_t cut : {std::size_t{1}, kLongLine + 10, kBuffer / 2}) {
    OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
    const std::string expected = WriteFirstMegabyte(file) + a + "\r\n" + b + "\r\n";
    file.WriteLine(a);
    file.WriteLine(b);  // hands a over
    ASSERT_EQ(file.size(), expected.size());
    const std::uint64_t kept = expected.size() - cut;
    file.TakeBackTo(kept);
    EXPECT_EQ(file.size(), kept);
    file.WriteLine("after");
    file.Close();
    EXPECT_TRUE(ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected.substr(0, kept) + "after\r\n")
        << cut << " bytes taken back";
  }
}

// Runs in a child process: the size limit, a page past the file's first megabyte, stands in
// for a full disk. Writes that megabyte, then `lines` lines of `length` bytes, then closes
// twice; prints each failure on stderr and exits with 0 when the failures came where expected
// (at the write numbered `failingLine`, or at the first closing when it is 0) and nowhere else,
// and the file holds what was written up to the limit.
[[noreturn]] void FillDisk(const DosDrive& drive, const TempDrive& scratch,
                           std::size_t lines, std::size_t length, std::size_t failingLine) {
  InstallSignalHandlers();  // the program's own: SIGXFSZ ignored
  std::size_t failedAt = lines + 1;
  OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
  std::string expected = WriteFirstMegabyte(file);
  const rlimit limit{expected.size() + 4096, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
  for (std::size_t line = 1; line <= lines && failedAt > lines; ++line) {
    try {
      file.WriteLine(std::string(length, 'x'));
      expected += std::string(length, 'x') + "\r\n";
    } catch (const DosFailure& failure) {
      std::fprintf(stderr, "%s at line %zu\n", failure.Describe().c_str(), line);
      failedAt = line;
    }
  }
  int closingFailures = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      file.Close();
    } catch (const DosFailure& failure) {
      std::fprintf(stderr, "%s at closing\n", failure.Describe().c_str());
      ++closingFailures;
    }
  }
  const bool asExpected = failingLine == 0 ? failedAt > lines && closingFailures == 1
                                           : failedAt == failingLine && closingFailures == 0;
  const bool kept = ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected.substr(0, limit.rlim_cur);
  _exit(asExpected && kept ? 0 : 1);
}

TEST_F(OutputFileTest, AFullDiskFailsOnceAndKeepsWhatWasWritten) {
  // Written beside the conversion, a failure shows one hand-over late; written here, at once.
  const bool beside = WritesBeside();
  const struct {
    const char* when;
    std::size_t lines, length, failingLine;
  } cases[] = {
      // The second long line fills the buffer, which is handed over and fails to be written;
      // the next hand-over, in the fourth, tells.
      {"at a write", 4, kLongLine, beside ? 4u : 2u},
      // With no hand-over after the failed one, the closing tells.
      {"at closing after a hand-over", 2, kLongLine, beside ? 0u : 2u},
      // Less than a buffer: the failure comes when closing, and only once.
      {"at closing", 10, 998, 0},
  };
  for (const auto& c : cases) {
    const std::string report =
        "Disk full writing \\\\TEMP\\\\IMPORT01\\.FBB at " +
        (c.failingLine == 0 ? std::string("closing") : "line " + std::to_string(c.failingLine));
    EXPECT_EXIT(FillDisk(drive, scratch, c.lines, c.length, c.failingLine),
                ::testing::ExitedWithCode(0), report)
        << c.when;
  }
}

// Runs in a child process: a write fails for the size limit, then room comes back before the
// file is given up, the way a signal's unwinding gives it up, without a closing. Exits with 0
// when the file is still a clean prefix of what was written, with nothing spliced on behind
// the failed write, and when the same holds for Close and for a later write.
[[noreturn]] void GiveUpAfterAFailedWrite(const DosDrive& drive, const TempDrive& scratch,
                                          bool closing) {
  InstallSignalHandlers();  // the program's own: SIGXFSZ ignored
  const std::string first(kLongLine, 'a'), second(kLongLine, 'b');
  {
    OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
    const std::string expected = WriteFirstMegabyte(file) + first.substr(0, 4096);
    rlimit limit{expected.size(), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    file.WriteLine(first);
    try {
      file.WriteLine(second);  // hands the first over; its write fails on the thread
    } catch (const DosFailure&) {
      // or here and at once, where there is no thread
    }
    ::usleep(100 * 1000);
    limit.rlim_cur = RLIM_INFINITY;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    if (closing) {
      try {
        file.Close();
        if (WritesBeside()) _exit(3);  // the failure went unnamed
      } catch (const DosFailure&) {
      }
      try {
        file.WriteLine("c");
        _exit(4);
      } catch (const DosFailure&) {
      }
    }
    if (!closing) OutputFile gone = std::move(file);  // given up, as by a signal's unwinding
    _exit(ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected ? 0 : 1);
  }
}

TEST_F(OutputFileTest, NothingIsWrittenAfterAFailedWrite) {
  for (const bool closing : {false, true}) {
    EXPECT_EXIT(GiveUpAfterAFailedWrite(drive, scratch, closing), ::testing::ExitedWithCode(0), "")
        << (closing ? "closed" : "given up");
  }
}

// Runs in a child process pinned to one CPU, or not: counts the process's threads while a file
// of several megabytes is written, and exits with 0 when there was a writer thread exactly when
// the process may use more than one CPU, and every byte reached the file in order.
[[noreturn]] void WriteOnCpus(const DosDrive& drive, const TempDrive& scratch, bool oneCpu) {
  if (oneCpu && !PinToOneCpu()) _exit(2);
  // Counted from the threads there before the file (an emulator such as qemu-user has its own).
  const auto threads = [] {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(tasks, {}));
  };
  const std::size_t before = threads();
  std::string expected;
  std::size_t mostThreads = 0;
  {
    OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
    for (int i = 0; expected.size() < 4 * kBuffer; ++i) {
      const std::string line = "line " + std::to_string(i);
      file.WriteLine(line);
      expected += line + "\r\n";
      if (i % 4096 == 0) mostThreads = std::max(mostThreads, threads());
    }
    file.Close();
  }
  const bool rightThreads = mostThreads == before + (WritesBeside() ? 1u : 0u);
  _exit(rightThreads && ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected ? 0 : 1);
}

TEST_F(OutputFileTest, AWriterThreadOnlyWhereThereIsACpuForIt) {
  for (const bool oneCpu : {true, false}) {
    EXPECT_EXIT(WriteOnCpus(drive, scratch, oneCpu), ::testing::ExitedWithCode(0), "")
        << (oneCpu ? "one CPU" : "every CPU");
  }
}

#if !defined(KORVELT_ADDRESS_SANITIZER)  // the sanitizer's own memory does not fit such a limit
// Runs in a child process: an address-space limit a little above what the process uses leaves
// room for the second buffer but none for a thread's stack, so no writer thread can start.
// Exits with 0 when every byte still reached the file in order.
[[noreturn]] void WriteWithoutAThread(const DosDrive& drive, const TempDrive& scratch) {
  std::string expected;
  expected.reserve(4 * kBuffer);  // the test's own memory, before the limit is measured
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) _exit(2);
  std::fclose(statm);
  const rlim_t room = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 2 * kBuffer + kFirst;
  rlimit limit{room, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
  {
    OutputFile file = drive.OpenForWriting("\\temp\\import01.fbb");
    for (int i = 0; expected.size() < 3 * kBuffer; ++i) {
      const std::string line = "line " + std::to_string(i);
      file.WriteLine(line);
      expected += line + "\r\n";
    }
    file.Close();
  }
  limit.rlim_cur = RLIM_INFINITY;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
  _exit(ReadFile(scratch / "TEMP/IMPORT01.FBB") == expected ? 0 : 1);
}

TEST_F(OutputFileTest, WithoutAWriterThreadTheBuffersAreWrittenHere) {
  EXPECT_EXIT(WriteWithoutAThread(drive, scratch), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace korvelt
