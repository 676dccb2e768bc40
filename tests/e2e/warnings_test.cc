// What the BBS will make of the run, told on standard error: one small export per hazard, each
// followed by a clean bulletin. The warning must name the right bulletin and line, and nothing
// else may change: the import file is what the conversion always wrote, and standard output is
// the same 25 lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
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

// One argument with a blank inside it, not two. /CALL skips one character and takes the next six,
// and PA3GVR fills the six exactly, so the runs that use it get no call-sign warning.
const std::string kCall = "/CALL PA3GVR";

// One import record of single-file mode.
std::string Record(const std::string& call, const std::string& title,
                   const std::vector<std::string>& body) {
  // The two blanks after "dignet" are part of the expected bytes. The call goes in as it stands,
  // so an empty one leaves "< " at the end of the line. A run with /LOCAL writes no "@ NLD", and
  // those cases spell their records out by hand.
  std::string record = "SB dignet  @ NLD < " + call + "\r\n" + title + "\r\n";
  for (const auto& line : body) record += line + "\r\n";
  // "/EX" is added whatever the body holds, so a body that ends in its own "/EX" shows two in a
  // row. An empty body puts it straight after the title.
  return record + "/EX\r\n";
}

const std::string kClean = Bulletin("Clean", {"fine"});
// Expected after the hazard's own record to show that the conversion went on undisturbed. Where a
// Ctrl-Z cuts the export before the clean bulletin, this record has to be absent.
const std::string kCleanRecord = Record("PA3GVR", "Clean", {"fine"});
// "W" stands for "korvelt: <host path of the export>".
const std::string kPrefix = "korvelt: W:";

