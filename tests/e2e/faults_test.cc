// Faults of the system on real scratch drives: a full disk, files of the wrong kind, a line too
// long, signals while the export is a FIFO. In each case nothing converted before the fault is
// lost, the closing screen names it, and the status says the run did not end normally.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/output_file.h"
#include "support/run_program.h"
#include "support/sanitizers.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::LargeExport;
using testing::ReadFile;
using testing::Rows;
using testing::WriteFile;
namespace fs = std::filesystem;


std::string Converted(const std::string& exportBytes) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", exportBytes);
  const auto result = testing::RunProgram({drive.root(), {}, {}, {}});
  EXPECT_EQ(result.status, 0);
  return ReadFile(drive / "TEMP/IMPORT01.FBB");
}

bool Contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// \TEMP with a FIFO as the export.
bool MakeFifoExport(const testing::TempDrive& drive) {
  fs::create_directories(drive / "TEMP");
  return mkfifo((drive / "TEMP/IMPORT").c_str(), 0600) == 0;
}

// True once the process waits in the open of a FIFO that has no writer; false when it ends
// first, or after 10 s.
bool WaitsForAWriter(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')');  // the state follows the command's name
    if (name == std::string::npos || name + 2 >= line.size() || line[name + 2] == 'Z') return false;
    std::ifstream wchan(proc + "/wchan");
    std::string where;
    wchan >> where;
    if (where == "wait_for_partner") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits until the signal sent to the process is no longer pending: by then the system call it
