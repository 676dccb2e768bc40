/*
 * Runs the drive against real host trees in temporary directories and checks how DOS paths lead to
 * host files. A test usually builds a tree, makes one or more calls, then compares the failure
 * text or the listings and file bytes left behind, so an unwanted side effect shows as well as a
 * wrong result. Failures are compared as whole sentences through FailureOf, which makes their
 * wording and the upper-cased path part of what is tested. The working-directory tests change
 * state of the whole process, the current directory and KORVELT_DRIVE, and depend on their fixture
 * to put both back.
 */
#include "platform/dos_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_failure.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using korvelt::testing::List;
using korvelt::testing::ReadFile;
using korvelt::testing::TempDrive;
using korvelt::testing::WriteFile;
namespace fs = std::filesystem;

// The closing-screen line of the failure the call throws, or "no failure".
std::string FailureOf(const std::function<void()>& call) {
  // Only DosFailure is turned into text; another exception passes through and GoogleTest reports
  // it against the running test.
  try {
    call();
  } catch (const DosFailure& failure) {
    return failure.Describe();
  }
  return "no failure";
}

// Reads until a count of zero marks the end. An 11-byte file comes as 3, 3, 3 and 2 bytes when
// each read is filled, then 0.
std::string ReadAll(InputFile& file) {
  std::string content;
  char block[3];  // small, so a file takes several reads
  while (const std::size_t count = file.Read(block, sizeof block)) content.append(block, count);
  return content;
}

class DosDriveTest : public ::testing::Test {
 protected:
  TempDrive scratch;
  // Must stay below scratch: members are initialized in order of declaration, and this one needs
  // the root scratch provides.
  DosDrive drive{scratch.root()};
};

TEST_F(DosDriveTest, WritingReusesAnEntryWhateverItsCaseAndCreatesUpperCase) {
  const struct {
    std::string directory;
    std::vector<std::string> existing;
    std::string written;  // the host name that must receive the data
  } cases[] = {
      {"Temp", {"import01.fbb"}, "import01.fbb"},
      {"temp", {}, "IMPORT01.FBB"},
      {"TEMP", {"Import01.fbb", "IMPORT01.FBB"}, "IMPORT01.FBB"},  // the exact name first
      {"TeMp", {"import01.FBB", "iMPORT01.fbb"}, "iMPORT01.fbb"},  // else the first in byte order
  };
  for (const auto& c : cases) {
    // A fresh tree for each row, since the rows differ mainly in letter case and would find each
    // other's entries.
    TempDrive other;
    fs::create_directories(other / c.directory);
    for (const auto& name : c.existing) WriteFile(other / c.directory / name, "OLD CONTENT");

    // The DosDrive is a temporary that is gone after this statement, so the OutputFile has to work
    // without it.
    OutputFile file = DosDrive(other.root()).OpenForWriting("\\temp\\import01.fbb");
    file.WriteLine("NEW");
    file.Close();

    // The written name is added only when it was not there before. Row one therefore expects
    // import01.fbb alone, and row two one new IMPORT01.FBB; a second entry made by mistake fails
    // the listing check.
    std::vector<std::string> expected = c.existing;
    if (std::find(expected.begin(), expected.end(), c.written) == expected.end())
      expected.push_back(c.written);
    std::sort(expected.begin(), expected.end());
    // The directory keeps its host spelling, and no upper-case twin may appear beside it.
    EXPECT_EQ(List(other.root()), std::vector<std::string>{c.directory}) << c.written;
    EXPECT_EQ(List(other / c.directory), expected) << c.written;
    for (const auto& name : expected) {
      // The new content is 5 bytes and the old 11, so an entry reused without being emptied would
      // still show the old tail.
      const char* content = name == c.written ? "NEW\r\n" : "OLD CONTENT";
      EXPECT_EQ(ReadFile(other / c.directory / name), content) << name;
    }
  }
}