// Runs the program once per row and compares the exit status, the import file and the whole of
// standard error, so a missing, surplus or reordered warning fails. Rows with an empty error text
// guard against false alarms, such as a call of exactly six characters with /LOCAL right behind
// it.
TEST(WarningsTest, EachHazardIsToldAndChangesNothing) {
  struct Case {
    const char* name;
    // The call cases follow from the skip of one character and the six taken after it. "/CALLSIGN"
    // and "PA3GVR" are joined by a blank, S is skipped and "IGN PA" is taken. "/CALL W1AW /LOCAL"
    // gives "W1AW /", yet /LOCAL still counts, so that record lacks "@ NLD". A bare "/CALL" gives
    // an empty call, while no /CALL at all gives NOCALL.
    std::vector<std::string> arguments;
    // Kept as raw bytes, since the line ends are under test too. A line ends at CR LF, so
    // "a\nb\nc\n" is one line and yields one "/EX" record, while the two CR LF lines before a
    // bulletin yield two.
    std::string exportBytes;
    std::string import;  // IMPORT01.FBB
    // The full text expected on standard error; an empty string demands silence.
    std::string errors;
  };
  // One character past the 60 that both BBSes keep, so the cut is reported at the nearest length
  // that needs it.
  const std::string longTitle(61, 'T');
  // A forwarding header of today, which BPQ takes as it stands.
  char date[32];
  // Taken at run time and in UTC, because a fixed date would age: BPQ holds a bulletin whose
  // header is too old, as the 200101 headers in the per-BBS test show. The text comes to 23
  // characters and fits the 32 bytes with its NUL.
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "R:%y%m%d/%H%MZ @:PI8HGL", std::gmtime(&now));
  const std::string today = date;
  // Long enough for a second effect in FBB besides the cut: at 78 characters the body gains an
  // empty first line, while the 74-character title in the per-BBS test is reported for the cut
  // alone.
  const std::string spillingTitle(78, 'S');
  // FBB reads a long line in pieces of 79 bytes. The 79 x fill the first piece, so "/ab" opens the
  // second at byte 80, counted from 1, although the line itself starts with x.
  const std::string piece80 = std::string(79, 'x') + "/ab";
  const std::string piece159 = std::string(158, 'y') + "/EX stop";
  // One end in each of 23 bulletins: after the first, BPQ reads the record's own "/EX" as a
  // command and imports nothing more, so the rest are FBB's alone.
  std::string manyEnds;
  // The limit on warnings must not touch the conversion: the records of all 23 bulletins are
  // expected, with the "/EX" of the body in each.
  std::string manyRecords;
  // Three past the twenty warnings of one kind that are written out, so the closing count has to
  // be 3.
  for (int i = 0; i < 23; ++i) {
    manyEnds += Bulletin("One", {"a", "/EX"});
    manyRecords += Record("PA3GVR", "One", {"a", "/EX"});
  }
  std::string manyErrors =
      kPrefix + "8: warning: bulletin 1: line starts with \"/EX\"; FBB and BPQ end the bulletin "
                "here and read the rest as commands\n" +
      kPrefix + "8: warning: bulletin 1: after the end, BPQ reads the record's own \"/EX\" as a "
                "command (\"Bad Import Line\") and imports nothing more of the file\n";
  for (int bulletin = 2; bulletin <= 20; ++bulletin) {
    manyErrors += kPrefix + std::to_string(bulletin * 8) + ": warning: bulletin " +
                  std::to_string(bulletin) +
                  ": line starts with \"/EX\"; FBB ends the bulletin here and reads the rest as "
                  "commands\n";
  }
  // Carries neither a line nor a bulletin number, since it sums up the ends in bulletins 21 to 23.
  manyErrors +=
      "korvelt: W: warning: 3 more body lines that end the bulletin (\"/EX\") not told one by "
      "one\n";
  // Literals are split where a hex escape would swallow the next character, as in "\xC4" "3GVR"
  // and "\x1a" "c". The NUL case passes the length 4, because a string built from the bare literal
  // would stop at the first NUL. In the Ctrl-Z case with data behind it, the 3 added to the clean
  // bulletin's size is the rest of that line: "c", CR and LF.
  const Case cases[] = {
      {"a clean export",
       {kCall},
       Bulletin("One", {"a"}) + kClean,
       Record("PA3GVR", "One", {"a"}) + kCleanRecord,
       ""},
      {"a call cut from a longer word",
       {"/CALL PA3ABCD"},
       kClean,
       Record("PA3ABC", "Clean", {"fine"}),
       "korvelt: warning: call sign \"PA3ABC\": cut from a longer word after /CALL, which takes "
       "six "
       "characters; every bulletin of this run goes out from another station's call; a sender on "
       "the BBS holds at most six characters, so give a call of six or fewer\n"},
      {"a call of six with an option right after it",
       {"/CALL PA3GVR/LOCAL"},
       kClean,
       "SB dignet  < PA3GVR\r\nClean\r\nfine\r\n/EX\r\n",
       ""},
      {"a call of six with an SSID",
       {"/CALL PA3GVR-5"},
       kClean,
       kCleanRecord,
       "korvelt: warning: call sign \"PA3GVR\": cut before its SSID by /CALL, which takes six "
       "characters; every bulletin of this run goes out without the SSID\n"},
      {"an SSID within the six",
       {"/CALL PA3G-5"},
       kClean,
       Record("PA3G-5", "Clean", {"fine"}),
       "korvelt: warning: call sign \"PA3G-5\": it holds an SSID; BPQ stores PA3G as the sender "
       "of every bulletin of this run\n"},
      {"a call of digits", {"/CALL 123456"}, kClean, Record("123456", "Clean", {"fine"}),
       "korvelt: warning: call sign \"123456\": it holds digits only; BPQ holds every bulletin of "
       "this run (\"Probable Invalid From Call\")\n"},
      {"a call with a blank after it", {"/CALL ABCDE /B 00"}, kClean,
       "SB dignet  @ NLD < ABCDE \r\nClean\r\nfine\r\n/EX\r\n", ""},
      {"a call that took in the next option",
       {"/CALL W1AW /LOCAL"},
       kClean,
       "SB dignet  < W1AW /\r\nClean\r\nfine\r\n/EX\r\n",
       "korvelt: warning: call sign \"W1AW /\": it holds a blank and \"/\", since /CALL takes the "
       "six "
       "characters after it whatever they are; FBB and BPQ refuse every bulletin of this run; for a "
       "call shorter than six characters put /CALL last on the line: ... /CALL W1AW\n"},
      {"a call with a period",
       {"/CALL PA3.AB"},
       kClean,
       Record("PA3.AB", "Clean", {"fine"}),
       "korvelt: warning: call sign \"PA3.AB\": it holds \".\", which FBB refuses in a sender; FBB "
       "refuses every bulletin of this run\n"},
      {"an empty call",
       {"/CALL"},
       kClean,
       Record("", "Clean", {"fine"}),
       "korvelt: warning: call sign \"\": nothing stands after /CALL; FBB stores the BBS's own call "
       "as the sender of every bulletin of this run, BPQ stores IMPORT; give your call with /CALL "
       "<call>\n"},
      {"a call after a longer option name",
       {"/CALLSIGN", "PA3GVR"},
       kClean,
       Record("IGN PA", "Clean", {"fine"}),
       "korvelt: warning: call sign \"IGN PA\": it holds a blank, since /CALL takes the six "
       "characters after the one that follows it, whatever they are; FBB and BPQ refuse every "
       "bulletin of this run; give the call as /CALL <call>, last on the line for a call shorter "
       "than six characters\n"},
      {"a call after two blanks",
       {"/CALL  PA3GV"},
       kClean,
       Record(" PA3GV", "Clean", {"fine"}),
       "korvelt: warning: call sign \" PA3GV\": it holds a blank, since /CALL takes the six "
       "characters after the one blank that follows it; every bulletin of this run goes out from "
       "\"PA3GV\"; put one blank between /CALL and the call\n"},
      {"a byte beyond ASCII, which both take",
       {"/CALL P\xC4" "3GVR"},
       kClean,
       Record("P\xC4" "3GVR", "Clean", {"fine"}),
       ""},
      {"a control byte, which FBB refuses",
       {"/CALL PA\x01GVR"},
       kClean,
       Record("PA\x01GVR", "Clean", {"fine"}),
       "korvelt: warning: call sign \"PA<0x01>GVR\": it holds the byte 0x01, which FBB refuses in "
       "a sender; FBB refuses every bulletin of this run\n"},
      {"no call", {}, kClean, Record("NOCALL", "Clean", {"fine"}), testing::kNoCallWarning},
      {"a body line that ends the bulletin",
       {kCall},
       Bulletin("One", {"a", "/Exit now"}) + kClean,
       Record("PA3GVR", "One", {"a", "/Exit now"}) + kCleanRecord,
       kPrefix +
           "8: warning: bulletin 1: line starts with \"/Ex\"; FBB ends the bulletin here and "
           "reads the rest as commands; BPQ stores the line\n"},
      {"a piece that drops the bulletin",
       {kCall},
       Bulletin("One", {piece80}) + kClean,
       Record("PA3GVR", "One", {piece80}) + kCleanRecord,
       kPrefix +
           "7: warning: bulletin 1: \"/ab\" at byte 80 starts a 79-byte piece, as FBB reads the "
           "line; FBB drops the bulletin; BPQ stores the line\n"},
      {"a third piece that ends the bulletin",
       {kCall},
       Bulletin("One", {"a", "b", piece159}) + kClean,
       Record("PA3GVR", "One", {"a", "b", piece159}) + kCleanRecord,
       kPrefix +
           "9: warning: bulletin 1: \"/EX\" at byte 159 starts a 79-byte piece, as FBB reads the "
           "line; FBB ends the bulletin here and reads the rest as commands; BPQ stores the "
           "line\n"},
      {"a forwarding header at the top",
       {kCall},
       Bulletin("One", {today, "a"}) + kClean,
       Record("PA3GVR", "One", {today, "a"}) + kCleanRecord,
       kPrefix + "7: warning: bulletin 1: the body starts with an \"R:\" line; FBB takes it for a "
                 "forwarding header and takes the bulletin's date from it; BPQ dates the bulletin "
                 "by it\n"},
      {"a title over 60",
       {kCall},
       Bulletin(longTitle, {"a"}) + kClean,
       Record("PA3GVR", longTitle, {"a"}) + kCleanRecord,
       kPrefix + "5: warning: bulletin 1: title of 61 characters; FBB and BPQ cut it to 60\n"},
      {"a title that spills",
       {kCall},
       Bulletin("One", {"a"}) + Bulletin(spillingTitle, {"b"}) + kClean,
       Record("PA3GVR", "One", {"a"}) + Record("PA3GVR", spillingTitle, {"b"}) + kCleanRecord,
       kPrefix +
           "12: warning: bulletin 2: title of 78 characters; FBB and BPQ cut it to 60, and FBB "
           "starts the body with an empty line\n"},
      {"a Ctrl-Z with data after it",
       {kCall},
       Bulletin("One", {"a",
                        "b\x1a"
                        "c"}) +
           kClean,
       Record("PA3GVR", "One", {"a", "b"}),
       kPrefix + "8: warning: bulletin 1: a Ctrl-Z ends the export's data here; the " +
           std::to_string(3 + kClean.size()) +
           " bytes after it, with every bulletin in them, were not converted\n"},
      {"a Ctrl-Z at a line start",
       {kCall},
       Bulletin("One", {"a"}) + "\x1a" + kClean,
       Record("PA3GVR", "One", {"a"}),
       kPrefix + "8: warning: bulletin 1: a Ctrl-Z ends the export's data here; the " +
           std::to_string(kClean.size()) +
           " bytes after it, with every bulletin in them, were not converted\n"},
      {"a Ctrl-Z as the last byte",
       {kCall},
       Bulletin("One", {"a"}) + kClean + "\x1a",
       Record("PA3GVR", "One", {"a"}) + kCleanRecord,
       ""},
      {"lines before the first bulletin",
       {kCall},
       "saved by the reader\r\n\r\n" + kClean,
       "/EX\r\n/EX\r\n" + kCleanRecord,
       kPrefix +
           "1: warning: bulletins 1 to 2: 2 lines come before the first bulletin; each becomes a "
           "record of a lone \"/EX\", which FBB passes over, but BPQ reads the first as a command "
           "(\"Bad Import Line\") and imports nothing more of the file\n"},
      {"NUL bytes",
       {kCall},
       Bulletin("One", {std::string("a\0b\0", 4)}) + kClean,
       Record("PA3GVR", "One", {"ab"}) + kCleanRecord,
       "korvelt: W: warning: 2 NUL bytes were dropped from the lines; the BBS receives the lines "
       "without them\n"},
      {"LF line ends",
       {kCall},
       "a\nb\nc\n",
       "/EX\r\n",
       "korvelt: W: warning: no bulletin found in 1 line: its lines end in LF alone: the export "
       "must "
       "keep its CR LF line ends; the import file holds only \"/EX\" records\n"},
      {"a re-encoded export",
       {kCall},
       "\xE2\x94\x80 Area: ALL\r\nx\r\n",
       "/EX\r\n/EX\r\n",
       "korvelt: W: warning: no bulletin found in 2 lines: it holds the marker line in UTF-8 "
       "(\"\xE2\x94\x80 Area:\"): the export was re-encoded, and must stay in code page 437; the "
       "import "
       "file holds only \"/EX\" records\n"},
      {"no export at all",
       {kCall},
       "Dear all,\r\n",
       "/EX\r\n",
       "korvelt: W: warning: no bulletin found in 1 line: no line starts with the marker "
       "\"\xE2\x94\x80 Area:\" (the byte 0xC4, a blank, \"Area:\"); the import file holds only "
       "\"/EX\" records\n"},
      {"more than twenty of a kind",
       {kCall},
       manyEnds + kClean,
       manyRecords + kCleanRecord,
       manyErrors},
  };
  for (const Case& c : cases) {
    // A new drive for each case, so that an import file from an earlier run cannot be taken for
    // the one expected now.
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
    testing::ProgramOptions options{drive.root(), {}, c.arguments, {}};
    options.environment = {"LC_ALL=C.UTF-8"};  // the marker's glyph is quoted as it stands
    const auto result = testing::RunProgram(options);
    // A hazard is told but is no failure: the plain run ends with 0 even where the BBS would lose
    // bulletins. Compare the status 3 of the --check run further down.
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), c.import) << c.name;
    const auto rows = Rows(result.output);
    EXPECT_EQ(rows.size(), 25u) << c.name;
    // A wrong row count has already failed above without ending the test, so this guard keeps the
    // two lookups from reading past the end.
    if (rows.size() == 25) {
      EXPECT_EQ(rows[4], "C:\\") << c.name;
      EXPECT_EQ(rows[5], "IMPORT01.FBB") << c.name;
    }
    // A copy, because the row is const and the path of the drive is known only inside the loop.
    std::string errors = c.errors;
    const std::string path = (drive / "TEMP/IMPORT").string();
    // "korvelt: " is nine characters, so the W stands at at + 9. The search resumes behind the
    // inserted path and does not look into it. The call-sign messages start with "korvelt:
    // warning", with a small w and no colon after it, and stay as they are.
    for (std::size_t at = 0; (at = errors.find("korvelt: W:", at)) != std::string::npos;) {
      errors.replace(at + 9, 1, path);
      at += 9 + path.size();
    }
    EXPECT_EQ(result.errors, errors) << c.name;
  }
}

