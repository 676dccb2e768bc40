// --mend and --bbs bpq: hazard bulletins, each with a clean one after it, against literal
// import files; each change told as "mended:", and every clean bulletin's record the same
// bytes as without the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/fbb_expectations.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::Conversion;
using testing::ReadFile;

const std::filesystem::path kExpected = std::filesystem::path(KORVELT_SOURCE_DIR) / "tests/e2e/expected";

// One bulletin for each rule, the clean "after N" behind each.
const std::vector<std::pair<std::string, std::vector<std::string>>> kHazards = {
    {"end", {"one", "/EX", "So long"}},          // FBB and BPQ end here
    {"end and more", {"one", "/EX now"}},         // FBB ends here
    {"abort", {"/abort"}},                        // FBB drops it
    {"piece", {std::string(79, 'x') + "/ex", "y"}},  // FBB ends at byte 80
    // The blank before "/EX" moves "/AB" to byte 80, where FBB's next piece starts.
    {"two pieces", {"/EX" + std::string(75, 'x') + "/AB tail"}},
    {"line feeds", {"abc\n/EX\nR:x"}},
    {"R: at the top", {"R:261227/0914Z $:X", "b"}},
    {std::string(70, 't') + " long", {"b"}},
    {std::string(50, 't') + std::string(30, ' '), {"b"}},  // FBB's empty first line
    {"title\n/EX with an LF", {"b"}},
    {"empty body", {}},
    {"exact end first", {"/eX"}},
};

std::string HazardExport() {
  std::string exportBytes = "a line before the first bulletin\r\n";
  for (std::size_t i = 0; i < kHazards.size(); ++i) {
    exportBytes += Bulletin(kHazards[i].first, kHazards[i].second);
    exportBytes += Bulletin("after " + std::to_string(i + 1), {"fine"});
  }
  return exportBytes;
}

std::vector<std::string> MendedLines(const std::string& errors) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < errors.size();) {
    const std::size_t end = errors.find('\n', at);
    std::string line = errors.substr(at, end - at);
    const std::size_t warning = line.find(": warning: ");
    if (line.find("mended: ") != std::string::npos) lines.push_back(line.substr(warning + 11));
    at = end == std::string::npos ? errors.size() : end + 1;
  }
  return lines;
}

// The record of the bulletin with this title line, "/EX" included.
std::string RecordOf(const std::string& import, const std::string& title) {
  const std::size_t at = import.find("\r\n" + title + "\r\n");
  const std::size_t start = import.rfind("SB ", at);
  const std::size_t end = import.find("\r\n/EX\r\n", at) + 7;
  return import.substr(start, end - start);
}

