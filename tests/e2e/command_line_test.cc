// The command line end to end: the help text on plain output, "Type mismatch", and the values
// of the option tables as they reach the SB lines of the import files and row 22 of the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::ReadFile;
using testing::Rows;
using testing::WriteFile;

// Passes command lines to the program and checks what each one makes of the run: status, output,
// standard error and import files. Most tests are tables of cases, each run on a fresh drive that
// holds a small convertible export, so a missing or untouched import file is the work of the
// options and not of missing input. The tables also pin down how loosely the slash options are
// read: text is picked from fixed places after /CALL and /B, whatever stands there. kHelp is the
// whole answer to the slash forms of the help request.
const std::string kHelp =
    "Syntax: KORVELT [<opties>]\n"
    "\n"
    "Opties: /H of /?     = Help\n"
    "        /CALL <call> = Te gebruiken call (6 tekens verplicht!)\n"
    "                       NB: Wanneer er geen call wordt opgegeven, wordt NOCALL\n"
    "                       als standaardcall gebruikt\n"
    "        /LOCAL       = Bulletins locaal op BBS plaatsen\n"
    "        /B <aantal>  = Aantal bullentins per bestand (01-99)\n"
    "                       NB: Wanneer de /B-optie niet wordt meegegeven, worden\n"
    "                       alle bulletins in \u00e9\u00e9n bestand opgeslagen\n";

TEST(CommandLineEndToEndTest, HelpTouchesNothing) {
  // The last argument decides which outcome is expected below, so the one that matters must stand
  // at the end. "AB/HCD" asks for help because /H is found even inside a call sign, and in the
  // last row --check is accepted while --verbose is the one reported.
  const std::vector<std::vector<std::string>> asks = {
      {"/h"}, {"/HELP"}, {"/?"}, {"/B", "5", "/?"}, {"/CALL", "AB/HCD"}, {"--help"}, {"-h"},
      {"--bogus"}, {"/B", "5", "--check", "--verbose"}};
  for (const auto& arguments : asks) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}));
    // An import file from before the run, which must survive; a conversion would have replaced its
    // text.
    WriteFile(drive / "TEMP/IMPORT01.FBB", "kept");
    const auto result = testing::RunProgram({drive.root(), {}, arguments, {}});
    const std::string& last = arguments.back();
    // Three outcomes: an unknown double-dash option gives status 2 and a message on standard error
    // only, --help and -h give the usage text, and the slash forms give kHelp.
    if (last.starts_with("--") && last != "--help") {
      EXPECT_EQ(result.status, 2) << last;
      EXPECT_EQ(result.output, "") << last;
      EXPECT_EQ(result.errors, "korvelt: unknown option '" + last +
                                   "'\nTry 'korvelt --help' for more information.\n");
    } else if (last == "--help" || last == "-h") {
      EXPECT_EQ(result.status, 0) << last;
      EXPECT_TRUE(result.output.starts_with("Usage: korvelt [--check] [--bid] [--bbs fbb|bpq] [--mend] [/CALL <call>]")) << last;
      EXPECT_NE(result.output.find("\nSee man korvelt.\n"), std::string::npos) << last;
      EXPECT_EQ(result.errors, "") << last;
    } else {
      EXPECT_EQ(result.status, 0) << last;
      EXPECT_EQ(result.output, kHelp) << last;
      EXPECT_EQ(result.errors, "") << last;
    }
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), "kept") << last;
    EXPECT_FALSE(std::filesystem::exists(drive / "TEMP/IMPORT02.FBB")) << last;
  }
}

TEST(CommandLineEndToEndTest, LongOptionsWithOneDashConvertNothing) {
  for (const char* argument : {"-help", "-version", "-V", "-check", "-bid", "-bbs", "-mend"}) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}));
    WriteFile(drive / "TEMP/IMPORT01.FBB", "kept");
    const auto result = testing::RunProgram({drive.root(), {}, {"/CALL", "PA3GVR", argument}, {}});
    EXPECT_EQ(result.status, 2) << argument;
    EXPECT_EQ(result.output, "") << argument;
    // The hint is the argument with one more dash, so "-check" gives "--check"; only "-V" stands
    // for a differently spelled option. The std::string makes == compare text, where two char
    // pointers would compare addresses.
    const std::string meant =
        argument == std::string("-V") ? "--version" : std::string("-") + argument;
    EXPECT_EQ(result.errors, std::string("korvelt: unknown option '") + argument +
                                 "' (did you mean " + meant +
                                 "?)\nTry 'korvelt --help' for more information.\n");
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), "kept") << argument;
  }
}

