// The hand-over script of examples/, run as it stands, as cron runs it: exports taken in order,
// held while korvelt --check finds a bulletin that would not reach the BBS whole, and handed
// over only where the BBS's import file does not exist, so that none is ever lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/hand_over_script.h"

namespace korvelt {
namespace {

const std::filesystem::path kSource = KORVELT_SOURCE_DIR;

using testing::Bulletin;
using testing::Converted;
using testing::kFirst;
using testing::kLineFeedsOnly;
using testing::kSecond;
using testing::kThird;
using testing::List;
using testing::ReadFile;
using testing::ScriptResult;
using testing::Sysop;
using testing::WriteFile;

TEST(HandOverScriptTest, HandsEachExportOverOnce) {
  Sysop sysop;
  const std::string sample = ReadFile(kSource / "examples/sample-export");
  sysop.Save(sample);
  ScriptResult result = sysop.Run();
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(ReadFile(sysop.importFile()), Converted(sample));
  EXPECT_FALSE(std::filesystem::exists(sysop.exportFile()));
  EXPECT_FALSE(std::filesystem::exists(sysop.ready()));
  EXPECT_TRUE(List(sysop.waiting()).empty());
  EXPECT_TRUE(List(sysop.home() / "korvelt/TEMP").empty());

  // Nothing saved since: nothing to do.
  std::filesystem::remove(sysop.importFile());
  result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(std::filesystem::exists(sysop.importFile()));
}

TEST(HandOverScriptTest, NeverWritesAnImportFileThatExists) {
  Sysop sysop;
  WriteFile(sysop.importFile(), "earlier\r\n");
  sysop.Save(kFirst);
  ScriptResult result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("korvelt-to-fbb: " + sysop.importFile().string() +
                               " is still there (the BBS has not imported it yet); the import "
                               "files wait in " + sysop.ready().string()),
            std::string::npos)
      << result.output;
  EXPECT_EQ(ReadFile(sysop.importFile()), "earlier\r\n");
  EXPECT_EQ(ReadFile(sysop.ready()), Converted(kFirst));

  // A later export joins the first behind it; the import file stays as it is.
  sysop.Save(kSecond);
  result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.importFile()), "earlier\r\n");
  EXPECT_EQ(ReadFile(sysop.ready()), Converted(kFirst) + Converted(kSecond));

  // Imported and deleted by the BBS: both go over, in order.
  std::filesystem::remove(sysop.importFile());
  result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");
  const std::string handedOver = Converted(kFirst) + Converted(kSecond);
  EXPECT_EQ(ReadFile(sysop.importFile()), handedOver);
  EXPECT_FALSE(std::filesystem::exists(sysop.ready()));

  // A run that stopped between the link and the removal left the two names on one file, which
  // is the BBS's now: the next export goes into a ready file of its own.
  std::filesystem::create_hard_link(sysop.importFile(), sysop.ready());
  sysop.Save(kThird);
  result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.importFile()), handedOver);
  EXPECT_EQ(ReadFile(sysop.ready()), Converted(kThird));
}

TEST(HandOverScriptTest, HeldExportsKeepTheirPlaceUntilMendedOrRemoved) {
  const struct {
    const char* name;
    std::string exportBytes;
    std::string settings;
    std::string reason;
  } cases[] = {
      {"no bulletin found", kLineFeedsOnly, "",
       "a bulletin would not reach the BBS whole, or none was found"},
      {"a call sign every bulletin is refused with", kFirst, "CALL=PA3.GV",
       "a bulletin would not reach the BBS whole, or none was found"},
      {"a line too long to read", Bulletin("Long", {std::string(40000, 'x')}), "",
       "korvelt --check ended with status 1"},
  };
  for (const auto& c : cases) {
    Sysop sysop;
    sysop.Save(c.exportBytes);
    ScriptResult result = sysop.Run(c.settings);
    EXPECT_EQ(result.status, 1) << c.name << "\n" << result.output;
    const std::string held = "korvelt-to-fbb: held: " + (sysop.waiting() / "export-000001").string() +
                             " (" + c.reason + "); mend it, set MEND=yes or remove it; ";
    EXPECT_NE(result.output.find(held + "0 more wait behind it\n"), std::string::npos)
        << c.name << "\n" << result.output;
    // korvelt's own words on it come first.
    EXPECT_TRUE(result.output.starts_with("korvelt: ")) << c.name << "\n" << result.output;
    EXPECT_EQ(ReadFile(sysop.waiting() / "export-000001"), c.exportBytes) << c.name;

    // A later export waits behind it, however often the script runs.
    sysop.Save(kSecond);
    for (int run = 0; run < 2; ++run) {
      result = sysop.Run(c.settings);
      EXPECT_EQ(result.status, 1) << c.name << "\n" << result.output;
      EXPECT_NE(result.output.find(held + "1 more waits behind it\n"), std::string::npos)
          << c.name << "\n" << result.output;
    }
    EXPECT_EQ(List(sysop.waiting()), (std::vector<std::string>{"export-000001", "export-000002"}))
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(sysop.importFile())) << c.name;
    EXPECT_FALSE(std::filesystem::exists(sysop.ready())) << c.name;
  }

  // Removed, the held export lets the next one go.
  Sysop removed;
  removed.Save(kLineFeedsOnly);
  removed.Run();
  removed.Save(kSecond);
  removed.Run();
  std::filesystem::remove(removed.waiting() / "export-000001");
  ScriptResult result = removed.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(removed.importFile()), Converted(kSecond));

  // Mended in its place, it goes first.
  Sysop mended;
  mended.Save(kLineFeedsOnly);
  mended.Run();
  mended.Save(kSecond);
  mended.Run();
  WriteFile(mended.waiting() / "export-000001", kFirst);
  result = mended.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(mended.importFile()), Converted(kFirst) + Converted(kSecond));
  EXPECT_TRUE(List(mended.waiting()).empty());
}

