// The program run on scratch drives: the import files compared byte for byte with literal
// expected files, the final screen (the plain output) with literal screens, and the status.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "display/golden.h"
#include "support/run_program.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::ReadFile;
using testing::WriteFile;
using testing::Bulletin;
using testing::kMarker;
using testing::Normalised;
using testing::Rows;

// Converts exports on scratch drives and compares import files, closing screen, standard error and
// status with literal expectations. The helpers at the top build the rows of the expected screen,
// and the fixture gives each test a drive, a way to write the export and a way to read the
// results. The tests go from plain conversions through exports that end early to runs that fail,
// and finish with the sample export against stored files. Tests that loop over cases make a new
// drive per case, because files left by one would appear in the listing of the next.
std::string Rule() {
  std::string rule;
  // The character takes several bytes in UTF-8, so the row is built by appending 80 times;
  // std::string's fill constructor repeats a single byte.
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  return rule;
}

// Three bulletins split unevenly into batches of two, and the first has two body lines to show
// that their order and line ends are kept.
const std::string kThreeBulletins = Bulletin("First", {"body 1a", "body 1b"}) +
                                    Bulletin("Second", {"body 2"}) + Bulletin("Third", {"body 3"});

/// Row 3: the bulletin number from column 1, the display name in columns 69-80.
std::string StatusRow(int bulletin, const std::string& displayName) {
  // Appended piece by piece: g++ 12 on 32-bit ARM sees an overlap in "literal" + string.
  std::string row = "Bulletinnr: ";
  row += std::to_string(bulletin);
  row += ' ';
  // Padding to 68 puts the name in column 69, where the 12 characters of "IMPORT01.FBB" end
  // exactly in column 80. "IMPORT100.FBB" has 13 and no longer fits.
  row.resize(68, ' ');
  return row + displayName;
}

const std::string kTitle =
    "  KORVELT - converts message exports (bulletins) into FBB forward-import files  ";

// GoogleTest makes a new fixture object for each TEST_F, so every test starts with its own drive_.
class ConversionTest : public ::testing::Test {
 protected:
  testing::ProgramResult Run(std::vector<std::string> arguments) {
    return testing::RunProgram({drive_.root(), {}, std::move(arguments), {}});
  }
  // Must be called before Run, which otherwise finds no export and fails with status 1.
  void Export(std::string_view bytes) { WriteFile(drive_ / "TEMP/IMPORT", bytes); }
  std::string Import(std::string_view name) { return ReadFile(drive_ / "TEMP" / name); }

  testing::TempDrive drive_;
};

TEST_F(ConversionTest, ThreeBulletinsInOneFile) {
  Export(kThreeBulletins);
  const auto result = Run({});
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(Import("IMPORT01.FBB"),
            "SB dignet  @ NLD < NOCALL\r\nFirst\r\nbody 1a\r\nbody 1b\r\n/EX\r\n"
            "SB dignet  @ NLD < NOCALL\r\nSecond\r\nbody 2\r\n/EX\r\n"
            "SB dignet  @ NLD < NOCALL\r\nThird\r\nbody 3\r\n/EX\r\n");
  // All 25 rows are given. Rows 5 to 20, between the two rules, are the window in which the
  // directory listing appears; the number of free bytes depends on the machine, so the comparison
  // uses the normalised text with N in its place.
  EXPECT_EQ(Normalised(result.output),
            golden::Screen({
                "",
                "",
                StatusRow(3, "IMPORT01.FBB"),
                Rule(),
                "C:\\",
                "IMPORT01.FBB",
                " N Bytes free",
                "", "", "", "", "", "", "", "", "", "", "", "", "",
                Rule(),
                "Call: NOCALL                                                          BBS: @ NLD",
                "",
                kTitle,
                "",
            }));
  // This is the whole of standard error: a run without /CALL succeeds but warns.
  EXPECT_EQ(result.errors, testing::kNoCallWarning);
}