TEST(MendTest, ShapesTheRecordsAsTheLiteralFilesSay) {
  const std::string exportBytes = HazardExport();
  const Conversion plain(exportBytes, {"/CALL", "PA3GVR"});
  ASSERT_EQ(plain.files().size(), 1u);
  const std::string plainImport = ReadFile(plain.files()[0]);
  const struct {
    std::vector<std::string> options;
    const char* expected;
    std::vector<std::string> told;
  } modes[] = {
      {{"--bbs", "bpq"},
       "mend-bbs-bpq-IMPORT01.FBB",
       {"bulletin 1: mended: 1 line comes before the first bulletin; its record of a lone \"/EX\" "
        "was left out, as BPQ reads such a record as a command (\"Bad Import Line\") and imports "
        "nothing more of the file",
        "bulletin 2: mended: a blank put before \"/EX\", where BPQ would end the bulletin",
        "bulletin 12: mended: a blank put before \"/EX\", where BPQ would end the bulletin",
        "bulletin 22: mended: an empty body line put in, as BPQ crashes on a message without one",
        "bulletin 24: mended: a blank put before \"/eX\", where BPQ would end the bulletin"}},
      {{"--mend"},
       "mend-IMPORT01.FBB",
       {"bulletin 1: mended: 1 line comes before the first bulletin; its record of a lone \"/EX\" "
        "was left out, as BPQ reads such a record as a command (\"Bad Import Line\") and imports "
        "nothing more of the file",
        "bulletin 2: mended: a blank put before \"/EX\", where FBB and BPQ would end the bulletin",
        "bulletin 4: mended: a blank put before \"/EX\", where FBB would end the bulletin",
        "bulletin 6: mended: a blank put before \"/ab\", where FBB would drop the bulletin",
        "bulletin 8: mended: a blank put before \"/ex\" at byte 80, where FBB would end the "
        "bulletin",
        "bulletin 10: mended: a blank put before \"/EX\", where FBB would end the bulletin",
        "bulletin 10: mended: a blank put before \"/AB\" at byte 79, where FBB would drop the "
        "bulletin",
        "bulletin 12: mended: the LF at byte 4 made a line end (CR LF), as FBB and BPQ would read "
        "it",
        "bulletin 12: mended: a blank put before \"/EX\", where FBB and BPQ would end the bulletin",
        "bulletin 12: mended: the LF at byte 8 made a line end (CR LF), as FBB and BPQ would read "
        "it",
        "bulletin 14: mended: a blank put before the \"R:\" line at the top of the body, which FBB "
        "would take for a forwarding header and BPQ would date the bulletin by",
        "bulletin 16: mended: title of 75 characters cut to 60, as FBB and BPQ would keep it",
        "bulletin 18: mended: the title's trailing blanks left out, which would make FBB start "
        "the body with an empty line",
        "bulletin 20: mended: the LF at byte 14 made a line end (CR LF), as FBB and BPQ would "
        "read it: the rest is the first body line",
        "bulletin 20: mended: a blank put before \"/EX\", where FBB would end the bulletin",
        "bulletin 22: mended: an empty body line put in, as BPQ crashes on a message without one",
        "bulletin 24: mended: a blank put before \"/eX\", where FBB and BPQ would end the "
        "bulletin"}},
      {{"--bbs", "bpq", "--mend"},
       "mend-bbs-bpq-mend-IMPORT01.FBB",
       {"bulletin 1: mended: 1 line comes before the first bulletin; its record of a lone \"/EX\" "
        "was left out, as BPQ reads such a record as a command (\"Bad Import Line\") and imports "
        "nothing more of the file",
        "bulletin 2: mended: a blank put before \"/EX\", where BPQ would end the bulletin",
        "bulletin 12: mended: the LF at byte 4 made a line end (CR LF), as BPQ would read it",
        "bulletin 12: mended: a blank put before \"/EX\", where BPQ would end the bulletin",
        "bulletin 12: mended: the LF at byte 8 made a line end (CR LF), as BPQ would read it",
        "bulletin 14: mended: a blank put before the \"R:\" line at the top of the body, which BPQ "
        "would date the bulletin by",
        "bulletin 16: mended: title of 75 characters cut to 60, as BPQ would keep it",
        "bulletin 20: mended: the LF at byte 14 made a line end (CR LF), as BPQ would read it: "
        "the rest is the first body line",
        "bulletin 22: mended: an empty body line put in, as BPQ crashes on a message without one",
        "bulletin 24: mended: a blank put before \"/eX\", where BPQ would end the bulletin"}},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.expected);
    std::vector<std::string> arguments = mode.options;
    arguments.insert(arguments.end(), {"/CALL", "PA3GVR"});
    const Conversion shaped(exportBytes, arguments);
    ASSERT_EQ(shaped.result().status, 0);
    ASSERT_EQ(shaped.files().size(), 1u);
    const std::string import = ReadFile(shaped.files()[0]);
    EXPECT_EQ(import, ReadFile(kExpected / mode.expected));
    EXPECT_EQ(MendedLines(shaped.result().errors), mode.told);
    for (std::size_t i = 0; i < kHazards.size(); ++i) {
      const std::string title = "after " + std::to_string(i + 1);
      EXPECT_EQ(RecordOf(import, title), RecordOf(plainImport, title));
    }
  }
}

// What --mend cannot mend still keeps --check's status 3; what it can, no longer does.
TEST(MendTest, CheckTellsWhatWouldStillNotReachWhole) {
  const std::string exportBytes = HazardExport();
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"--check", "/CALL", "PA3GVR"}, 3},
      {{"--check", "--mend", "/CALL", "PA3GVR"}, 0},
      {{"--check", "--mend", "/CALL", "PA.3"}, 3},
  };
  for (const auto& check : cases) {
    const Conversion run(exportBytes, check.arguments);
    EXPECT_EQ(run.result().status, check.status) << run.result().errors;
    EXPECT_TRUE(run.files().empty());
    const bool mends = std::find(check.arguments.begin(), check.arguments.end(), "--mend") !=
                       check.arguments.end();
    EXPECT_EQ(MendedLines(run.result().errors).size(), mends ? 17u : 0u);
  }
}

}  // namespace
}  // namespace korvelt
