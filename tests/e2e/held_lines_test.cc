// Standard error on the terminal that shows the display: what it is told waits until the screen
// is final and comes below it, never over the display; before a key prompt, above the prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/temp_drive.h"
#include "support/tmux_terminal.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::ReadFile;
using testing::WriteFile;

// Runs korvelt on the pane with both output streams on it, then leaves the status in a file.
bool StartOnPane(testing::TmuxTerminal& terminal, const testing::TempDrive& drive) {
  const std::string root = drive.root().string();
  WriteFile(drive / "script", "cd '" + root + "' && KORVELT_DRIVE='" + root +
                                  "' '" KORVELT_BINARY "'\necho $? >'" + root +
                                  "/status.part' && mv '" + root + "/status.part' '" + root +
                                  "/status'\nexec sleep 600\n");
  return terminal.Start(drive / "script");
}

std::size_t RowOf(const std::vector<std::string>& rows, const std::string& start) {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const std::string& row) { return row.starts_with(start); });
  return static_cast<std::size_t>(found - rows.begin());
}

class HeldLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(HeldLinesTest, ComeBelowTheFinalScreen) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", Bulletin("One", {"/EX too early", "a"}));
  testing::TmuxTerminal terminal(25, 80);
  ASSERT_TRUE(StartOnPane(terminal, drive));
  ASSERT_TRUE(testing::Eventually([&] { return std::filesystem::exists(drive / "status"); }));
  EXPECT_EQ(ReadFile(drive / "status"), "0\n");
  const std::vector<std::string> rows = terminal.Rows();
  // The closing screen's last row, then the two warnings, each wrapped by the pane.
  const std::size_t title = RowOf(rows, "  KORVELT - ");
  const std::size_t second = title + 1 + (testing::kNoCallWarning.size() - 1 + 79) / 80;
  ASSERT_LT(second + 1, rows.size());
  EXPECT_EQ(rows[title + 1], testing::kNoCallWarning.substr(0, 80));
  const std::string warning = "korvelt: " + (drive / "TEMP/IMPORT").string() +
                              ":7: warning: bulletin 1: line starts with \"/EX\"; FBB ends the "
                              "bulletin here and reads the rest as commands; BPQ stores the line";
  EXPECT_EQ(rows[second], warning.substr(0, 80));
  // The listing's last row, above the title: the screen came first.
  const auto freeRow = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find("Bytes free") != std::string::npos;
  });
  EXPECT_LT(static_cast<std::size_t>(freeRow - rows.begin()), title);
}

TEST_F(HeldLinesTest, ComeBeforeTheKeyPromptOfAFatalReport) {
  testing::TempDrive drive;
  std::filesystem::create_directories(drive / "TEMP");  // no export, nothing to list
  testing::TmuxTerminal terminal(25, 80);
  ASSERT_TRUE(StartOnPane(terminal, drive));
  ASSERT_TRUE(testing::Eventually(
      [&] { return RowOf(terminal.Rows(), "Hit any key to return to system") < 25; }));
  const std::vector<std::string> rows = terminal.Rows();
  const std::size_t report = RowOf(rows, "File not found in line 0 of module KORVELT");
  const std::size_t prompt = RowOf(rows, "Hit any key to return to system");
  const std::size_t opening = RowOf(rows, "korvelt: " + drive.root().string().substr(0, 20));
  ASSERT_LT(prompt, rows.size());
  EXPECT_LT(report, opening);
  EXPECT_LT(opening, prompt);
  EXPECT_EQ(rows[report + 1], testing::kNoCallWarning.substr(0, 80));
  EXPECT_FALSE(std::filesystem::exists(drive / "status"));  // still waiting for the key
}

}  // namespace
}  // namespace korvelt