// The length rule covers directories too: TEMPORARY has nine characters and is a bad name, while
// NODIR would fit and is merely missing.
TEST_F(DosDriveTest, BadNamesFailBeforeAnythingIsMade) {
  fs::create_directories(scratch / "TEMP");
  const struct {
    std::string dosPath;
    std::string failure;
  } cases[] = {
      {"\\temp\\import100.fbb", "Bad file name opening \\TEMP\\IMPORT100.FBB"},
      {"\\temp\\import01.fbbx", "Bad file name opening \\TEMP\\IMPORT01.FBBX"},
      {"\\temp\\import*.fbb", "Bad file name opening \\TEMP\\IMPORT*.FBB"},
      {"\\temp\\a.b.fbb", "Bad file name opening \\TEMP\\A.B.FBB"},
      {"\\temp\\.fbb", "Bad file name opening \\TEMP\\.FBB"},
      {"\\temp\\", "Bad file name opening \\TEMP\\"},
      {"\\temp\\..", "Bad file name opening \\TEMP\\.."},
      {"\\temp\\a/b", "Bad file name opening \\TEMP\\A/B"},
      {"\\temporary\\import01.fbb", "Bad file name opening \\TEMPORARY\\IMPORT01.FBB"},
      // The walk stops at the missing directory before it looks at the name.
      {"\\nodir\\import100.fbb", "Path not found opening \\NODIR\\IMPORT100.FBB"},
  };
  // Reading and writing must refuse a path with the same words, so one expected text serves both.
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { drive.OpenForWriting(c.dosPath); }), c.failure);
    EXPECT_EQ(FailureOf([&] { drive.OpenForReading(c.dosPath); }), c.failure);
  }
  // Opening for writing can create a file, so a name refused too late would leave an entry in one
  // of these listings.
  EXPECT_EQ(List(scratch.root()), std::vector<std::string>{"TEMP"});
  EXPECT_TRUE(List(scratch / "TEMP").empty());
}

// When reading, the position of the fault decides: a missing last component is a missing file,
// anything wrong before it a missing path.
TEST_F(DosDriveTest, AMissingDirectoryIsPathNotFoundAndAMissingFileFileNotFound) {
  fs::create_directories(scratch / "temp");
  WriteFile(scratch / "temp/import", "data");
  const struct {
    std::string dosPath;
    std::string failure;
  } cases[] = {
      {"\\temp\\absent", "File not found opening \\TEMP\\ABSENT"},
      {"\\nodir\\import", "Path not found opening \\NODIR\\IMPORT"},
      {"\\temp\\nodir\\import", "Path not found opening \\TEMP\\NODIR\\IMPORT"},
      {"\\temp\\import\\x", "Path not found opening \\TEMP\\IMPORT\\X"},  // a file, no directory
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { drive.OpenForReading(c.dosPath); }), c.failure);
  }
  // Writing may create the file, but not the directory that should hold it.
  EXPECT_EQ(FailureOf([&] { drive.OpenForWriting("\\nodir\\import01.fbb"); }),
            "Path not found opening \\NODIR\\IMPORT01.FBB");
  // With the root itself missing, the failure still names the DOS path asked for, not the host's.
  EXPECT_EQ(FailureOf([] { DosDrive("/nonexistent-korvelt-root").OpenForReading("\\a"); }),
            "Path not found opening \\A");
}

