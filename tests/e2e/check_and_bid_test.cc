// The two options that change the run: --check reads and judges without touching the drive,
// and --bid gives every SB line a BID that stays the same for the same bulletin.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::ReadFile;
using testing::WriteFile;

// Runs the program on scratch drives and judges --check and --bid from outside: by exit status, by
// the two output streams and by what is left on the drive. The check cases take a Snapshot once
// the export is written and another after the run, and the two must be equal. The BID tests
// convert an export, pull the SB lines out of IMPORT01.FBB with SbLines and compare the BIDs at
// their ends. Every run has its own drive, so nothing carries over.
const std::filesystem::path kSource = KORVELT_SOURCE_DIR;

// Every entry below root with its bytes and modification time, for "nothing changed".
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  // Keys are paths relative to the root, so two maps are equal only when the same entries exist in
  // the same state; a file added or removed shows up just as a changed one does.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat status;
    lstat(entry.path().c_str(), &status);
    // The time goes in with its nanoseconds because a file rewritten with the same bytes differs
    // in nothing else.
    std::string state = std::to_string(status.st_mode) + " " +
                        std::to_string(status.st_mtim.tv_sec) + "." +
                        std::to_string(status.st_mtim.tv_nsec) + " ";
    if (entry.is_regular_file()) state += ReadFile(entry.path());
    entries[std::filesystem::relative(entry.path(), root).string()] = state;
  }
  return entries;
}

// The SB lines of an import file, in order.
std::vector<std::string> SbLines(const std::string& import) {
  std::vector<std::string> lines;
  // The search resumes at the line end just found, so a line is taken once. If the last line lacks
  // its CR LF, end is npos: substr then takes the rest, and the next find from npos ends the loop.
  for (std::size_t at = 0; (at = import.find("SB dignet", at)) != std::string::npos;) {
    const std::size_t end = import.find("\r\n", at);
    lines.push_back(import.substr(at, end - at));
    at = end;
  }
  return lines;
}

TEST(CheckTest, JudgesWithoutTouchingTheDrive) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string exportBytes;
    // 0 when every bulletin arrives whole, even if some are stored changed; 3 when one is lost or
    // the export holds none.
    int status;
    // Only the end of standard error is compared, since other lines may come before the summary.
    std::string lastError;
  } cases[] = {
      {"clean",
       {"--check", "/CALL PA3GVR"},
       Bulletin("One", {"a"}) + Bulletin("Two", {"b"}),
       0,
       "korvelt: 2 bulletins in \\TEMP\\IMPORT; 0 would not reach the BBS whole; 0 would be "
       "stored changed\n"},
      {"a bulletin lost",
       {"/CALL PA3GVR", "--check"},
       Bulletin("One", {"a", "/ex now"}) + Bulletin("Two", {"b"}),
       3,
       "korvelt: 2 bulletins in \\TEMP\\IMPORT; 1 would not reach FBB whole; 0 would be stored "
       "changed\n"},
      {"the same, for BPQ alone",
       {"/CALL PA3GVR", "--check", "--bbs", "bpq"},
       Bulletin("One", {"a", "/ex now"}) + Bulletin("Two", {"b"}),
       0,
       "korvelt: 2 bulletins in \\TEMP\\IMPORT; 0 would not reach BPQ whole; 0 would be stored "
       "changed\n"},
      {"a crash, which takes the rest with it",
       {"/CALL PA3GVR", "--check"},
       Bulletin("One", {}) + Bulletin("Two", {"b"}),
       3,
       "korvelt: 2 bulletins in \\TEMP\\IMPORT; 2 would not reach BPQ whole; 0 would be stored "
       "changed; BPQ would crash\n"},
      {"the call sign holds every bulletin on BPQ",
       {"--check", "--bid"},
       Bulletin("One", {"a"}),
       3,
       "korvelt: 1 bulletin in \\TEMP\\IMPORT; 1 would not reach BPQ whole; 0 would be stored "
       "changed\n"},
      {"changes alone end well; batch mode reads it all the same",
       {"--check", "/CALL PA3GVR /B .5"},
       Bulletin("One", {"a"}) + Bulletin(std::string(61, 'T'), {"b"}),
       0,
       "korvelt: 2 bulletins in \\TEMP\\IMPORT; 0 would not reach the BBS whole; 1 would be "
       "stored changed (titles cut)\n"},
      {"no bulletin",
       {"--check", "/CALL PA3GVR"},
       "just a line\r\n",
       3,
       "korvelt: 0 bulletins in \\TEMP\\IMPORT; 0 would not reach the BBS whole; 0 would be "
       "stored changed\n"},
  };
  for (const auto& c : cases) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", c.exportBytes);
    WriteFile(drive / "TEMP/IMPORT01.FBB", "an earlier run's");
    // An empty file would keep its bytes if the run merely opened and truncated it, so here only
    // the time in the Snapshot can give that away.
    WriteFile(drive / "TEMP/IMPORT02.FBB", "");
    const auto before = Snapshot(drive.root());
    const auto result = testing::RunProgram({drive.root(), {}, c.arguments, {}});
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_TRUE(result.errors.ends_with(c.lastError)) << c.name << "\n" << result.errors;
    EXPECT_EQ(Snapshot(drive.root()), before) << c.name;
  }
  // A check that cannot read the export fails like the run, and lists nothing.
  testing::TempDrive empty;
  // The directory exists and only the export is missing, so the expected failure is "File not
  // found" and not "Path not found".
  std::filesystem::create_directories(empty / "TEMP");
  const auto missing = testing::RunProgram({empty.root(), {}, {"--check", "/CALL PA3GVR"}, {}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.errors,
            "korvelt: " + (empty / "TEMP/import").string() +
                ": No such file or directory (File not found opening \\TEMP\\IMPORT)\n");
  EXPECT_TRUE(std::filesystem::is_empty(empty / "TEMP"));
}