TEST(CommandLineEndToEndTest, MisreadDosOptionsAreWarnedAndReadAsBefore) {
  // What follows the SB line is the same in both cases, because a misread option changes neither
  // title nor body.
  const std::string record = "One\r\na\r\n/EX\r\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string importFile;
    std::string warning;
  } cases[] = {
      {{"/LOCL", "/CALL", "PA3GVR"}, "SB dignet  @ NLD < PA3GVR\r\n" + record,
       "korvelt: warning: '/LOCL' is not an option (did you mean /LOCAL?); the bulletins keep "
       "the route \" @ NLD\"\n"},
      {{"/B5", "/CALL", "PA3GVR"}, "SB dignet  @ NLD < PA3GVR\r\n" + record,
       "korvelt: warning: '/B5': /B passes over the one character after it and reads the count "
       "from the two after that, here \" /\", so all bulletins go into one import file; write "
       "/B 5\n"},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}));
    const auto result = testing::RunProgram({drive.root(), {}, c.arguments, {}});
    EXPECT_EQ(result.status, 0) << c.arguments[0];
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), c.importFile) << c.arguments[0];
    // The whole of standard error is compared. Both cases give a call sign, so the warning about a
    // missing one does not join in.
    EXPECT_EQ(result.errors, c.warning) << c.arguments[0];
  }
}

TEST(CommandLineEndToEndTest, VersionAndTypeMismatch) {
  // One drive serves all these runs and has no TEMP directory, so the last check below also shows
  // that none was created.
  testing::TempDrive drive;
  const auto version = testing::RunProgram({drive.root(), {}, {"--version"}, {}});
  EXPECT_EQ(version.status, 0);
  // rfind with start 0 can match only at the very beginning, so this tests the prefix and leaves
  // the version number open.
  EXPECT_EQ(version.output.rfind("korvelt ", 0), 0u) << version.output;
  for (const char* count : {"/B %5", "/B -%", "/B &&"}) {
    const auto result = testing::RunProgram({drive.root(), {}, {count}, {}});
    EXPECT_EQ(result.status, 2) << count;
    // Before the screen was first cleared the report is plain lines, and no key is awaited.
    EXPECT_EQ(result.output, "\nType mismatch in line 0 of module KORVELT  at address 1F6A:00B4\n") << count;
    EXPECT_FALSE(std::filesystem::exists(drive / "TEMP")) << count;
  }
}

TEST(CommandLineEndToEndTest, CallSignsReachTheRecordsAndTheScreen) {
  struct Case {
    std::string commandTail;
    // One character after /CALL is passed over and up to six are taken, in capitals. "/CALLABCDEF"
    // loses its A and gives "BCDEF"; "/CALLSIGN ABCDEF" passes over the S and gives "IGN AB";
    // "/CALL AB /LOCAL" runs on into the next option and gives "AB /LO". NOCALL appears only when
    // /CALL is absent: a bare "/CALL" gives an empty call sign.
    std::string callSign;
    // Found anywhere in the tail, even where the call sign has already taken part of it, and also
    // as the start of a longer word: "/LOCALE" counts, "/LOC" does not.
    bool local;
  };
  const Case cases[] = {
      {"/CALL ABCDEF", "ABCDEF", false},    {"/call abcdef", "ABCDEF", false},
      {"/CALL=ABCDEF", "ABCDEF", false},    {"/CALLABCDEF", "BCDEF", false},
      {"/CALL ABCDEFGH", "ABCDEF", false},  {"/CALL ABCDE", "ABCDE", false},
      {"/CALL ABCDE /LOCAL", "ABCDE ", true}, {"/CALL AB /LOCAL", "AB /LO", true},
      {"/CALLSIGN ABCDEF", "IGN AB", false}, {"/CALL", "", false},
      {"/CALL ", "", false},                {"", "NOCALL", false},
      {"/LOCALE", "NOCALL", true},          {"/LOC", "NOCALL", false},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"a"}));
    const auto result = testing::RunProgram({drive.root(), {}, {c.commandTail}, {}});
    EXPECT_EQ(result.status, 0) << c.commandTail;
    // Without /B the SB line has a blank of its own after "dignet", so the route's leading blank
    // makes two, and a local line keeps two before the "<".
    const std::string route = c.local ? "" : " @ NLD";
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"),
              "SB dignet " + route + " < " + c.callSign + "\r\nOne\r\na\r\n/EX\r\n")
        << c.commandTail;
    const auto rows = Rows(result.output);
    ASSERT_GE(rows.size(), 22u);
    std::string row22 = "Call: " + c.callSign;
    // The call sign is padded to 70 columns so that "BBS:" starts in column 71 however short the
    // call sign is.
    row22.resize(70, ' ');
    row22 += c.local ? "BBS: Local" : "BBS: @ NLD";
    EXPECT_EQ(rows[21], row22) << c.commandTail;
  }
}