// was waiting in has returned, interrupted.
void WaitUntilTaken(pid_t pid, int signalNumber) {
  const unsigned long long bit = 1ull << (signalNumber - 1);
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    unsigned long long pending = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
        pending |= std::stoull(line.substr(7), nullptr, 16);
      }
    }
    if ((pending & bit) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes a few bytes into a FIFO and closes it once a reader has taken them (or after 10 s),
// so they are not lost with the pipe when no reader holds it at the moment of the close.
void Feed(const fs::path& fifo, const std::string& bytes) {
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // never waits for a reader
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  int unread = 1;
  for (int tries = 0; tries < 1000 && ioctl(writer, FIONREAD, &unread) == 0 && unread > 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(writer);
}

TEST(FaultsTest, DiskFullKeepsWhatWasWritten) {
  struct Case {
    const char* name;
    std::string exportBytes;
    rlim_t limit;
    int status;
    std::vector<std::string> named;  // rows the closing screen must show
    bool oneCpu = false;             // every buffer written by the conversion itself
  };
  const std::string big = LargeExport(400, 60);     // about 1.5 MiB of records
  const std::string small = LargeExport(10, 10);    // buffered whole until the file is closed
  const std::string tooLong = small + std::string(40000, 'y') + "\r\n";
  // The size limit, as `ulimit -f` sets it, is a full disk wherever it falls: a file that
  // crosses it is not the end of the process.
  const Case cases[] = {
      {"in the middle of the run", big, 1300000, 1, {"Disk full writing \\TEMP\\IMPORT01.FBB"}},
      {"inside the first megabyte", big, 500 * 1024, 1, {"Disk full writing \\TEMP\\IMPORT01.FBB"}},
      {"on one CPU", big, 1300000, 1, {"Disk full writing \\TEMP\\IMPORT01.FBB"}, true},
      {"while the file is closed at the normal end", small, 2000, 1,
       {"Disk full writing \\TEMP\\IMPORT01.FBB"}},
      {"while the file is closed after another failure", tooLong, 2000, 1,
       {"Line too long reading \\TEMP\\IMPORT", "Disk full writing \\TEMP\\IMPORT01.FBB",
        "Disk full in line 0 of module KORVELT  at address 1F6A:0571"}},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
    testing::ProgramOptions options{drive.root(), {}, {}, {}, c.limit};
    options.oneCpu = c.oneCpu;
    const auto result = testing::RunProgram(options);
    if (result.signal != 0) {
      ADD_FAILURE() << c.name << ": ended by signal " << result.signal << "\n" << result.errors;
      continue;
    }
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
    const auto rows = Rows(result.output);
    for (const auto& row : c.named) {
      EXPECT_TRUE(Contains(rows, row)) << c.name << ": " << row << "\n" << result.output;
      // Standard error tells each failure beside its screen text, with the host path.
      if (row.starts_with("Disk full writing")) {
        EXPECT_NE(result.errors.find("korvelt: " + (drive / "TEMP/IMPORT01.FBB").string() +
                                     ": File too large (" + row + ")\n"),
                  std::string::npos)
            << c.name << "\n" << result.errors;
      }
    }
    const std::string written = ReadFile(drive / "TEMP/IMPORT01.FBB");
    EXPECT_EQ(written.size(), c.limit) << c.name;
    const std::string whole = Converted(c.exportBytes.substr(0, c.exportBytes.find('y')));
    EXPECT_EQ(written, whole.substr(0, written.size())) << c.name << ": what was written must stay";
  }
}

TEST(FaultsTest, FilesOfTheWrongKind) {
  struct Case {
    const char* name;
    std::function<void(const testing::TempDrive&)> setUp;
    std::vector<std::string> arguments;
    int status;
    std::string named;
    std::vector<std::string> kept;  // files that must come through byte for byte
  };
  const std::string oneBulletin = Bulletin("One", {"a"});
  const std::string threeBulletins = oneBulletin + Bulletin("Two", {"b"}) + Bulletin("Three", {"c"});
  const auto exportWithOld = [&](const testing::TempDrive& d) {
    WriteFile(d / "TEMP/IMPORT", threeBulletins);
    WriteFile(d / "TEMP/OLD.FBB", "");
  };
  const Case cases[] = {
      {"a directory in the export's place",
       [](const auto& d) { fs::create_directories(d / "TEMP/IMPORT"); WriteFile(d / "TEMP/OLD.FBB", ""); },
       {}, 1, "Path/File access error opening \\TEMP\\IMPORT", {}},
      {"\\temp is a file", [](const auto& d) { WriteFile(d / "TEMP", "not a directory"); }, {}, 1,
       "Path not found opening \\TEMP\\IMPORT", {"TEMP"}},
      {"the import file's name taken by a directory",
       [&](const auto& d) { WriteFile(d / "TEMP/IMPORT", oneBulletin); fs::create_directories(d / "TEMP/IMPORT01.FBB"); },
       {}, 1, "Path/File access error opening \\TEMP\\IMPORT01.FBB", {"TEMP/IMPORT"}},
      {"a symbolic link at a batch file's name",
       [&](const auto& d) {
         WriteFile(d / "TEMP/IMPORT", oneBulletin);
         WriteFile(d / "victim", "precious");
         fs::create_symlink(d / "victim", d / "TEMP/import01.fbb");
         WriteFile(d / "TEMP/OLD.FBB", "");
       },
       {"/B 1"}, 1, "Path/File access error opening \\TEMP\\IMPORT01.FBB", {"victim", "TEMP/IMPORT"}},
      {"a hard link at the import file's name",
       [&](const auto& d) {
         exportWithOld(d);
         WriteFile(d / "victim", "precious");
         fs::create_hard_link(d / "victim", d / "TEMP/import01.fbb");
       },
       {}, 1, "Path/File access error opening \\TEMP\\IMPORT01.FBB", {"victim", "TEMP/IMPORT"}},
      {"the export a symbolic link to the import file",
       [&](const auto& d) {
         exportWithOld(d);
         fs::rename(d / "TEMP/IMPORT", d / "TEMP/IMPORT01.FBB");
         fs::create_symlink("IMPORT01.FBB", d / "TEMP/import");
       },
       {}, 1, "Path/File access error opening \\TEMP\\IMPORT01.FBB", {"TEMP/IMPORT01.FBB"}},
      {"the export a hard link to the import file",
       [&](const auto& d) {
         exportWithOld(d);
         fs::create_hard_link(d / "TEMP/IMPORT", d / "TEMP/IMPORT01.FBB");
       },
       {}, 1, "Path/File access error opening \\TEMP\\IMPORT01.FBB", {"TEMP/IMPORT01.FBB"}},
      {"the export a link to the second batch file",
       [&](const auto& d) {
         exportWithOld(d);
         fs::rename(d / "TEMP/IMPORT", d / "TEMP/IMPORT02.FBB");
         fs::create_symlink("IMPORT02.FBB", d / "TEMP/IMPORT");
       },
       {"/B 1"}, 1, "Path/File access error opening \\TEMP\\IMPORT02.FBB", {"TEMP/IMPORT02.FBB"}},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    c.setUp(drive);
    std::vector<std::string> before;
    for (const auto& file : c.kept) before.push_back(ReadFile(drive / file));
    const auto result = testing::RunProgram({drive.root(), {}, c.arguments, {}});
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
    EXPECT_TRUE(Contains(Rows(result.output), c.named)) << c.name << "\n" << result.output;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(ReadFile(drive / c.kept[i]), before[i]) << c.name << ": " << c.kept[i];
    }
  }
}

TEST(FaultsTest, AStandardStreamThatIsAFileOfTheRunIsLeftAsItIs) {
  // `korvelt >> \TEMP\IMPORT01.FBB` and the like: the file is refused as a link would be, and
  // nothing at all is written to it, the closing screen included.
  const std::string sent = Bulletin("One", {"a"}) + Bulletin("Two", {"b"});
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* output;  // the file standard output goes to, below the drive; or nothing
    const char* errors;  // the same for standard error
    const char* refused;
    std::vector<std::string> converted;  // import files made
  } cases[] = {
      {"output to the import file", {"/CALL PA3GVR"}, "TEMP/IMPORT01.FBB", nullptr,
       "\\TEMP\\IMPORT01.FBB", {}},
      {"output to a later batch file", {"/B 1 /CALL PA3GVR"}, "TEMP/import02.fbb", nullptr,
       "\\TEMP\\IMPORT02.FBB", {"IMPORT01.FBB"}},
      {"output to the export", {"/CALL PA3GVR"}, "TEMP/IMPORT", nullptr, "\\TEMP\\IMPORT", {}},
      {"errors to the import file", {"/CALL PA3GVR"}, nullptr, "TEMP/IMPORT01.FBB",
       "\\TEMP\\IMPORT01.FBB", {}},
  };
  testing::TempDrive reference;
  WriteFile(reference / "TEMP/IMPORT", sent);
  ASSERT_EQ(testing::RunProgram({reference.root(), {}, {"/B 1 /CALL PA3GVR"}, {}}).status, 0);
  for (const auto& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", sent);
    const std::string stream = c.output != nullptr ? c.output : c.errors;
    if (stream != "TEMP/IMPORT") WriteFile(drive / stream, "earlier run\r\n");
    const std::string before = ReadFile(drive / stream);
    testing::ProgramOptions options{drive.root(), {}, c.arguments, {}};
    if (c.output != nullptr) options.outputFile = drive / c.output;
    if (c.errors != nullptr) options.errorsFile = drive / c.errors;
    const auto result = testing::RunProgram(options);
    EXPECT_EQ(result.status, 1) << c.name << "\n" << result.output << result.errors;
    EXPECT_EQ(ReadFile(drive / stream), before) << c.name;
    const std::string failure = std::string("(Path/File access error opening ") + c.refused + ")";
    if (c.output != nullptr) {
      EXPECT_NE(result.errors.find(failure), std::string::npos) << c.name << "\n" << result.errors;
    } else {
      EXPECT_TRUE(Contains(Rows(result.output), failure.substr(1, failure.size() - 2)))
          << c.name << "\n" << result.output;
    }
    for (const auto& file : c.converted) {
      EXPECT_EQ(ReadFile(drive / "TEMP" / file), ReadFile(reference / "TEMP" / file)) << c.name;
    }
  }
}