// Each row puts something unsuitable where the output should go, and the refusal must leave both
// it and the file behind it unchanged. The hard link is a regular file by its type, so a check of
// the type alone would let it through and overwrite target.
TEST_F(DosDriveTest, OnlyARegularFileIsOpenedForWriting) {
  fs::create_directories(scratch / "TEMP");
  WriteFile(scratch / "target", "KEEP");
  const struct {
    const char* what;
    std::string hostName;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"link", "IMPORT01.FBB", [](const std::string& p) { ::symlink("../target", p.c_str()); }},
      {"link in other case", "import01.fbb",
       [](const std::string& p) { ::symlink("../target", p.c_str()); }},
      {"dangling link", "IMPORT01.FBB",
       [](const std::string& p) { ::symlink("../made-by-link", p.c_str()); }},
      {"directory", "IMPORT01.FBB", [](const std::string& p) { ::mkdir(p.c_str(), 0777); }},
      {"fifo", "IMPORT01.FBB", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }},
      {"hard link", "IMPORT01.FBB",
       [&](const std::string& p) { ::link((scratch / "target").c_str(), p.c_str()); }},
  };
  // The rows share one TEMP. The remove at the end of each round takes files and the empty
  // directory alike, so the next row finds the name free.
  for (const auto& c : cases) {
    const std::string hostPath = scratch / ("TEMP/" + c.hostName);
    c.make(hostPath);
    struct stat before;
    // lstat looks at the link itself; stat would follow it and fail on the dangling one.
    ASSERT_EQ(::lstat(hostPath.c_str(), &before), 0) << c.what;

    alarm(10);  // a FIFO opened for writing would wait for a reader for ever
    EXPECT_EQ(FailureOf([&] { drive.OpenForWriting("\\temp\\import01.fbb"); }),
              "Path/File access error opening \\TEMP\\IMPORT01.FBB")
        << c.what;
    // Left running, the alarm would end the whole test process during some later test.
    alarm(0);

    struct stat after;
    ASSERT_EQ(::lstat(hostPath.c_str(), &after), 0) << c.what;
    // S_IFMT keeps only the type bits, so a link or FIFO replaced by a plain file shows here.
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << c.what;
    EXPECT_EQ(List(scratch / "TEMP"), std::vector<std::string>{c.hostName}) << c.what;
    EXPECT_EQ(ReadFile(scratch / "target"), "KEEP") << c.what;
    // A dangling link that was followed would have created made-by-link in this directory.
    EXPECT_EQ(List(scratch.root()), (std::vector<std::string>{"TEMP", "target"})) << c.what;
    ::remove(hostPath.c_str());
  }
}

TEST_F(DosDriveTest, ReadingFollowsALinkButRefusesADirectory) {
  fs::create_directories(scratch / "temp");
  WriteFile(scratch / "export", "line one\r\nline two");
  // The link's target is relative to temp, where the link stands, so it leads to export in the
  // drive's root.
  ASSERT_EQ(::symlink("../export", (scratch / "temp/import").c_str()), 0);
  InputFile file = drive.OpenForReading("\\TEMP\\IMPORT");
  // The file goes by the DOS name asked for, not by the name the link leads to.
  EXPECT_EQ(file.dosPath(), "\\TEMP\\IMPORT");
  EXPECT_EQ(ReadAll(file), "line one\r\nline two");

  fs::create_directories(scratch / "temp/dir");
  EXPECT_EQ(FailureOf([&] { drive.OpenForReading("\\temp\\dir"); }),
            "Path/File access error opening \\TEMP\\DIR");
}

// The names cover both reasons for leaving an entry out, a name DOS could not hold and another
// extension, along with pairs that need care: dup.fbb and DUP.FBB are one DOS name and give one
// entry.
TEST_F(DosDriveTest, SearchGivesVisibleDosEntriesInNameOrder) {
  fs::create_directories(scratch / "temp");
  for (const char* name : {"import02.fbb", "IMPORT01.FBB", "Import03.Fbb", "a.fbb", "a-.fbb",
                           "dup.fbb", "DUP.FBB", ".hidden.fbb", "toolongname.fbb", "a.b.fbb",
                           "my file.fbb", "other.txt", "fbb", "import04.fbbx"}) {
    WriteFile(scratch / "temp" / name, "x");
  }
  fs::create_directories(scratch / "temp/old.fbb");
  // Neither this link nor the FIFO is expected in the result although their names match, while the
  // directory old.fbb is, marked true.
  ASSERT_EQ(::symlink("IMPORT01.FBB", (scratch / "temp/link.fbb").c_str()), 0);
  ASSERT_EQ(::mkfifo((scratch / "temp/pipe.fbb").c_str(), 0666), 0);

  // A- stands before A because whole names are compared: in A-.FBB and A.FBB the hyphen (0x2D)
  // sorts before the period (0x2E). Ordering by the part before the period would put A first.
  const std::vector<DosDirEntry> expected = {
      {"A-", "FBB", false},       {"A", "FBB", false},        {"DUP", "FBB", false},
      {"IMPORT01", "FBB", false}, {"IMPORT02", "FBB", false}, {"IMPORT03", "FBB", false},
      {"OLD", "FBB", true},
  };
  EXPECT_EQ(drive.Search("\\temp", "fbb"), expected);
  EXPECT_EQ(drive.Search("\\TEMP", "FBB"), expected);
  // An empty extension asks for names that have none, not for all names; here only the file called
  // fbb fits.
  EXPECT_EQ(drive.Search("\\temp", ""), (std::vector<DosDirEntry>{{"FBB", "", false}}));
}

