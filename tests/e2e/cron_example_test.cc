// The cron example of the README, run as it stands: the export handed to the BBS's import file
// with BIDs, korvelt's files cleared away, and nothing done when nothing was saved.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::ReadFile;
using testing::WriteFile;

const std::filesystem::path kSource = KORVELT_SOURCE_DIR;
const std::filesystem::path kScript = kSource / "examples/korvelt-to-fbb";

// Runs the script with korvelt on the PATH; gives its exit status, with what it wrote.
int RunScript(const testing::TempDrive& home, std::string& output) {
  const std::string bin = std::filesystem::path(KORVELT_BINARY).parent_path().string();
  const std::string command = "cd '" + home.root().string() + "' && HOME='" + home.root().string() +
                              "' CALL=PA3GVR FBB_IMPORT='" + (home / "mail.in").string() +
                              "' PATH='" + bin + ":/usr/bin:/bin' sh '" + kScript.string() +
                              "' >output 2>&1";
  const int status = std::system(command.c_str());
  output = ReadFile(home / "output");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CronExampleTest, TheReadmeShowsTheScriptAsItIs) {
  std::string indented;
  const std::string script = ReadFile(kScript);
  for (std::size_t at = 0, next; (next = script.find('\n', at)) != std::string::npos;
       at = next + 1) {
    const std::string line = script.substr(at, next - at);
    indented += line.empty() ? "\n" : "    " + line + "\n";
  }
  EXPECT_NE(ReadFile(kSource / "README.md").find(indented), std::string::npos);
}

TEST(CronExampleTest, HandsTheExportToTheBbsOnce) {
  testing::TempDrive home;
  const std::string sample = ReadFile(kSource / "examples/sample-export");
  WriteFile(home / "reader/export.txt", sample);
  WriteFile(home / "mail.in", "earlier\r\n");
  std::string output;
  ASSERT_EQ(RunScript(home, output), 0) << output;
  EXPECT_EQ(output, "");
  const std::string mail = ReadFile(home / "mail.in");
  ASSERT_TRUE(mail.starts_with("earlier\r\nSB dignet  @ NLD < PA3GVR $0PLJEUSB3B4Q\r\n"))
      << mail.substr(0, 200);
  EXPECT_FALSE(std::filesystem::exists(home / "reader/export.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(home / "korvelt/TEMP"));

  // Nothing saved since: nothing to do, and the BBS's file stays as it is.
  ASSERT_EQ(RunScript(home, output), 0) << output;
  EXPECT_EQ(ReadFile(home / "mail.in"), mail);

  // A run that fails keeps the export for the sysop, and says so.
  WriteFile(home / "reader/export.txt", std::string(40000, 'x'));
  EXPECT_EQ(RunScript(home, output), 1);
  EXPECT_NE(output.find("korvelt-to-fbb: korvelt ended with status 1"), std::string::npos)
      << output;
  EXPECT_TRUE(std::filesystem::exists(home / "korvelt/TEMP/IMPORT"));
  EXPECT_EQ(ReadFile(home / "mail.in"), mail);
}

}  // namespace
}  // namespace korvelt