TEST(FaultsTest, LineTooLongInABody) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}) + Bulletin("Two", {"b", std::string(32768, 'z'), "c"}));
  const auto result = testing::RunProgram({drive.root(), {}, {}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Contains(Rows(result.output), "Line too long reading \\TEMP\\IMPORT")) << result.output;
  EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"),
            "SB dignet  @ NLD < NOCALL\r\nOne\r\na\r\n/EX\r\nSB dignet  @ NLD < NOCALL\r\nTwo\r\nb\r\n");
}

TEST(FaultsTest, SignalWhileWaitingOnAFifo) {
  // A few lines, and megabytes of them, so that buffers of the import file are being written
  // beside the conversion when the signal comes.
  const std::string small = Bulletin("One", {"a"}) + Bulletin("Two", {"b"});
  const std::string large = LargeExport(2500, 20);
  for (const std::string* sent : {&small, &large}) {
    // All of it converted, but for the last record's "/EX": that record is still open.
    std::string expected = Converted(*sent);
    ASSERT_TRUE(expected.ends_with("/EX\r\n"));
    expected.resize(expected.size() - 5);
    for (const int signalNumber : {SIGINT, SIGTERM}) {
      testing::TempDrive drive;
      fs::create_directories(drive / "TEMP");
      ASSERT_EQ(mkfifo((drive / "TEMP/IMPORT").c_str(), 0600), 0);
      testing::ProgramProcess process({drive.root(), {}, {}, {}});
      const int writer = open((drive / "TEMP/IMPORT").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(writer, 0);
      for (std::size_t at = 0; at < sent->size();) {
        const ssize_t written = write(writer, sent->data() + at, sent->size() - at);
        ASSERT_GT(written, 0);
        at += static_cast<std::size_t>(written);
      }
      // The program converts what came and then waits for more.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      process.Signal(signalNumber);
      const auto result = process.Wait();
      close(writer);
      EXPECT_EQ(result.signal, signalNumber);
      EXPECT_TRUE(ReadFile(drive / "TEMP/IMPORT01.FBB") == expected)
          << sent->size() << " bytes sent, signal " << signalNumber;
    }
  }
}

/// A file system of the given type mounted at a directory for as long as it lives; mounted()
/// tells whether the system allowed it.
class ScratchMount {
 public:
  ScratchMount(const fs::path& at, const char* type, const std::string& options) : at_(at) {
    fs::create_directories(at);
    mounted_ = mount(type, at.c_str(), type, 0, options.c_str()) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~ScratchMount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_;
};

/// A tmpfs of the given size.
struct SmallMount : ScratchMount {
  SmallMount(const fs::path& at, const std::string& size) : ScratchMount(at, "tmpfs", "size=" + size) {}
};

TEST(FaultsTest, FreeSpaceIsWhereTheImportFilesAre) {
  testing::TempDrive drive;
  const SmallMount temp(drive / "TEMP", "4m");
  if (!temp.mounted()) GTEST_SKIP() << "no tmpfs to be mounted here: " << temp.why();
  WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}));
  const auto result = testing::RunProgram({drive.root(), {}, {}, {}});
  EXPECT_EQ(result.status, 0);
  struct statvfs space;
  ASSERT_EQ(statvfs((drive / "TEMP").c_str(), &space), 0);
  const std::string freeLine = " " + std::to_string(space.f_bavail * space.f_frsize) + " Bytes free";
  EXPECT_TRUE(Contains(Rows(result.output), freeLine)) << freeLine << "\n" << result.output;
}