TEST_F(ConversionTest, BatchesOfTwo) {
  Export(kThreeBulletins);
  const auto result = Run({"/B", "2", "/CALL", "PA3GVR", "/LOCAL"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Import("IMPORT01.FBB"),
            "SB dignet < PA3GVR\r\nFirst\r\nbody 1a\r\nbody 1b\r\n/EX\r\n"
            "SB dignet < PA3GVR\r\nSecond\r\nbody 2\r\n/EX\r\n");
  // The last batch holds the one bulletin left over and is still a complete file. With /B there is
  // one blank after "dignet", and /LOCAL drops the route.
  EXPECT_EQ(Import("IMPORT02.FBB"), "SB dignet < PA3GVR\r\nThird\r\nbody 3\r\n/EX\r\n");
  EXPECT_FALSE(std::filesystem::exists(drive_ / "TEMP/IMPORT03.FBB"));
  const std::string screen = Normalised(result.output);
  // The added line end makes sure that the file name is the last thing in the row.
  EXPECT_NE(screen.find(StatusRow(3, "IMPORT02.FBB").append("\n")), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nIMPORT01.FBB      IMPORT02.FBB\n N Bytes free\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nCall: PA3GVR                                                          BBS: Local\n"),
            std::string::npos) << screen;
}

TEST_F(ConversionTest, OneBulletinPerFileStopsAfterFile99) {
  std::string bytes;
  // Bulletin 100 needs a file that cannot be named, so the run must stop with 99 files written and
  // two bulletins left.
  for (int i = 1; i <= 101; ++i) bytes += Bulletin("Bulletin " + std::to_string(i), {"text"});
  Export(bytes);
  const auto result = Run({"/B 1"});
  EXPECT_EQ(result.status, 1) << result.output;
  for (int i = 1; i <= 99; ++i) {
    char name[16];
    // Two digits with a leading zero, as the program names its files: 7 gives IMPORT07.FBB.
    std::snprintf(name, sizeof name, "IMPORT%02d.FBB", i);
    EXPECT_EQ(Import(name), "SB dignet @ NLD < NOCALL\r\nBulletin " + std::to_string(i) + "\r\ntext\r\n/EX\r\n")
        << name;
  }
  const std::string screen = result.output;
  // The display name of file 100 does not fit beside the number and lands on row 4.
  const std::vector<std::string> rows = Rows(screen);
  ASSERT_EQ(rows.size(), 25u);
  // The number stays at 99, as the failure comes before bulletin 100 is counted on the screen.
  EXPECT_EQ(rows[2], StatusRow(99, "IMPORT99.FBB"));
  EXPECT_EQ(rows[3].substr(0, 13), "IMPORT100.FBB");
  // The listing scrolled in the echo window; the failure is named below it, row 20 is blank.
  EXPECT_EQ(rows[16], "IMPORT97.FBB      IMPORT98.FBB      IMPORT99.FBB");
  // Only this row is normalised, because it is the one with the free space in it.
  EXPECT_EQ(Normalised(rows[17]), " N Bytes free");
  EXPECT_EQ(rows[18], "Bad file name opening \\TEMP\\IMPORT100.FBB");
  EXPECT_EQ(rows[19], "");
}

}  // namespace
}  // namespace korvelt

namespace korvelt {
namespace {

TEST_F(ConversionTest, EndsOfTheExport) {
  struct Case {
    const char* name;
    std::string exportBytes;
    std::vector<std::string> arguments;
    std::string import01;
  };
  const std::string oneBulletin = Bulletin("One", {"a"});
  // Each case ends with just IMPORT01.FBB, empty or not. A Ctrl-Z ends the data, so the bulletin
  // behind it is not converted. A marker or header without a body leaves no SB line. Lines before
  // the first marker are dropped, but that marker still closes a record, which is why the last
  // case starts with a lone "/EX".
  const Case cases[] = {
      {"empty export, one file", "", {}, ""},
      {"Ctrl-Z first, batches", "\x1A" + oneBulletin, {"/B 2"}, ""},
      {"empty export, a count between 0 and 1", "", {"/B .5"}, ""},
      {"the data end right after a marker, mid-batch", oneBulletin + kMarker + "\r\n", {"/B 3"},
       "SB dignet @ NLD < NOCALL\r\nOne\r\na\r\n/EX\r\n"},
      {"the data end after the header lines of the second bulletin",
       oneBulletin + kMarker + "\r\nh1\r\nh2\r\nh3\r\n", {},
       "SB dignet  @ NLD < NOCALL\r\nOne\r\na\r\n/EX\r\n"},
      {"lines before the first marker", "junk\r\n" + oneBulletin, {},
       "/EX\r\nSB dignet  @ NLD < NOCALL\r\nOne\r\na\r\n/EX\r\n"},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
    const auto result = testing::RunProgram({drive.root(), {}, c.arguments, {}});
    EXPECT_EQ(result.status, 0) << c.name << "\n" << result.output;
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), c.import01) << c.name;
    EXPECT_FALSE(std::filesystem::exists(drive / "TEMP/IMPORT02.FBB")) << c.name;
    // The line ends on both sides show that the listing has this one name in its row; the file is
    // listed even when it is empty.
    EXPECT_NE(result.output.find("\nIMPORT01.FBB\n"), std::string::npos) << c.name << "\n" << result.output;
  }
}

