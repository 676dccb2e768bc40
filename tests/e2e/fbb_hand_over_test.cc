// The real FBB imports what the hand-over script hands over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fbb_sandbox.h"
#include "support/hand_over_script.h"

namespace korvelt {
namespace {

using testing::kFirst;
using testing::kLineFeedsOnly;
using testing::kSecond;
using testing::ReadFile;
using testing::ScriptResult;
using testing::Sysop;
using testing::WriteFile;

// A held export and a later one reach it in order once the first is mended, and its MAIL.IN,
// there from another program, is not added to.
TEST(FbbHandOverTest, HeldAndLaterExportsReachTheRealBbsInOrder) {
  KORVELT_REQUIRE_FBB();
  testing::FbbSandbox bbs;
  Sysop sysop;
  sysop.SetImportFile(bbs.MailIn());
  const std::string other = "SB dignet < PA3GVR\r\nFrom another program\r\nzero\r\n/EX\r\n";
  WriteFile(bbs.MailIn(), other);
  sysop.Save(kLineFeedsOnly);
  EXPECT_EQ(sysop.Run().status, 1);
  sysop.Save(kSecond);
  EXPECT_EQ(sysop.Run().status, 1);
  WriteFile(sysop.waiting() / "export-000001", kFirst);
  ScriptResult result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(bbs.MailIn()), other);

  bbs.Import({});  // MAIL.IN as it is, deleted by FBB once imported
  result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  bbs.Import({});
  std::vector<std::string> stored;
  for (const testing::StoredMessage& message : bbs.Messages()) {
    stored.push_back(message.title + ": " + message.body);
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"From another program: zero\r\n",
                                               "First: one\r\n", "Second: two\r\n"}))
      << bbs.Log();
  EXPECT_FALSE(std::filesystem::exists(sysop.ready()));
}

}  // namespace
}  // namespace korvelt