TEST(FaultsTest, NoRoomForANewImportFileNamesTheFileAsItWouldBeMade) {
  testing::TempDrive drive;
  // Two inodes: the mount's own directory and the link to the export; no file can be made.
  const SmallMount temp(drive / "TEMP", "1m,nr_inodes=2");
  if (!temp.mounted()) GTEST_SKIP() << "no tmpfs to be mounted here: " << temp.why();
  WriteFile(drive / "export", Bulletin("One", {"a"}));
  fs::create_symlink(drive / "export", drive / "TEMP/IMPORT");
  const auto result = testing::RunProgram({drive.root(), {}, {}, {}});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_TRUE(Contains(Rows(result.output), "Disk full opening \\TEMP\\IMPORT01.FBB"))
      << result.output;
  EXPECT_NE(
      result.errors.find("korvelt: " + (drive / "TEMP/IMPORT01.FBB").string() +
                         ": No space left on device (Disk full opening \\TEMP\\IMPORT01.FBB)\n"),
      std::string::npos)
      << result.errors;
}

TEST(FaultsTest, SignalAfterAFailedBackgroundWriteSplicesNothing) {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2) {
    GTEST_SKIP() << "one CPU: the import file is written by the conversion, failures at once";
  }
  // Past its first megabyte a file's buffers go to the writer thread: the first of them meets
  // the full disk there, and the second is not filled before the export ends, so no later
  // hand-over tells of the failure before the signal.
  constexpr std::size_t kMiddle = kWriterPolicy.middleBuffer;
  const std::string sent = LargeExport(373, 60);
  const std::string whole = Converted(sent);
  ASSERT_GT(whole.size(), OutputFile::kBufferSize + kMiddle + 64 * 1024);
  ASSERT_LT(whole.size(), OutputFile::kBufferSize + 2 * kMiddle - 64 * 1024);
  testing::TempDrive drive;
  const SmallMount temp(drive / "TEMP", "4m");
  if (!temp.mounted()) GTEST_SKIP() << "no tmpfs to be mounted here: " << temp.why();
  constexpr std::size_t kRoom = OutputFile::kBufferSize + kMiddle / 2;
  WriteFile(drive / "TEMP/FILLER", std::string((4u << 20) - kRoom, 'f'));
  ASSERT_EQ(mkfifo((drive / "TEMP/IMPORT").c_str(), 0600), 0);
  testing::ProgramProcess process({drive.root(), {}, {}, {}});
  const int writer = open((drive / "TEMP/IMPORT").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  for (std::size_t at = 0; at < sent.size();) {
    const ssize_t written = write(writer, sent.data() + at, sent.size() - at);
    ASSERT_GT(written, 0);
    at += static_cast<std::size_t>(written);
  }
  // Converted and waiting for more; then the disk has room again when the signal comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::remove(drive / "TEMP/FILLER");
  process.Signal(SIGINT);
  const auto result = process.Wait();
  close(writer);
  EXPECT_EQ(result.signal, SIGINT);
  const std::string written = ReadFile(drive / "TEMP/IMPORT01.FBB");
  EXPECT_GT(written.size(), OutputFile::kBufferSize);
  EXPECT_LE(written.size(), kRoom);
  EXPECT_TRUE(written == whole.substr(0, written.size()))
      << written.size() << " bytes written: not a prefix of the conversion";
  EXPECT_NE(result.errors.find("(Disk full writing \\TEMP\\IMPORT01.FBB)"), std::string::npos)
      << result.errors;
}