TEST_F(ConversionTest, FailuresAreNamedOnTheClosingScreen) {
  struct Case {
    const char* name;
    // Runs on the case's fresh drive before the program starts, and decides which failure it
    // meets: no TEMP directory, no export, or an export with old import files beside it.
    std::function<void(const testing::TempDrive&)> setUp;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> firstRows;  // from row 1, or from row 5 when the frame was drawn
    std::string after;                   // what follows the 25 rows
    std::string errors;                  // standard error; D stands for the drive's host path
  };
  // Expected after the screen only where there is no import file to list; with an old one present
  // the same failure prints nothing more.
  const std::string report = "\nFile not found in line 0 of module KORVELT  at address 1F6A:05C2\n";
  const Case cases[] = {
      {"the export missing, old import files listed",
       [](const auto& d) { WriteFile(d / "TEMP/IMPORT05.FBB", "old"); },
       {}, 1, {"C:\\", "IMPORT05.FBB", " N Bytes free", "File not found opening \\TEMP\\IMPORT", ""}, "",
       "korvelt: D/TEMP/import: No such file or directory (File not found opening \\TEMP\\IMPORT)\n"},
      // The same failure ends the run whatever an earlier run left: the status stays 1, and the
      // one line on standard error is the export's.
      {"the export missing, nothing to list",
       [](const auto& d) { std::filesystem::create_directories(d / "TEMP"); },
       {}, 1, {"C:\\", "File not found opening \\TEMP\\IMPORT", ""}, report,
       "korvelt: D/TEMP/import: No such file or directory (File not found opening \\TEMP\\IMPORT)\n"},
      {"\\temp missing", [](const auto&) {}, {}, 1,
       {"C:\\", "Path not found opening \\TEMP\\IMPORT", ""}, report,
       "korvelt: D/temp: No such file or directory (Path not found opening \\TEMP\\IMPORT)\n"},
      {"a negative count: no import file open",
       [](const auto& d) {
         WriteFile(d / "TEMP/IMPORT", Bulletin("One", {"a"}));
         WriteFile(d / "TEMP/IMPORT07.FBB", "old");
       },
       {"/B -5"}, 1,
       {"C:\\", "IMPORT07.FBB", " N Bytes free", "Bad file number writing (no import file is open)", ""}, "",
       "korvelt: no import file is open (a /B count below 0 opens none) (Bad file number writing "
       "(no import file is open))\n"},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    c.setUp(drive);
    const auto result = testing::RunProgram({drive.root(), {}, c.arguments, {}});
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
    const auto rows = Rows(Normalised(result.output));
    ASSERT_GE(rows.size(), 25u) << c.name;
    // Row 21 is the lower rule when the frame was drawn. If it is blank the failure came before
    // that, and the expected rows are compared from row 1 instead of row 5.
    const std::size_t first = rows[20].empty() ? 0 : 4;  // no frame: the listing is at the top
    for (std::size_t i = 0; i < c.firstRows.size(); ++i) {
      EXPECT_EQ(rows[first + i], c.firstRows[i]) << c.name << ", row " << first + i + 1;
    }
    std::string after;
    // Joining the surplus rows with line ends restores the text behind the screen: for the report
    // that is an empty row and then the message, and for a screen of exactly 25 rows nothing.
    for (std::size_t i = 25; i < rows.size(); ++i) after += rows[i] + "\n";
    EXPECT_EQ(after, c.after) << c.name;
    std::string errors = testing::kNoCallWarning + c.errors;
    // Replaces only the D and keeps the slash, so "D/TEMP/import" becomes the drive's path
    // followed by "/TEMP/import". The position then moves past the inserted path, so a "D/" inside
    // that path is not replaced in turn.
    for (std::size_t at = 0; (at = errors.find("D/", at)) != std::string::npos;) {
      errors.replace(at, 1, drive.root().string());
      at += drive.root().string().size();
    }
    EXPECT_EQ(result.errors, errors) << c.name;
  }
}

}  // namespace
}  // namespace korvelt

namespace korvelt {
namespace {

// The unnamed namespace keeps this constant private to the file, so another test file can define
// the same name and still link into one program.
const std::filesystem::path kSource = KORVELT_SOURCE_DIR;

TEST(SampleExportTest, ConvertsIntoTheExpectedFiles) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> files;  // on the drive, expected
  };
  const Case cases[] = {
      {{}, {{"IMPORT01.FBB", "sample-IMPORT01.FBB"}}},
      {{"/B 05"},
       {{"IMPORT01.FBB", "sample-b5-IMPORT01.FBB"},
        {"IMPORT02.FBB", "sample-b5-IMPORT02.FBB"},
        {"IMPORT03.FBB", "sample-b5-IMPORT03.FBB"}}},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", ReadFile(kSource / "examples/sample-export"));
    const auto result = testing::RunProgram({drive.root(), {}, c.arguments, {}});
    EXPECT_EQ(result.status, 0) << result.output;
    for (const auto& [name, expected] : c.files) {
      EXPECT_EQ(ReadFile(drive / "TEMP" / name), ReadFile(kSource / "tests/e2e/expected" / expected))
          << name;
    }
    // The first name beyond the expected ones must be absent: IMPORT02.FBB after one file,
    // IMPORT04.FBB after three. The fixed "0" in the name holds for up to eight expected files.
    EXPECT_FALSE(std::filesystem::exists(drive / "TEMP" / ("IMPORT0" + std::to_string(c.files.size() + 1) + ".FBB")));
  }
}

}  // namespace
}  // namespace korvelt