// Unlike the opens, a search does not tell a missing directory from one without a match. The dot
// file has the right ending but still does not count.
TEST_F(DosDriveTest, SearchWithoutMatchIsFileNotFound) {
  fs::create_directories(scratch / "TEMP");
  WriteFile(scratch / "TEMP/IMPORT", "x");
  WriteFile(scratch / "TEMP/.IMPORT01.FBB", "x");
  EXPECT_EQ(FailureOf([&] { drive.Search("\\temp", "fbb"); }),
            "File not found searching \\TEMP\\*.FBB");
  EXPECT_EQ(FailureOf([&] { drive.Search("\\nodir", "fbb"); }),
            "File not found searching \\NODIR\\*.FBB");
}

// TearDown runs before the fixture's members are destroyed, so the process has left the scratch
// tree by the time scratch goes.
class WorkingDirectoryTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    // Given a null buffer, getcwd allocates one of the needed size, which the caller must free.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    saved_ = cwd;
    std::free(cwd);
    // Copied at once, because a later setenv may invalidate the pointer. An empty optional means
    // the variable was unset, which TearDown restores differently from an empty value.
    const char* drive = std::getenv("KORVELT_DRIVE");
    if (drive != nullptr) savedDrive_ = drive;
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(saved_.c_str()), 0);
    if (savedDrive_) {
      ::setenv("KORVELT_DRIVE", savedDrive_->c_str(), 1);
    } else {
      ::unsetenv("KORVELT_DRIVE");
    }
  }
  // The scratch directory as the kernel names it, links resolved.
  std::string RealScratch() {
    // realpath allocates the result. On failure the path is empty, and freeing null does nothing.
    char* real = ::realpath(scratch.root().c_str(), nullptr);
    std::string path = real != nullptr ? real : "";
    std::free(real);
    return path;
  }

 private:
  std::string saved_;
  std::optional<std::string> savedDrive_;
};

TEST_F(WorkingDirectoryTest, CurrentDirectoryIsTheWorkingDirectoryBelowTheRoot) {
  for (const char* directory : {"bbs", "bbs/in", "bbsx"}) fs::create_directories(scratch / directory);
  ASSERT_EQ(::symlink("bbs", (scratch / "link").c_str()), 0);
  // Serves the row whose root is "/", where the whole host path becomes the DOS directory: /tmp/x
  // would give C:\TMP\X.
  std::string hostBelowRoot = RealScratch();
  std::replace(hostBelowRoot.begin(), hostBelowRoot.end(), '/', '\\');
  std::transform(hostBelowRoot.begin(), hostBelowRoot.end(), hostBelowRoot.begin(), ::toupper);
  const struct {
    std::string root;
    std::string cwd;
    std::string expected;
  } cases[] = {
      {scratch.root(), scratch.root(), "C:\\"},
      {scratch.root(), scratch / "bbs/in", "C:\\BBS\\IN"},
      {scratch / "bbs/", scratch / "bbs/in", "C:\\IN"},
      {scratch / "link", scratch / "bbs/in", "C:\\IN"},  // the root through a link
      {scratch / "bbs", scratch.root(), "C:\\"},         // outside the root
      {scratch / "bbs", scratch / "bbsx", "C:\\"},       // a sibling sharing the prefix
      {"/", scratch.root(), "C:" + hostBelowRoot},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chdir(c.cwd.c_str()), 0) << c.cwd;
    EXPECT_EQ(DosDrive(c.root).CurrentDirectory(), c.expected) << c.root << " " << c.cwd;
  }
}