TEST(BidTest, TheSameBulletinGetsTheSameBid) {
  const std::string sample = ReadFile(kSource / "examples/sample-export");
  std::vector<std::string> firstRun;
  for (int run = 0; run < 2; ++run) {
    testing::TempDrive drive;
    WriteFile(drive / "TEMP/IMPORT", sample);
    const auto result =
        testing::RunProgram({drive.root(), {}, {"--bid", "/CALL PA3GVR /B 05"}, {}});
    EXPECT_EQ(result.status, 0);
    const auto lines = SbLines(ReadFile(drive / "TEMP/IMPORT01.FBB"));
    ASSERT_GE(lines.size(), 2u);
    // Written down in the manual page: these must never change.
    EXPECT_EQ(lines[0], "SB dignet @ NLD < PA3GVR $0PLJEUSB3B4Q");
    EXPECT_EQ(lines[1], "SB dignet @ NLD < PA3GVR $0M4YF97P96EV");
    // The first pass compares the lines with themselves; the second, on a fresh drive, is the one
    // that proves they repeat.
    if (run == 0) firstRun = lines;
    EXPECT_EQ(lines, firstRun);
  }
}

TEST(BidTest, EachLineOfTheHeaderCountsAndTheBodyDoesNot) {
  const std::string marker = testing::kMarker;
  const auto message = [&](const std::string& markerLine, const std::string& number,
                           const std::string& from, const std::string& to,
                           const std::string& subject, const std::string& body) {
    return markerLine + "\r\n  Msg#: " + number + "\r\n  From: " + from + "\r\n    To: " + to +
           "\r\n  Subj: " + subject + "\r\n\xC4\xC4\xC4\r\n" + body + "\r\n";
  };
  // The first bulletin is the base. The next five each change one thing in it: marker line,
  // number, sender, addressee, subject. The seventh changes the body alone.
  const std::string exportBytes = message(marker, "1", "PA3GVR", "ALL", "Net", "a") +
                                  message(marker + "X", "1", "PA3GVR", "ALL", "Net", "a") +
                                  message(marker, "2", "PA3GVR", "ALL", "Net", "a") +
                                  message(marker, "1", "PE1RAH", "ALL", "Net", "a") +
                                  message(marker, "1", "PA3GVR", "DX", "Net", "a") +
                                  message(marker, "1", "PA3GVR", "ALL", "Net!", "a") +
                                  message(marker, "1", "PA3GVR", "ALL", "Net", "another body");
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", exportBytes);
  const auto result = testing::RunProgram({drive.root(), {}, {"/CALL PA3GVR", "--bid"}, {}});
  EXPECT_EQ(result.status, 0);
  const auto lines = SbLines(ReadFile(drive / "TEMP/IMPORT01.FBB"));
  ASSERT_EQ(lines.size(), 7u);
  std::set<std::string> bids;
  for (const auto& line : lines) {
    // The BID starts after the blank and the dollar sign. Without them find gives npos, adding 2
    // wraps round to 1, and the rest of the line is too long to pass the length check below.
    const std::string bid = line.substr(line.find(" $") + 2);
    EXPECT_EQ(bid.size(), 12u) << line;
    EXPECT_EQ(bid.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
        << line;
    bids.insert(bid);
  }
  EXPECT_EQ(bids.size(), 6u);  // all but the last, whose header is the first one's
  // Six distinct BIDs among seven lines only say that some pair is equal; this shows that the pair
  // is the first and the last.
  EXPECT_EQ(lines.back(), lines.front());
}

}  // namespace
}  // namespace korvelt