TEST(CommandLineEndToEndTest, CountsChooseTheMode) {
  struct Case {
    // One character after /B is passed over and the next two are read as the count. "/B 123" gives
    // 12, "/B  7" gives 7 and "/B 1.5" reads "1.", which is 1. "/B10" passes over the 1 and is
    // left with 0, and "/B   7" finds two blanks; both count as no batch size.
    std::string commandTail;
    // Below 0 the count came to nothing and all three records stand in one file, with the extra
    // blank after "dignet". At 0 a batch size of 5 or more was read: again one file, but without
    // that blank. At 3 each bulletin has its own file.
    int filesWithOneBulletinEach;  // 0: single-file mode, all in IMPORT01.FBB
    bool local;
  };
  // Three bulletins; a count of 1 makes three files, 5 or more one batch file.
  const Case cases[] = {
      {"/B 5", 0, false}, {"/B 05", 0, false},  {"/B 10", 0, false}, {"/B 123", 0, false},
      {"/B 5 /LOCAL", 0, true}, {"/B=10", 0, false}, {"/B10", -1, false}, {"/B5", -1, false},
      {"/B  7", 0, false}, {"/B   7", -1, false}, {"/B 1.5", 3, false}, {"/B 1E", 3, false},
      {"/B &7", 0, false}, {"/B &H", -1, false}, {"/B 5%", 0, false}, {"/BBS", -1, false},
      {"/B 01", 3, false},
  };
  const std::string exportBytes = Bulletin("1", {"a"}) + Bulletin("2", {"b"}) + Bulletin("3", {"c"});
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", exportBytes);
    const auto result = testing::RunProgram({drive.root(), {}, {c.commandTail}, {}});
    EXPECT_EQ(result.status, 0) << c.commandTail;
    const std::string route = c.local ? "" : " @ NLD";
    // Builds the expected record for bulletin n, whose title is its number and whose body is a, b
    // or c. With the prefix "SB dignet" and n = 2 the lines are "SB dignet @ NLD < NOCALL", "2",
    // "b" and "/EX".
    auto record = [&](const std::string& prefix, int n) {
      const std::string body = n == 1 ? "a" : n == 2 ? "b" : "c";
      return prefix + route + " < NOCALL\r\n" + std::to_string(n) + "\r\n" + body + "\r\n/EX\r\n";
    };
    if (c.filesWithOneBulletinEach < 0) {
      EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"),
                record("SB dignet ", 1) + record("SB dignet ", 2) + record("SB dignet ", 3))
          << c.commandTail;
    } else if (c.filesWithOneBulletinEach == 0) {
      EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"),
                record("SB dignet", 1) + record("SB dignet", 2) + record("SB dignet", 3))
          << c.commandTail;
      // Three bulletins do not fill a batch of five, so no second file may be opened.
      EXPECT_FALSE(std::filesystem::exists(drive / "TEMP/IMPORT02.FBB")) << c.commandTail;
    } else {
      for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ReadFile(drive / "TEMP" / ("IMPORT0" + std::to_string(n) + ".FBB")), record("SB dignet", n))
            << c.commandTail;
      }
    }
  }
}

TEST(CommandLineEndToEndTest, CountsBelowOne) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", Bulletin("1", {"a"}));
  // Between 0 and 1 every batch is empty: 99 empty files, then the name of file 100 fails.
  const auto tenths = testing::RunProgram({drive.root(), {}, {"/B .5"}, {}});
  EXPECT_EQ(tenths.status, 1);
  EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT99.FBB"), "");
  // IMPORT100 has nine characters before the dot, one more than a DOS file name allows.
  EXPECT_NE(tenths.output.find("Bad file name opening \\TEMP\\IMPORT100.FBB"), std::string::npos);
  // Below 0: one file's mode without the file.
  testing::TempDrive other;
  // A second drive is needed because the run above left IMPORT01.FBB on the first, and the check
  // below wants it absent.
  WriteFile(other / "TEMP/IMPORT", Bulletin("1", {"a"}));
  const auto negative = testing::RunProgram({other.root(), {}, {"/B -5"}, {}});
  EXPECT_EQ(negative.status, 1);  // the failure ended the run, though nothing is left to list
  EXPECT_FALSE(std::filesystem::exists(other / "TEMP/IMPORT01.FBB"));
}

}  // namespace
}  // namespace korvelt