TEST_F(WorkingDirectoryTest, CurrentDirectoryFollowsTheRootWhenAnotherTakesItsName) {
  fs::create_directories(scratch / "drive/bbs");
  // Hides the fixture's drive, whose root is scratch itself.
  const DosDrive drive(scratch / "drive");
  ASSERT_EQ(::rename((scratch / "drive").c_str(), (scratch / "moved").c_str()), 0);
  fs::create_directories(scratch / "drive/bbs");
  ASSERT_EQ(::chdir((scratch / "moved/bbs").c_str()), 0);
  EXPECT_EQ(drive.CurrentDirectory(), "C:\\BBS");
  ASSERT_EQ(::chdir((scratch / "drive/bbs").c_str()), 0);
  EXPECT_EQ(drive.CurrentDirectory(), "C:\\");  // the new directory lies outside the drive
}

// An unset and an empty variable both mean the host's root, and surplus slashes are dropped. The
// directory ./drive is not created here, so hostRoot has to be worked out without it.
TEST_F(WorkingDirectoryTest, TheDriveComesFromTheEnvironment) {
  ASSERT_EQ(::chdir(scratch.root().c_str()), 0);
  const std::string cwd = RealScratch();
  const struct {
    std::optional<std::string> variable;
    std::string hostRoot;
  } cases[] = {
      {std::nullopt, "/"},
      {"", "/"},
      {".", cwd},
      {"./drive/", cwd + "/drive"},
      {"/srv//bbs/", "/srv/bbs"},
  };
  for (const auto& c : cases) {
    if (c.variable) {
      ::setenv("KORVELT_DRIVE", c.variable->c_str(), 1);
    } else {
      ::unsetenv("KORVELT_DRIVE");
    }
    EXPECT_EQ(DosDrive::FromEnvironment().hostRoot(), c.hostRoot) << c.variable.value_or("unset");
  }
  // A relative drive stays where it was made, whatever the working directory does afterwards.
  ::setenv("KORVELT_DRIVE", ".", 1);
  const DosDrive drive = DosDrive::FromEnvironment();
  fs::create_directories(scratch / "TEMP");
  ASSERT_EQ(::chdir("TEMP"), 0);
  EXPECT_EQ(drive.CurrentDirectory(), "C:\\TEMP");
}

TEST_F(WorkingDirectoryTest, ARelativeDriveInARemovedWorkingDirectoryGoesNowhereElse) {
  // A shell or cron job left in a directory that was removed since: the system cannot name it,
  // but paths from it still lead where they did. None may lead to the host's root instead.
  fs::create_directories(scratch / "bbs/in");
  WriteFile(scratch / "TEMP/IMPORT", "the drive's");
  const std::string real = RealScratch();
  ASSERT_EQ(::chdir((scratch / "bbs/in").c_str()), 0);
  fs::remove(scratch / "bbs/in");
  // Confirms the state the test needs. A failed getcwd allocates nothing, so there is nothing to
  // free.
  ASSERT_EQ(::getcwd(nullptr, 0), nullptr);

  // Climbs from the removed in to bbs and from there to scratch, which holds TEMP.
  DosDrive up("../..");
  InputFile file = up.OpenForReading("\\temp\\import");
  EXPECT_EQ(ReadAll(file), "the drive's");
  EXPECT_EQ(file.hostPath(), real + "/TEMP/IMPORT");
  // From "/" this would be the scratch drive again; from the removed directory it is nothing.
  const std::string fromRoot = real.substr(1);
  EXPECT_EQ(FailureOf([&] { DosDrive(fromRoot).OpenForReading("\\temp\\import"); }),
            "Path not found opening \\TEMP\\IMPORT");
}

TEST_F(DosDriveTest, FreeSpaceOfAMissingDirectoryOrDriveIsAFailure) {
  fs::create_directories(scratch / "TEMP");
  EXPECT_GT(drive.FreeBytes("\\temp"), 0u);
  // The bare error, without the action and path that the opens add.
  EXPECT_EQ(FailureOf([&] { drive.FreeBytes("\\nodir"); }), "Path not found");
  EXPECT_THROW(DosDrive("/nonexistent-korvelt-root").FreeBytes("\\"), DosFailure);
}