// The same export is run in two locales and the texts differ in the quoted marker alone. The byte
// is also spelled out as 0xC4 in plain ASCII, so the message can be understood where the glyph
// cannot be shown.
TEST(WarningsTest, ExportBytesComeInTheLocalesCharacterSet) {
  // The marker is quoted as the screen would show it there, with its stand-in where the
  // character set has no line.
  const struct {
    const char* locale;
    std::string marker;
  } cases[] = {{"C.UTF-8", "\xE2\x94\x80 Area:"}, {"C", "- Area:"}};
  for (const auto& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", "Dear all,\r\n");
    testing::ProgramOptions options{drive.root(), {}, {kCall}, {}};
    // LC_ALL outranks the other locale variables, so the result does not depend on the locale in
    // which the tests are started.
    options.environment = {std::string("LC_ALL=") + c.locale};
    const auto result = testing::RunProgram(options);
    EXPECT_EQ(result.errors, "korvelt: " + (drive / "TEMP/IMPORT").string() +
                                 ": warning: no bulletin found in 1 line: no line starts with the "
                                 "marker \"" + c.marker +
                                 "\" (the byte 0xC4, a blank, \"Area:\"); the import file holds "
                                 "only \"/EX\" records\n")
        << c.locale;
  }
}

// Each BBS's own reading: the same export told for both, for FBB alone and for BPQ alone, and
// the files the same in every case.
TEST(WarningsTest, EachBbsIsToldWhatItDoes) {
  // The three texts are written out separately because none can be derived from another by
  // cutting: the joint warning often merges two effects into one sentence, and for BPQ alone a
  // "mended" note can take the place of the warning about an end.
  struct Case {
    const char* name;
    std::string exportBytes;
    std::string both;  // the warnings after the prefix "W:<line>: warning: bulletin <n>: "
    // Empty where FBB has nothing to lose, as with an empty body, which it stores as such. The run
    // for FBB alone then has to stay silent.
    std::string fbb;
    // A text with "mended: " in it also tells the loop below that this run's import file may
    // differ from the other two.
    std::string bpq;
  };
  // In the plural, because both BBSes act alike here; the column for FBB alone needs the singular
  // of the next string.
  const std::string ends = "; FBB and BPQ end the bulletin here and read the rest as commands";
  const std::string fbbEnds = "; FBB ends the bulletin here and reads the rest as commands";
  // Added where BPQ reaches the end of a message without a body line. With the body {"/EX",
  // "hello"} the "/EX" comes first, so nothing stands before it.
  const std::string crash = "; BPQ crashes on it (the BBS process ends; nothing after it is imported)";
  const Case cases[] = {
      {"an end that only FBB takes",
       Bulletin("One", {"a", "/EX now"}) + kClean,
       "8: 1: line starts with \"/EX\"" + fbbEnds + "; BPQ stores the line\n",
       "8: 1: line starts with \"/EX\"" + fbbEnds + "\n", ""},
      {"an end before a line of one word",
       Bulletin("One", {"/EX", "hello"}) + kClean,
       "7: 1: line starts with \"/EX\"" + ends + "\n7: 1: line \"/EX\" ends a message that has no "
       "body line" + crash + "\n",
       "7: 1: line starts with \"/EX\"" + fbbEnds + "\n",
       "7: 1: mended: a blank put before \"/EX\", where BPQ would end the bulletin\n"},
      {"a line after the end that both read as a send command",
       Bulletin("One", {"a", "/EX", "So long"}) + kClean,
       "8: 1: line starts with \"/EX\"" + ends + "\n9: 1: after the end, FBB and BPQ read \"So "
       "long\" as a send command and store a stray message from the lines after it\n9: 1: FBB's "
       "stray message takes the record's \"/EX\" for its title and runs on into the next "
       "bulletin\n9: 1: BPQ's stray message has no body line" + crash + "\n14: 2: FBB stores this "
       "bulletin inside the stray message that began in the bulletin before\n",
       "8: 1: line starts with \"/EX\"" + fbbEnds + "\n9: 1: after the end, FBB reads \"So long\" "
       "as a send command and stores a stray message from the lines after it\n9: 1: FBB's stray "
       "message takes the record's \"/EX\" for its title and runs on into the next bulletin\n14: "
       "2: FBB stores this bulletin inside the stray message that began in the bulletin before\n",
       "8: 1: mended: a blank put before \"/EX\", where BPQ would end the bulletin\n"},
      {"three words after the end",
       Bulletin("One", {"a", "/ex", "see you all", "b"}) + kClean,
       "8: 1: line starts with \"/ex\"" + ends + "\n9: 1: after the end, BPQ reads \"see you "
       "all\" as a command (\"Invalid Format\") and passes over the lines up to the next "
       "\"/EX\"; FBB passes over it\n",
       "8: 1: line starts with \"/ex\"" + fbbEnds + "\n",
       "8: 1: mended: a blank put before \"/ex\", where BPQ would end the bulletin\n"},
      {"an empty body", Bulletin("One", {}) + kClean,
       "5: 1: the message ends here without a body line" + crash +
           "; FBB stores it with an empty body\n",
       "",
       "5: 1: mended: an empty body line put in, as BPQ crashes on a message without one\n"},
      {"a title that spills a command into FBB's body",
       Bulletin(std::string(71, 'T') + "/AB", {"a"}) + kClean,
       "5: 1: title of 74 characters; FBB and BPQ cut it to 60\n",
       "5: 1: title of 74 characters; FBB cuts it to 60\n",
       "5: 1: title of 74 characters; BPQ cuts it to 60\n"},
      {"a title with an LF",
       Bulletin("Part one\n/EX", {"a"}) + kClean,
       "5: 1: the title holds an LF at byte 9; FBB and BPQ end it there and make the rest the "
       "first body line\n5: 1: \"/EX\" follows an LF inside the line, which the BBS reads as a line "
       "end" + ends + "\n5: 1: line \"/EX\" ends a message that has no body line" + crash + "\n",
       "5: 1: the title holds an LF at byte 9; FBB ends it there and makes the rest the first "
       "body line\n5: 1: \"/EX\" follows an LF inside the line, which the BBS reads as a line "
       "end" + fbbEnds + "\n",
       "5: 1: the title holds an LF at byte 9; BPQ ends it there and makes the rest the first "
       "body line\n5: 1: mended: a blank put before \"/EX\", where BPQ would end the bulletin\n"},
      {"forwarding headers",
       Bulletin("One", {"R:200101/0914Z @:PI8HGL $:HZ001", "a"}) +
           Bulletin("Two", {"R:200101/0914Z @:PI8HGL $:HZ001", "b"}) + kClean,
       "7: 1: the body starts with an \"R:\" line; FBB takes it for a forwarding header and takes "
       "the bulletin's date and its BID \"HZ001\" from it; BPQ holds the bulletin for its date "
       "(\"Message too old\")\n15: 2: the body starts with an \"R:\" line; FBB takes it for a "
       "forwarding header and takes the bulletin's date and its BID \"HZ001\" from it, and drops "
       "it as a duplicate of bulletin 1; BPQ holds the bulletin for its date (\"Message too "
       "old\")\n",
       "7: 1: the body starts with an \"R:\" line; FBB takes it for a forwarding header and takes "
       "the bulletin's date and its BID \"HZ001\" from it\n15: 2: the body starts with an \"R:\" "
       "line; FBB takes it for a forwarding header and takes the bulletin's date and its BID "
       "\"HZ001\" from it, and drops it as a duplicate of bulletin 1\n",
       "7: 1: the body starts with an \"R:\" line; BPQ holds the bulletin for its date (\"Message "
       "too old\")\n15: 2: the body starts with an \"R:\" line; BPQ holds the bulletin for its "
       "date (\"Message too old\")\n"},
  };
  // FBB gets no date from this line and so has no warning, which leaves the joint text equal to
  // the one for BPQ.
  const Case undated = {
      "an R: line FBB cannot date",
      Bulletin("One", {"R:hello world", "a"}) + kClean,
      "7: 1: the body starts with an \"R:\" line; BPQ holds the bulletin for its date (\"Message "
      "too old\")\n",
      "",
      "7: 1: the body starts with an \"R:\" line; BPQ holds the bulletin for its date (\"Message "
      "too old\")\n"};
  // Without a line number the warning concerns the export as a whole.
  auto expand = [](const std::string& path, const std::string& short_) {
    std::string full;
    for (std::size_t at = 0; at < short_.size();) {
      // A short warning has to end in a newline, the last one included: without it find gives
      // npos, end + 1 wraps to 0 and the loop would start again from the top.
      const std::size_t end = short_.find('\n', at);
      const std::string line = short_.substr(at, end - at);
      // In "8: 1: line starts" the first ": " is at 1 and the second at 4, so the line number is
      // "8", the bulletin is the 4 - 1 - 2 = 1 character at 3, and the text starts at 6. A later
      // ": " in the text is not looked for and stays in it.
      const std::size_t colon = line.find(": ");
      const std::size_t second = line.find(": ", colon + 2);
      full += "korvelt: " + path + ":" + line.substr(0, colon) + ": warning: bulletin " +
              line.substr(colon + 2, second - colon - 2) + ": " + line.substr(second + 2) + "\n";
      at = end + 1;
    }
    return full;
  };
  // Copied into a vector, since the array cannot grow by the undated case.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back(undated);
  for (const Case& c : all) {
    // Holds the import file of the first run, the one without --bbs, as the measure for the other
    // two. The order of the pairs matters: with BPQ first, a mended file would become the measure.
    std::string files;
    for (const auto& [bbs, expected] : {std::pair<std::string, std::string>{"", c.both},
                                        {"--bbs=fbb", c.fbb},
                                        {"--bbs=bpq", c.bpq}}) {
      testing::TempDrive drive;
      WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
      std::vector<std::string> arguments = {kCall};
      // Left out when empty, as an empty string would still be passed on as an argument of its
      // own.
      if (!bbs.empty()) arguments.push_back(bbs);
      const auto result = testing::RunProgram({drive.root(), {}, arguments, {}});
      EXPECT_EQ(result.status, 0) << c.name << " " << bbs;
      EXPECT_EQ(result.errors, expand((drive / "TEMP/IMPORT").string(), expected))
          << c.name << " " << bbs;
      // --bbs bpq shapes the files where BPQ would stop or crash (MendTest holds them).
      const std::string written = ReadFile(drive / "TEMP/IMPORT01.FBB");
      if (files.empty()) files = written;
      // The exemption covers the BPQ run of a mended case and nothing more; the run for FBB must
      // write the same bytes as the first run in every case.
      if (bbs != "--bbs=bpq" || c.bpq.find("mended: ") == std::string::npos) {
        EXPECT_EQ(written, files) << c.name << " " << bbs;
      }
    }
  }
}