TEST(FaultsTest, SignalBeforeTheFifoHasAWriter) {
  // A resize only prolongs the wait; a signal that ends the run ends it before anything else
  // is opened, so the import file of an earlier run is left whole.
  const std::string sent = Bulletin("One", {"a"}) + Bulletin("Two", {"b"});
  const std::string converted = Converted(sent);
  for (const int signalNumber : {SIGWINCH, SIGINT, SIGTERM, SIGHUP}) {
    testing::TempDrive drive;
    ASSERT_TRUE(MakeFifoExport(drive));
    WriteFile(drive / "TEMP/IMPORT01.FBB", "earlier run");
    testing::ProgramProcess process({drive.root(), {}, {}, {}});
    ASSERT_TRUE(WaitsForAWriter(process.pid()));
    process.Signal(signalNumber);
    if (signalNumber == SIGWINCH) {
      WaitUntilTaken(process.pid(), signalNumber);
      Feed(drive / "TEMP/IMPORT", sent);
    }
    const auto result = process.Wait();
    if (signalNumber == SIGWINCH) {
      EXPECT_EQ(result.status, 0) << result.output;
      EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), converted);
    } else {
      EXPECT_EQ(result.signal, signalNumber) << result.output;
      EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), "earlier run") << signalNumber;
    }
  }
}

#if !defined(KORVELT_ADDRESS_SANITIZER)  // the sanitizers' own memory does not fit such limits
TEST(FaultsTest, OutOfMemoryAnywhereIsNamedAndLosesNothing) {
  // Over 1 MiB of records, so that the import file needs its second buffer and its thread.
  const std::string sent = LargeExport(400, 60);
  const std::string whole = Converted(sent);
  ASSERT_GT(whole.size(), OutputFile::kBufferSize);
  // The least address space, to 64 KiB, in which the program can tell of a failure at all
  // (below it not even an exception can be made): found by halving, with a drive that has no
  // \TEMP, which ends in the fatal report.
  const rlim_t step = 64 * 1024;
  rlim_t low = 1, high = 1024;  // in steps: 64 KiB to 64 MiB
  testing::TempDrive empty;
  testing::ProgramOptions onEmpty{empty.root(), {}, {}, {}};
  while (low < high) {
    const rlim_t middle = (low + high) / 2;
    onEmpty.addressSpaceLimit = middle * step;
    const auto result = testing::RunProgram(onEmpty);
    if (result.status == 2) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // From there up to where memory is plenty: wherever memory runs out, the run either
  // converts everything or names the shortage, and keeps what it converted.
  for (rlim_t limit = low * step; limit < low * step + (12u << 20); limit += 2 * step) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", sent);
    testing::ProgramOptions options{drive.root(), {}, {}, {}};
    options.addressSpaceLimit = limit;
    const auto result = testing::RunProgram(options);
    const std::string limitText = std::to_string(limit / 1024) + " KiB";
    ASSERT_EQ(result.signal, 0) << "ended by a signal in " << limitText << "\n" << result.errors;
    const bool written = fs::exists(drive / "TEMP/IMPORT01.FBB");
    const std::string converted = written ? ReadFile(drive / "TEMP/IMPORT01.FBB") : "";
    if (result.status == 0) {
      EXPECT_TRUE(converted == whole) << limitText;
    } else {
      EXPECT_NE(result.output.find("Out of memory"), std::string::npos)
          << limitText << ", status " << result.status << "\n" << result.output;
      EXPECT_TRUE(converted == whole.substr(0, converted.size())) << limitText;
    }
  }
}
#endif

