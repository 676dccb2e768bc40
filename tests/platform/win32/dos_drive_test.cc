// The Windows drive, run under wine: files in binary, names whatever their case, the checks an
// import file passes, the lock of a run and the failures in the Windows manner.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/win32/system.h"

namespace korvelt {
namespace {

namespace fs = std::filesystem;

// Gives each test a host directory of its own to serve as the root of the drive. The process id
// and the test name in its name keep simultaneous runs apart. It holds an empty lower-case temp
// directory, which the tests address as \TEMP.
class WindowsDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("korvelt-" + std::to_string(GetCurrentProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "temp");
  }
  // Open files usually cannot be deleted on Windows, so handles have to be closed before this
  // runs; the tests keep theirs in local variables.
  void TearDown() override { fs::remove_all(root_); }

  std::string Root() const { return root_.string(); }
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The closing-screen line of the failure the call throws, or "no failure".
  static std::string FailureOf(const std::function<void()>& call) {
    // Only DosFailure is turned into text; another exception passes through and fails the test.
    try {
      call();
    } catch (const DosFailure& failure) {
      return failure.Describe();
    }
    return "no failure";
  }

  fs::path root_;
};

// Text mode would turn LF into CR LF and end a read at Ctrl-Z.
TEST_F(WindowsDriveTest, BytesGoThroughAsTheyAre) {
  // The length 9 is given because the NUL inside would otherwise end the string after 7 bytes. The
  // literal is split after \x1a because the following c would be read as a further hexadecimal
  // digit. With the filler the file has 300009 bytes.
  const std::string bytes = std::string(
                                "a\nb\r\n\x1a"
                                "c\0d",
                                9) +
                            std::string(300000, '\xC4');
  const DosDrive drive(Root());
  OutputFile out = drive.OpenForWriting("\\TEMP\\IMPORT01.FBB");
  out.Write(bytes);
  out.Close();
  EXPECT_TRUE(Read(root_ / "temp" / "IMPORT01.FBB") == bytes);

  InputFile in = drive.OpenForReading("\\temp\\import01.fbb");
  ASSERT_TRUE(in.isRegularFile());
  EXPECT_EQ(in.size(), bytes.size());
  // One byte more than expected, so that surplus data would show. The spare room also means that a
  // Read returning 0 at the end stands for the end of the file and not for a full buffer.
  std::string read(bytes.size() + 1, '\0');
  std::size_t got = 0;
  while (const std::size_t n = in.Read(read.data() + got, read.size() - got)) got += n;
  read.resize(got);
  EXPECT_TRUE(read == bytes);
}

TEST_F(WindowsDriveTest, NamesWhateverTheirCaseAndNewOnesUpperCase) {
  Write(root_ / "temp" / "Import", "export");
  Write(root_ / "temp" / "import02.fbb", "old");
  const DosDrive drive(Root());
  const InputFile in = drive.OpenForReading("\\TEMP\\IMPORT");
  EXPECT_EQ(in.hostPath(), (root_ / "temp" / "Import").string());
  // Opening an existing file for writing empties it, so "old" is gone, but its host name keeps the
  // lower case.
  drive.OpenForWriting("\\TEMP\\IMPORT02.FBB").Close();
  EXPECT_EQ(Read(root_ / "temp" / "import02.fbb"), "");
  drive.OpenForWriting("\\TEMP\\IMPORT03.FBB").Close();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / "temp")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Upper-case letters sort before lower-case ones, so IMPORT03.FBB precedes Import, which
  // precedes import02.fbb.
  EXPECT_EQ(names, (std::vector<std::string>{"IMPORT03.FBB", "Import", "import02.fbb"}));

  // The extension matches in either case, and the names come back in upper case without it. Import
  // has no extension and is not listed.
  const std::vector<DosDirEntry> listed = drive.Search("\\TEMP", "fbb");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "IMPORT02");
  EXPECT_EQ(listed[1].name, "IMPORT03");
  EXPECT_GT(drive.FreeBytes("\\TEMP"), 0u);
}