// The mark stands right before the first marker. The expected file has no lone "/EX" record in
// front, so the mark did not turn the marker line into a line before the first bulletin. The
// Ctrl-Z at the end has just CR LF behind it, which is no lost data, and so it gets no warning.
TEST(WarningsTest, AByteOrderMarkIsLeftOutAndADosEndIsNoHazard) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", "\xEF\xBB\xBF" + Bulletin("One", {"a"}) + kClean + "\x1A\r\n");
  const auto result = testing::RunProgram({drive.root(), {}, {kCall}, {}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), Record("PA3GVR", "One", {"a"}) + kCleanRecord);
  EXPECT_EQ(result.errors, "korvelt: " + (drive / "TEMP/IMPORT").string() +
                               ":1: warning: the export starts with a UTF-8 byte-order mark (the "
                               "bytes 0xEF 0xBB 0xBF); it was left out, as it is no part of the "
                               "first line\n");
}

TEST(WarningsTest, RepeatedHeadersUnderBidAreRefusedDuplicates) {
  testing::TempDrive drive;
  // Bulletins 1 and 3 share their title but not their text, "a" against "other text". The BID
  // comes from the marker and header lines, so the different text does not keep them apart.
  const std::string exportBytes = Bulletin("One", {"a"}) + Bulletin("Two", {"b"}) +
                                  Bulletin("One", {"other text"}) + kClean;
  WriteFile(drive / "TEMP/IMPORT", exportBytes);
  const std::string path = (drive / "TEMP/IMPORT").string();
  const auto check = testing::RunProgram({drive.root(), {}, {kCall, "--bid", "--check"}, {}});
  // The duplicate counts as one bulletin that would not arrive, and this is what turns the status
  // of --check to 3.
  EXPECT_EQ(check.status, 3);
  // The warning names the export by its host path, the closing summary by its DOS path.
  EXPECT_EQ(check.errors,
            "korvelt: " + path +
                ": warning: bulletin 3: its marker and header lines repeat those of bulletin 1, so "
                "--bid gives it the same BID; FBB and BPQ refuse it as a duplicate\nkorvelt: 4 "
                "bulletins in \\TEMP\\IMPORT; 1 would not reach the BBS whole; 0 would be stored "
                "changed\n");
  // Without --bid each gets a BID of the BBS's own.
  const auto plain = testing::RunProgram({drive.root(), {}, {kCall, "--check"}, {}});
  // The same export and the same --check end with 0, so the status above is owed to --bid and not
  // to the export.
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.errors,
            "korvelt: 4 bulletins in \\TEMP\\IMPORT; 0 would not reach the BBS whole; 0 would be "
            "stored changed\n");
}

