// What the BBS will make of the run, told on standard error: one small export per hazard, each
// followed by a clean bulletin. The warning must name the right bulletin and line, and nothing
// else may change: the import file is what the conversion always wrote, and standard output is
// the same 25 lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
using testing::ReadFile;
using testing::Rows;
using testing::WriteFile;

const std::string kCall = "/CALL PA3GVR";

// One import record of single-file mode.
std::string Record(const std::string& call, const std::string& title,
                   const std::vector<std::string>& body) {
  std::string record = "SB dignet  @ NLD < " + call + "\r\n" + title + "\r\n";
  for (const auto& line : body) record += line + "\r\n";
  return record + "/EX\r\n";
}

const std::string kClean = Bulletin("Clean", {"fine"});
const std::string kCleanRecord = Record("PA3GVR", "Clean", {"fine"});
// "W" stands for "korvelt: <host path of the export>".
const std::string kPrefix = "korvelt: W:";

TEST(WarningsTest, EachHazardIsToldAndChangesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string exportBytes;
    std::string import;  // IMPORT01.FBB
    std::string errors;
  };
  const std::string longTitle(61, 'T');
  const std::string spillingTitle(78, 'S');
  const std::string piece80 = std::string(79, 'x') + "/ab";
  const std::string piece159 = std::string(158, 'y') + "/EX stop";
  std::vector<std::string> manyEnds;
  for (int i = 0; i < 23; ++i) manyEnds.push_back("/EX");
  std::string manyErrors;
  for (int line = 7; line < 27; ++line) {
    manyErrors += kPrefix + std::to_string(line) +
                  ": warning: bulletin 1: line starts with \"/EX\"; FBB and BPQ end the bulletin "
                  "here and read the rest as commands\n";
  }
  manyErrors +=
      "korvelt: W: warning: 3 more body lines that end the bulletin (\"/EX\") not told one by "
      "one\n";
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
      {"a call of six with an SSID", {"/CALL PA3GVR-5"}, kClean, kCleanRecord, ""},
      {"a call that took in the next option",
       {"/CALL W1AW /LOCAL"},
       kClean,
       "SB dignet  < W1AW /\r\nClean\r\nfine\r\n/EX\r\n",
       "korvelt: warning: call sign \"W1AW /\": it holds a blank and \"/\", since /CALL takes the "
       "six "
       "characters after it whatever they are; the BBS refuses every bulletin of this run; for a "
       "call shorter than six characters put /CALL last on the line: ... /CALL W1AW\n"},
      {"a call with a period",
       {"/CALL PA3.AB"},
       kClean,
       Record("PA3.AB", "Clean", {"fine"}),
       "korvelt: warning: call sign \"PA3.AB\": it holds \".\", which the BBS refuses in a sender; "
       "the "
       "BBS refuses every bulletin of this run\n"},
      {"an empty call",
       {"/CALL"},
       kClean,
       Record("", "Clean", {"fine"}),
       "korvelt: warning: call sign \"\": nothing stands after /CALL; the BBS refuses every "
       "bulletin "
       "of this run; give your call with /CALL <call>\n"},
      {"a call after a longer option name",
       {"/CALLSIGN", "PA3GVR"},
       kClean,
       Record("IGN PA", "Clean", {"fine"}),
       "korvelt: warning: call sign \"IGN PA\": it holds a blank, since /CALL takes the six "
       "characters after the one that follows it, whatever they are; the BBS refuses every "
       "bulletin of this run; give the call as /CALL <call>, last on the line for a call shorter "
       "than six characters\n"},
      {"a call after two blanks",
       {"/CALL  PA3GV"},
       kClean,
       Record(" PA3GV", "Clean", {"fine"}),
       "korvelt: warning: call sign \" PA3GV\": it holds a blank, since /CALL takes the six "
       "characters after the one blank that follows it; the BBS refuses every bulletin of this "
       "run; put one blank between /CALL and the call\n"},
      {"a call with a byte beyond ASCII",
       {"/CALL P\xC4" "3GVR"},
       kClean,
       Record("P\xC4" "3GVR", "Clean", {"fine"}),
       "korvelt: warning: call sign \"P<0xC4>3GVR\": it holds the byte 0xC4, which the BBS "
       "refuses in a sender; the BBS refuses every bulletin of this run\n"},
      {"no call", {}, kClean, Record("NOCALL", "Clean", {"fine"}), testing::kNoCallWarning},
      {"a body line that ends the bulletin",
       {kCall},
       Bulletin("One", {"a", "/Exit now"}) + kClean,
       Record("PA3GVR", "One", {"a", "/Exit now"}) + kCleanRecord,
       kPrefix +
           "8: warning: bulletin 1: line starts with \"/Ex\"; FBB and BPQ end the bulletin here "
           "and read the rest as commands\n"},
      {"a piece that drops the bulletin",
       {kCall},
       Bulletin("One", {piece80}) + kClean,
       Record("PA3GVR", "One", {piece80}) + kCleanRecord,
       kPrefix +
           "7: warning: bulletin 1: \"/ab\" at byte 80 starts a 79-byte piece, as FBB reads the "
           "line; FBB drops the bulletin\n"},
      {"a third piece that ends the bulletin",
       {kCall},
       Bulletin("One", {"a", "b", piece159}) + kClean,
       Record("PA3GVR", "One", {"a", "b", piece159}) + kCleanRecord,
       kPrefix +
           "9: warning: bulletin 1: \"/EX\" at byte 159 starts a 79-byte piece, as FBB reads the "
           "line; FBB ends the bulletin here and reads the rest as commands\n"},
      {"a forwarding header at the top",
       {kCall},
       Bulletin("One", {"R:261227/0914Z @:PI8HGL", "a"}) + kClean,
       Record("PA3GVR", "One", {"R:261227/0914Z @:PI8HGL", "a"}) + kCleanRecord,
       kPrefix + "7: warning: bulletin 1: the body starts with an \"R:\" line; FBB reads it as a "
                 "forwarding header, takes the BID and date from it and may drop the bulletin as a "
                 "duplicate\n"},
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
           "spills it into the body (an empty line, or its tail as the first body line)\n"},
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
           "record of a lone \"/EX\"\n"},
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
       Bulletin("One", manyEnds) + kClean,
       Record("PA3GVR", "One", manyEnds) + kCleanRecord,
       manyErrors},
  };
  for (const Case& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
    testing::ProgramOptions options{drive.root(), {}, c.arguments, {}};
    options.environment = {"LC_ALL=C.UTF-8"};  // the marker's glyph is quoted as it stands
    const auto result = testing::RunProgram(options);
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(ReadFile(drive / "TEMP/IMPORT01.FBB"), c.import) << c.name;
    const auto rows = Rows(result.output);
    EXPECT_EQ(rows.size(), 25u) << c.name;
    if (rows.size() == 25) {
      EXPECT_EQ(rows[4], "C:\\") << c.name;
      EXPECT_EQ(rows[5], "IMPORT01.FBB") << c.name;
    }
    std::string errors = c.errors;
    const std::string path = (drive / "TEMP/IMPORT").string();
    for (std::size_t at = 0; (at = errors.find("korvelt: W:", at)) != std::string::npos;) {
      errors.replace(at + 9, 1, path);
      at += 9 + path.size();
    }
    EXPECT_EQ(result.errors, errors) << c.name;
  }
}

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

TEST(WarningsTest, ACtrlZInAFifoSaysNothingAfterItWasRead) {
  testing::TempDrive drive;
  std::filesystem::create_directories(drive / "TEMP");
  ASSERT_EQ(mkfifo((drive / "TEMP/IMPORT").c_str(), 0600), 0);
  testing::ProgramProcess process({drive.root(), {}, {kCall}, {}});
  const int writer = open((drive / "TEMP/IMPORT").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string sent = Bulletin("One", {"a\x1a"}) + kClean;
  ASSERT_EQ(write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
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