// A second name, a directory or the export itself at an import name is left as it is.
TEST_F(WindowsDriveTest, OnlyARegularFileOfItsOwnIsWritten) {
  const fs::path temp = root_ / "temp";
  Write(temp / "IMPORT", "export");
  Write(root_ / "other", "keep");
  // The first argument is the new name and the second the existing file, so writing to
  // IMPORT01.FBB would overwrite "other".
  ASSERT_TRUE(CreateHardLinkW((temp / "IMPORT01.FBB").wstring().c_str(),
                              (root_ / "other").wstring().c_str(), nullptr));
  fs::create_directory(temp / "IMPORT02.FBB");
  ASSERT_TRUE(CreateHardLinkW((temp / "IMPORT03.FBB").wstring().c_str(),
                              (temp / "IMPORT").wstring().c_str(), nullptr));
  const DosDrive drive(Root());
  const InputFile exportFile = drive.OpenForReading("\\TEMP\\IMPORT");
  // The identities of files this run must not write to, handed to OpenForWriting. They recognise a
  // file under whichever name it is reached.
  const FileIdentity kept[] = {exportFile.identity()};
  for (const char* name :
       {"\\TEMP\\IMPORT01.FBB", "\\TEMP\\IMPORT02.FBB", "\\TEMP\\IMPORT03.FBB"}) {
    // The names stand for a second link to a foreign file, a directory and a second link to the
    // export. All are refused with the same text.
    EXPECT_EQ(FailureOf([&] { drive.OpenForWriting(name, kept); }),
              std::string("Path/File access error opening ") + name);
  }
  // With the extra link gone the export is an ordinary file with one name, so the next refusal has
  // to come from the list of kept identities.
  fs::remove(temp / "IMPORT03.FBB");
  // The export under its one name again.
  EXPECT_EQ(FailureOf([&] { drive.OpenForWriting("\\TEMP\\IMPORT", kept); }),
            "Path/File access error opening \\TEMP\\IMPORT");
  // A file that another handle writes, as standard output sent to it is, and that the run keeps.
  const HANDLE writer = CreateFileW((temp / "IMPORT04.FBB").wstring().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The handle was opened to share reading and writing, so it does not by itself bar another
  // writer. The identity taken here is what lets the drive recognise the file.
  const std::optional<FileIdentity> written = RegularFileOn(win32::NumberOf(writer));
  ASSERT_TRUE(written);
  const FileIdentity keptStream[] = {exportFile.identity(), *written};
  EXPECT_EQ(FailureOf([&] { drive.OpenForWriting("\\TEMP\\IMPORT04.FBB", keptStream); }),
            "Path/File access error opening \\TEMP\\IMPORT04.FBB");
  CloseHandle(writer);
  // Names compares the file behind a path with an identity. IMPORT01.FBB exists but leads to
  // "other", so the answer is false.
  EXPECT_TRUE(drive.Names("\\TEMP\\IMPORT", exportFile.identity()));
  EXPECT_FALSE(drive.Names("\\TEMP\\IMPORT01.FBB", exportFile.identity()));
  // Checks the contents too, since an open that emptied the file before refusing it would report
  // the same failure.
  EXPECT_EQ(Read(root_ / "other"), "keep");
  EXPECT_EQ(Read(temp / "IMPORT"), "export");
}

TEST_F(WindowsDriveTest, OneRunAtATime) {
  Write(root_ / "temp" / "IMPORT", "export");
  const DosDrive drive(Root());
  {
    // The lock lasts as long as the returned object, here until the end of the block.
    const DosDrive::DirectoryLock held = drive.LockDirectory("\\TEMP", "\\TEMP\\IMPORT");
    ASSERT_TRUE(held.directory.isOpen());
    // A second drive object in the same process is refused as well, so the lock does not depend on
    // who asks. The path is given in lower case and reported in upper case.
    EXPECT_EQ(FailureOf([&] { DosDrive(Root()).LockDirectory("\\temp", "\\temp\\import"); }),
              "In use by another run locking \\TEMP");
    // The export is read all the same.
    InputFile in = drive.OpenForReading("\\TEMP\\IMPORT");
    char bytes[16];
    // The 6 is the length of "export": holding the lock does not keep the file from being read.
    EXPECT_EQ(in.Read(bytes, sizeof bytes), 6u);
  }
  // Succeeds because the block above has released its lock. This one is a temporary and is
  // released at the end of the statement.
  EXPECT_TRUE(drive.LockDirectory("\\TEMP", "\\TEMP\\IMPORT").directory.isOpen());
  // Where the named file does not exist, the result is an object without an open directory, not a
  // failure.
  EXPECT_FALSE(drive.LockDirectory("\\TEMP", "\\TEMP\\NONE").directory.isOpen());
}

TEST_F(WindowsDriveTest, FailuresAreToldInTheWindowsManner) {
  const DosDrive drive(Root());
  try {
    drive.OpenForReading("\\TEMP\\IMPORT");
    // Reached only if the call returns, so a missing exception cannot pass unnoticed.
    FAIL() << "no failure";
  } catch (const DosFailure& failure) {
    EXPECT_EQ(failure.Describe(), "File not found opening \\TEMP\\IMPORT");
    EXPECT_EQ(failure.errorNumber(), ERROR_FILE_NOT_FOUND);
    // The line consists of the program name, the host path, the system's reason and the DOS text
    // in parentheses. Only the start and the end are compared, because the reason is worded by the
    // system.
    const std::string prefix = "korvelt: " + (root_ / "temp" / "IMPORT").string() + ": ";
    const std::string line = failure.HostLine();
    EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
    EXPECT_TRUE(line.ends_with(" (File not found opening \\TEMP\\IMPORT)")) << line;
    // The system's own text, not its number.
    EXPECT_EQ(failure.Reason().find("Error "), std::string::npos) << failure.Reason();
    // System messages on Windows usually end in a line break, which would split the line that
    // quotes them.
    EXPECT_FALSE(failure.Reason().ends_with("\n")) << failure.Reason();
  }
  // A missing directory is told apart from a missing file, which gave "File not found" above.
  EXPECT_EQ(FailureOf([&] { drive.OpenForReading("\\NODIR\\IMPORT"); }),
            "Path not found opening \\NODIR\\IMPORT");
  EXPECT_EQ(FailureOf([&] { drive.OpenForReading("\\TEMP"); }),
            "Path/File access error opening \\TEMP");
  // IMPORT001 has nine characters, one more than a DOS name allows, and is refused rather than
  // shortened.
  EXPECT_EQ(FailureOf([&] { drive.OpenForWriting("\\TEMP\\IMPORT001.FBB"); }),
            "Bad file name opening \\TEMP\\IMPORT001.FBB");
  // The temp directory is empty here: a search without a match is a failure, not an empty list.
  EXPECT_EQ(FailureOf([&] { drive.Search("\\TEMP", "FBB"); }),
            "File not found searching \\TEMP\\*.FBB");
}

// Several system errors may share one text, as the two for a full disk do. Access denied is
// "Permission denied" here, while the drive reports a refused open as "Path/File access error".
TEST(WindowsErrorTextTest, SystemErrorsAreDosTexts) {
  const struct {
    DWORD error;
    const char* text;
  } cases[] = {{ERROR_DISK_FULL, "Disk full"},
               {ERROR_HANDLE_DISK_FULL, "Disk full"},
               {ERROR_FILE_NOT_FOUND, "File not found"},
               {ERROR_PATH_NOT_FOUND, "Path not found"},
               {ERROR_ACCESS_DENIED, "Permission denied"},
               {ERROR_NOT_ENOUGH_MEMORY, "Out of memory"},
               {ERROR_INVALID_HANDLE, "Bad file name or number"},
               {ERROR_CRC, "Device I/O error"}};
  for (const auto& c : cases) EXPECT_EQ(DosErrorText(static_cast<int>(c.error)), c.text) << c.error;
}

}  // namespace
}  // namespace korvelt