// With a regular file the warning counts the bytes left behind the Ctrl-Z. A FIFO has no size to
// count from, so the text says that nothing after it was read.
TEST(WarningsTest, ACtrlZInAFifoSaysNothingAfterItWasRead) {
  testing::TempDrive drive;
  // mkfifo makes no missing parent directories.
  std::filesystem::create_directories(drive / "TEMP");
  ASSERT_EQ(mkfifo((drive / "TEMP/IMPORT").c_str(), 0600), 0);
  // Started before the open below, because opening a FIFO for writing blocks until a reader has it
  // open.
  testing::ProgramProcess process({drive.root(), {}, {kCall}, {}});
  const int writer = open((drive / "TEMP/IMPORT").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string sent = Bulletin("One", {"a\x1a"}) + kClean;
  // A short write ends the test here, since the checks below would otherwise judge a cut export.
  ASSERT_EQ(write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  // Closed before the wait, so that a program reading on would find the end of the data; with the
  // writer still open, both sides could wait for each other.
  close(writer);
  const auto result = process.Wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), Record("PA3GVR", "One", {"a"}));
  EXPECT_EQ(result.errors, "korvelt: " + (drive / "TEMP/IMPORT").string() +
                               ":7: warning: bulletin 1: a Ctrl-Z ends the export's data here; "
                               "nothing after it was read, so no bulletin in it was converted\n");
}

}  // namespace
}  // namespace korvelt