TEST(FaultsTest, ASecondRunOnTheSameDriveEndsAtOnce) {
  const std::string sent = Bulletin("One", {"a"}) + Bulletin("Two", {"b"});
  const std::string converted = Converted(sent);
  testing::TempDrive drive;
  ASSERT_TRUE(MakeFifoExport(drive));
  WriteFile(drive / "TEMP/IMPORT01.FBB", "earlier run");
  testing::ProgramProcess first({drive.root(), {}, {}, {}});
  ASSERT_TRUE(WaitsForAWriter(first.pid()));

  testing::ProgramProcess second({drive.root(), {}, {"/B 5"}, {}});
  // Unlocked, it would wait for the writer too, and then take its share of the export.
  const bool secondWaits = WaitsForAWriter(second.pid());
  EXPECT_FALSE(secondWaits) << "the second run went past the lock";
  if (secondWaits) second.Signal(SIGKILL);
  const auto refused = second.Wait();
  if (!secondWaits) {
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(Contains(Rows(refused.output), "In use by another run locking \\TEMP")) << refused.output;
  }
  EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), "earlier run");

  Feed(drive / "TEMP/IMPORT", sent);
  const auto result = first.Wait();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), converted);
  EXPECT_EQ(testing::List(drive / "TEMP"), (std::vector<std::string>{"IMPORT", "IMPORT01.FBB"}));
}

/// The layers of an overlay below a scratch directory, made, and the options that name them.
std::string OverlayLayers(const fs::path& at) {
  for (const char* name : {"lower", "upper", "work"}) fs::create_directories(at / name);
  return "lowerdir=" + (at / "lower").string() + ",upperdir=" + (at / "upper").string() +
         ",workdir=" + (at / "work").string();
}

/// An overlay of lower and upper, below a scratch directory, mounted at merged there.
struct OverlayMount : ScratchMount {
  explicit OverlayMount(const fs::path& at) : ScratchMount(at / "merged", "overlay", OverlayLayers(at)) {}
};

TEST(FaultsTest, TheLockHoldsBetweenAnOverlayAndItsUpperDirectory) {
  // One run through the overlay, one through its upper directory, which are two inodes with
  // locks of their own; \TEMP already in the upper directory, or still in the lower one only.
  const std::string sent = Bulletin("One", {"a"}) + Bulletin("Two", {"b"});
  const std::string converted = Converted(sent);
  const struct {
    const char* name;
    const char* first;   // the drive of the run that waits for the export
    const char* second;  // the drive of the run that must be refused
    const char* temp;    // where \TEMP and the export are made
  } cases[] = {
      {"overlay first", "merged", "upper", "upper"},
      {"upper directory first", "upper", "merged", "upper"},
      {"\\TEMP in the lower layer only", "merged", "upper", "lower"},
  };
  for (const auto& c : cases) {
    testing::TempDrive scratch;
    const OverlayMount overlay(scratch.root());
    if (!overlay.mounted()) GTEST_SKIP() << "no overlay to be mounted here: " << overlay.why();
    fs::create_directories(scratch / c.temp / "TEMP");
    ASSERT_EQ(mkfifo((scratch / c.temp / "TEMP/IMPORT").c_str(), 0600), 0);
    testing::ProgramProcess first({scratch / c.first, {}, {}, {}});
    ASSERT_TRUE(WaitsForAWriter(first.pid())) << c.name;
    testing::ProgramProcess second({scratch / c.second, {}, {"/B 5 /CALL PA3GVR"}, {}});
    const bool secondWaits = WaitsForAWriter(second.pid());
    EXPECT_FALSE(secondWaits) << c.name << ": the second run went past the lock";
    if (secondWaits) second.Signal(SIGKILL);
    const auto refused = second.Wait();
    if (!secondWaits) {
      EXPECT_EQ(refused.status, 1) << c.name << "\n" << refused.output;
      EXPECT_TRUE(Contains(Rows(refused.output), "In use by another run locking \\TEMP"))
          << c.name << "\n" << refused.output;
    }
    // Through the first run's own path: a FIFO seen through the overlay is a pipe of its own.
    Feed(scratch / c.first / "TEMP/IMPORT", sent);
    const auto result = first.Wait();
    EXPECT_EQ(result.status, 0) << c.name << "\n" << result.errors;
    EXPECT_EQ(result.errors, testing::kNoCallWarning) << c.name;
    EXPECT_EQ(ReadFile(scratch / c.first / "TEMP/IMPORT01.FBB"), converted) << c.name;
  }
}