TEST_F(DosDriveTest, TheRootOpenedAtTheStartIsKeptWhateverItsPathDoesLater) {
  fs::create_directories(scratch / "drive");
  fs::create_directories(scratch / "drive/TEMP");
  WriteFile(scratch / "drive/TEMP/IMPORT", "first");
  DosDrive first(scratch / "drive");
  // The path now leads to another drive; the one opened stays where it went.
  ASSERT_EQ(::rename((scratch / "drive").c_str(), (scratch / "moved").c_str()), 0);
  fs::create_directories(scratch / "drive");
  fs::create_directories(scratch / "drive/TEMP");
  WriteFile(scratch / "drive/TEMP/IMPORT", "swapped in");

  // Reading, writing and searching are each tried after the swap, so one of them going back to the
  // path text would show.
  InputFile file = first.OpenForReading("\\temp\\import");
  EXPECT_EQ(ReadAll(file), "first");
  OutputFile output = first.OpenForWriting("\\temp\\import01.fbb");
  output.WriteLine("NEW");
  output.Close();
  EXPECT_EQ(ReadFile(scratch / "moved/TEMP/IMPORT01.FBB"), "NEW\r\n");
  EXPECT_EQ(first.Search("\\temp", "fbb"), (std::vector<DosDirEntry>{{"IMPORT01", "FBB", false}}));
  // The directory now standing at the old path must hold its own IMPORT and nothing else.
  EXPECT_EQ(List(scratch / "drive/TEMP"), std::vector<std::string>{"IMPORT"});
}

TEST_F(DosDriveTest, ADirectoryIsLockedByOneHolderAtATime) {
  fs::create_directories(scratch / "TEMP");
  {
    // The lock lasts as long as this object; the end of the block gives it up.
    const DosDrive::DirectoryLock held = drive.LockDirectory("\\temp");
    EXPECT_TRUE(held.directory.isOpen());
    // Another open of the drive stands for another run.
    EXPECT_EQ(FailureOf([&] { DosDrive(scratch.root()).LockDirectory("\\TEMP"); }),
              "In use by another run locking \\TEMP");
  }
  // Succeeds only if the block above really released the lock.
  EXPECT_TRUE(DosDrive(scratch.root()).LockDirectory("\\temp").directory.isOpen());
  // Nothing to lock: the opens that follow tell what is missing.
  EXPECT_FALSE(drive.LockDirectory("\\nodir").directory.isOpen());
  // Locking leaves no lock file behind, and asking for NODIR does not create it.
  EXPECT_EQ(List(scratch.root()), std::vector<std::string>{"TEMP"});
  EXPECT_TRUE(List(scratch / "TEMP").empty());
}

TEST_F(DosDriveTest, TheLockedDirectoryKeepsTheFilesWhateverItsNameDoesLater) {
  // Were the files to follow the name, they would go where another run may hold the lock.
  WriteFile(scratch / "Temp/IMPORT", "export");
  // Held to the end of the test, so the calls below run under the lock.
  const DosDrive::DirectoryLock held = drive.LockDirectory("\\temp");
  ASSERT_TRUE(held.directory.isOpen());
  ASSERT_EQ(::rename((scratch / "Temp").c_str(), (scratch / "OLD").c_str()), 0);
  fs::create_directories(scratch / "TEMP");

  // The locked directory is now called OLD and a new one has its name. The path is also spelled in
  // another case than when it was locked, and must still be recognised.
  OutputFile output = drive.OpenForWriting("\\TEMP\\import02.fbb");
  output.WriteLine("NEW");
  output.Close();
  EXPECT_EQ(ReadFile(scratch / "OLD/IMPORT02.FBB"), "NEW\r\n");
  EXPECT_EQ(drive.Search("\\temp", "fbb"), (std::vector<DosDirEntry>{{"IMPORT02", "FBB", false}}));
  EXPECT_TRUE(List(scratch / "TEMP").empty());
  // Paths elsewhere on the drive still go by their names.
  EXPECT_EQ(FailureOf([&] { drive.OpenForReading("\\old\\nofile"); }),
            "File not found opening \\OLD\\NOFILE");
}

}  // namespace
}  // namespace korvelt
