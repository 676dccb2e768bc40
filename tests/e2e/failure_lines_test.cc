// Failures told the Linux way on standard error, end to end: an output that cannot be written,
// the drive that KORVELT_DRIVE left at its default, and host text that would be a command to
// a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::OutputTo;
using testing::ReadFile;
using testing::WriteFile;

TEST(FailureLinesTest, AnOutputThatTakesNothingIsAFailure) {
  const struct {
    OutputTo output;
    std::string reason;
  } outputs[] = {{OutputTo::kFullDevice, "No space left on device"},
                 {OutputTo::kClosedPipe, "Broken pipe"}};
  for (const auto& o : outputs) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"/?"}, {"--version"}}) {
      testing::TempDrive drive;
      WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}));
      testing::ProgramOptions options{drive.root(), {}, arguments, {}};
      options.output = o.output;
      const auto result = testing::RunProgram(options);
      const std::string what = o.reason + (arguments.empty() ? "" : " " + arguments[0]);
      EXPECT_EQ(result.status, 1) << what;
      const std::string call = arguments.empty() ? testing::kNoCallWarning : "";
      EXPECT_EQ(result.errors,
                call + "korvelt: standard output: " + o.reason + " (the output is incomplete)\n")
          << what;
      // The conversion itself is not cut short by its screen.
      if (arguments.empty()) {
        EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"),
                  "SB dignet  @ NLD < NOCALL\r\nOne\r\na\r\n/EX\r\n");
      }
    }
  }
}

TEST(FailureLinesTest, ALineTooLongIsNamedWithItsLikelyCause) {
  const struct {
    std::string exportBytes;
    std::string reason;
  } cases[] = {
      {Bulletin("One", {"a", std::string(32768, 'z')}), "line 8 is longer than 32767 bytes"},
      // Saved with LF line ends, the whole export is its first line.
      {std::string(4000, 'x') + "\n" + std::string(30000, 'y') + "\n",
       "line 1 is longer than 32767 bytes; its lines seem to end in LF alone, not CR LF"},
  };
  for (const auto& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
    const auto result = testing::RunProgram({drive.root(), {}, {"/CALL PA3GVR"}, {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "korvelt: " + (drive / "TEMP/IMPORT").string() + ": " + c.reason +
                                 " (Line too long reading \\TEMP\\IMPORT)\n");
  }
}

TEST(FailureLinesTest, TheBatchLimitTellsWhatWasLeftAndTheCountThatFitsIt) {
  const struct {
    int bulletins;
    const char* count;
    std::string left;
  } cases[] = {
      {101, "/B 1", "2 bulletins were not converted; /B 02 fits all 101 into 51 files"},
      // Empty batches read nothing: every bulletin is left.
      {1, "/B .5", "1 bulletin was not converted; /B 01 fits all 1 into 1 file"},
      {99 * 99 + 1, "/B .5",
       "9802 bulletins were not converted; no /B fits all 9802; without /B they go into one file"},
  };
  for (const auto& c : cases) {
    testing::TempDrive drive;
    std::string exportBytes;
    for (int i = 1; i <= c.bulletins; ++i) exportBytes += Bulletin("T", {"a"});
    WriteFile(drive / "TEMP/IMPORT", exportBytes);
    const auto result = testing::RunProgram({drive.root(), {}, {"/CALL PA3GVR", c.count}, {}});
    EXPECT_EQ(result.status, 1) << c.count;
    EXPECT_EQ(result.errors, "korvelt: " + (drive / "TEMP/import100.fbb").string() +
                                 ": there can be no more than 99 import files; " + c.left +
                                 " (Bad file name opening \\TEMP\\IMPORT100.FBB)\n")
        << c.count;
    EXPECT_TRUE(std::filesystem::exists(drive / "TEMP/IMPORT99.FBB")) << c.count;
  }
}

TEST(FailureLinesTest, TheDefaultDriveIsNamed) {
  // With KORVELT_DRIVE unset the drive is the host's root, where \TEMP is seldom found.
  if (std::filesystem::exists("/temp") || std::filesystem::exists("/TEMP")) {
    GTEST_SKIP() << "this machine has a /temp";
  }
  testing::TempDrive cwd;
  const auto result = testing::RunProgram({{}, cwd.root(), {}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.errors,
      testing::kNoCallWarning +
          "korvelt: /temp: No such file or directory (Path not found opening \\TEMP\\IMPORT) "
          "(KORVELT_DRIVE is not set: the drive is /)\n");
}

TEST(FailureLinesTest, ControlBytesFromOutsideAreNamed) {
  // A directory whose name sets a terminal's title, as the drive and as the working directory
  // below it; a call sign and an option with an escape in them.
  testing::TempDrive scratch;
  const std::string name = "x\x1B]2;PWNED\x07y";
  const std::string shown = "x<0x1B>]2;PWNED<0x07>y";
  const std::filesystem::path hostile = scratch / name;
  std::filesystem::create_directories(hostile / "BBS");
  const std::string missing = ": No such file or directory (Path not found opening \\TEMP\\IMPORT)\n";
  const struct {
    const char* name;
    testing::ProgramOptions options;
    std::string expected;  // a line of standard error
  } cases[] = {
      {"the drive", {hostile, {}, {"/CALL PA3GVR"}, {}},
       "korvelt: " + scratch.root().string() + "/" + shown + "/temp" + missing},
      {"the working directory", {".", hostile, {"/CALL PA3GVR"}, {}},
       "korvelt: " + scratch.root().string() + "/" + shown + "/temp" + missing},
      {"a call sign", {hostile / "BBS", {}, {"/CALL", "A\x1B]2;B"}, {}},
       "korvelt: warning: call sign \"A<0x1B>]2;B\": it holds the byte 0x1B, which FBB refuses in "
       "a sender; FBB refuses every bulletin of this run\n"},
      {"an option", {hostile, {}, {"--\x1B]2;x\x9B"}, {}},
       "korvelt: unknown option '--<0x1B>]2;x<0x9B>'\n"},
  };
  for (const auto& c : cases) {
    const auto result = testing::RunProgram(c.options);
    EXPECT_NE(result.errors.find(c.expected), std::string::npos) << c.name << "\n" << result.errors;
    for (const char byte : result.errors) {
      const auto value = static_cast<unsigned char>(byte);
      EXPECT_TRUE(byte == '\n' || (value >= 0x20 && value != 0x7F && (value < 0x80 || value > 0x9F)))
          << c.name << ": the byte " << int{value} << " on standard error\n" << result.errors;
    }
  }
}

}  // namespace
}  // namespace korvelt