TEST(HandOverScriptTest, TakesOnlyExportsThatStandStillAndThoseAnEarlierScriptKept) {
  Sysop sysop;
  sysop.Save(kSecond);
  // Saved just now: the reader may still be writing it.
  ScriptResult result = sysop.Run("SETTLE=3600");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.exportFile()), kSecond);
  EXPECT_FALSE(std::filesystem::exists(sysop.importFile()));

  // The export an earlier version of the script kept in TEMP after a failed run is older than
  // the one saved since, and goes first.
  WriteFile(sysop.home() / "korvelt/TEMP/IMPORT", kFirst);
  result = sysop.Run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.importFile()), Converted(kFirst) + Converted(kSecond));
  EXPECT_TRUE(List(sysop.home() / "korvelt/TEMP").empty());
}

TEST(HandOverScriptTest, FindsKorveltBesideItselfUnderCronsPath) {
  Sysop sysop;
  // As make install puts them, in any PREFIX; cron's PATH holds neither.
  const std::filesystem::path bin = sysop.home() / "prefix/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(testing::kHandOverScript, bin / "korvelt-to-fbb");
  std::filesystem::create_symlink(KORVELT_BINARY, bin / "korvelt");
  sysop.Save(kFirst);
  const ScriptResult result = sysop.Run("PATH=/usr/bin:/bin", bin / "korvelt-to-fbb");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.importFile()), Converted(kFirst));
}

TEST(HandOverScriptTest, MendPassesWhatCanBeMended) {
  Sysop sysop;
  // FBB and BPQ would end the bulletin at its first line and read the rest as commands.
  const std::string cut = Bulletin("Cut", {"/EX", "the rest"});
  sysop.Save(cut);
  ScriptResult result = sysop.Run();
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_FALSE(std::filesystem::exists(sysop.importFile()));
  result = sysop.Run("MEND=yes");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.importFile()), Converted(cut, "--bbs fbb --mend"));
  EXPECT_NE(ReadFile(sysop.importFile()).find("\r\n /EX\r\nthe rest\r\n"), std::string::npos);

  // What --mend cannot mend stays held: a sender the BBS refuses.
  Sysop refused;
  refused.Save(kFirst);
  result = refused.Run("MEND=yes CALL=PA3.GV");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("; mend it or remove it; 0 more wait behind it\n"), std::string::npos)
      << result.output;
}

TEST(HandOverScriptTest, UnderItsBpqNameItChecksAndMakesTheFilesForBpq) {
  Sysop sysop;
  const ScriptResult unset = sysop.Run("", testing::kBpqHandOverScript);
  EXPECT_NE(unset.status, 0);
  EXPECT_NE(unset.output.find("set BPQ_IMPORT"), std::string::npos) << unset.output;

  // FBB ends the bulletin at "/EX now" and reads the rest as commands; BPQ stores the line.
  const std::string exportBytes = Bulletin("Now", {"/EX now", "the rest"});
  sysop.Save(exportBytes);
  ScriptResult result = sysop.Run();
  EXPECT_EQ(result.status, 1) << result.output;
  std::filesystem::create_directories(sysop.home() / "bpq");
  const std::string bpq = "BPQ_IMPORT='" + (sysop.home() / "bpq/korvelt.in").string() + "'";
  result = sysop.Run(bpq, testing::kBpqHandOverScript);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(sysop.home() / "bpq/korvelt.in"), Converted(exportBytes, "--bbs bpq"));
  EXPECT_FALSE(std::filesystem::exists(sysop.importFile()));
}

TEST(HandOverScriptTest, TheReadmeNamesEverySetting) {
  const std::string script = ReadFile(testing::kHandOverScript);
  const std::string readme = ReadFile(kSource / "README.md");
  int settings = 0;
  for (std::size_t at = 0; (at = script.find("=${", at)) != std::string::npos; ++at) {
    const std::size_t end = script.find_first_of(":}", at);
    const std::string name = script.substr(at + 3, end - at - 3);
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos) continue;
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name;
    ++settings;
  }
  EXPECT_GE(settings, 8);
}

}  // namespace
}  // namespace korvelt