TEST(FaultsTest, AnUpperDirectoryThatCannotBeLockedIsToldOf) {
  // A user who may write in \TEMP but does not own it, which lies in the lower layer only:
  // the run cannot have it copied up before its first file is written, so it cannot lock the
  // upper directory; it says so, and converts.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount and to run the program as another user";
  testing::TempDrive scratch;
  const OverlayMount overlay(scratch.root());
  if (!overlay.mounted()) GTEST_SKIP() << "no overlay to be mounted here: " << overlay.why();
  const std::string sent = Bulletin("One", {"a"});
  WriteFile(scratch / "lower/TEMP/IMPORT", sent);
  fs::permissions(scratch.root(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  fs::permissions(scratch / "lower/TEMP", fs::perms::all);
  testing::ProgramOptions options{scratch / "merged", {}, {}, {}};
  options.user = 65534;  // nobody
  const auto result = testing::RunProgram(options);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors,
            testing::kNoCallWarning +
                "korvelt: warning: \\TEMP is on an overlay mount, and it lies in a lower layer, "
                "and cannot be copied up to " + (scratch / "upper/TEMP").string() +
                ": Operation not permitted; a run through that directory is not kept out\n");
  EXPECT_EQ(ReadFile(scratch / "merged/TEMP/IMPORT01.FBB"), Converted(sent));
}

TEST(FaultsTest, TheDriveStaysWhereItWasWhenItsPathGoesAway) {
  // A relative drive, and the working directory it is taken from removed while the run waits
  // for the rest of the export.
  const std::string first = Bulletin("One", {"a"});
  const std::string rest = Bulletin("Two", {"b"}) + Bulletin("Three", {"c"});
  testing::TempDrive reference;
  WriteFile(reference / "TEMP/IMPORT", first + rest);
  ASSERT_EQ(testing::RunProgram({reference.root(), {}, {"/B 1"}, {}}).status, 0);

  testing::TempDrive drive;
  fs::create_directories(drive / "BBS/IN");
  ASSERT_TRUE(MakeFifoExport(drive));
  testing::ProgramProcess process({"../..", drive / "BBS/IN", {"/B 1"}, {}});
  ASSERT_TRUE(WaitsForAWriter(process.pid()));
  const int writer = open((drive / "TEMP/IMPORT").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // The first bulletin and the marker that ends it; the run cannot go on to the second file
  // before it has more.
  const std::string firstPart = first + rest.substr(0, rest.find("\r\n") + 2);
  ASSERT_EQ(write(writer, firstPart.data(), firstPart.size()), static_cast<ssize_t>(firstPart.size()));
  fs::remove(drive / "BBS/IN");
  fs::remove(drive / "BBS");
  const std::string secondPart = rest.substr(firstPart.size() - first.size());
  ASSERT_EQ(write(writer, secondPart.data(), secondPart.size()), static_cast<ssize_t>(secondPart.size()));
  close(writer);
  const auto result = process.Wait();
  EXPECT_EQ(result.status, 0) << result.output;
  for (const char* name : {"TEMP/IMPORT01.FBB", "TEMP/IMPORT02.FBB", "TEMP/IMPORT03.FBB"}) {
    ASSERT_TRUE(fs::exists(drive / name)) << name << "\n" << result.output;
    EXPECT_EQ(ReadFile(drive / name), ReadFile(reference / name)) << name;
  }
}

}  // namespace
}  // namespace korvelt
