// The real FBB imports the program's files of clean exports: each bulletin stored as the export
// held it, in every mode, and a --bid file refused the second time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/fbb_expectations.h"
#include "support/fbb_sandbox.h"
#include "support/run_program.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Conversion;
using testing::ExpectStoredAsExported;
using testing::ExportedBulletins;
using testing::FbbSandbox;
using testing::ReadFile;
using testing::StoredMessage;

const std::filesystem::path kSource = KORVELT_SOURCE_DIR;

std::string SampleExport() { return ReadFile(kSource / "examples/sample-export"); }

// Every mode in one import: four conversions of the sample, each with a call of its own so
// that each message is known by its sender too.
TEST(FbbImportTest, StoresTheSampleAsExportedInEveryMode) {
  KORVELT_REQUIRE_FBB();
  const std::string sample = SampleExport();
  const auto bulletins = ExportedBulletins(sample);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* route;
    const char* from;
  } modes[] = {
      {"one file", {}, "NLD", "NOCALL"},
      {"/B 05", {"/B", "05", "/CALL", "PA3GVR"}, "NLD", "PA3GVR"},
      {"/LOCAL", {"/LOCAL", "/CALL", "PE1RAH"}, "", "PE1RAH"},
      {"--bid", {"--bid", "/CALL", "ON4BRU"}, "NLD", "ON4BRU"},
  };
  std::vector<std::unique_ptr<Conversion>> conversions;
  std::vector<std::filesystem::path> files;
  for (const auto& mode : modes) {
    conversions.push_back(std::make_unique<Conversion>(sample, mode.arguments));
    ASSERT_EQ(conversions.back()->result().status, 0) << mode.name;
    files.insert(files.end(), conversions.back()->files().begin(),
                 conversions.back()->files().end());
  }
  ASSERT_EQ(conversions[1]->files().size(), 3u);  // 12 bulletins, 5 a file

  FbbSandbox bbs;
  bbs.Import(files);
  const std::vector<StoredMessage> stored = bbs.Messages();
  ASSERT_EQ(stored.size(), std::size(modes) * bulletins.size()) << bbs.Log();
  const std::vector<std::string> bids = conversions[3]->Bids();
  ASSERT_EQ(bids.size(), bulletins.size());
  std::set<std::string> storedBids;
  for (std::size_t m = 0; m < std::size(modes); ++m) {
    for (std::size_t b = 0; b < bulletins.size(); ++b) {
      SCOPED_TRACE(std::string(modes[m].name) + ", bulletin " + std::to_string(b + 1));
      const StoredMessage& message = stored[m * bulletins.size() + b];
      ExpectStoredAsExported(message, bulletins[b], modes[m].route, modes[m].from);
      // Without --bid FBB gives each message a BID of its own.
      if (m == 3) {
        EXPECT_EQ(message.bid, bids[b]);
      }
      EXPECT_TRUE(storedBids.insert(message.bid).second) << message.bid;
    }
  }
}

TEST(FbbImportTest, RefusesEveryBulletinOfABidFileImportedAgain) {
  KORVELT_REQUIRE_FBB();
  const Conversion conversion(SampleExport(), {"--bid", "/CALL", "PA3GVR"});
  ASSERT_EQ(conversion.files().size(), 1u);
  FbbSandbox bbs;
  bbs.Import(conversion.files());
  const std::vector<StoredMessage> first = bbs.Messages();
  ASSERT_EQ(first.size(), 12u) << bbs.Log();
  bbs.Import(conversion.files());
  const std::vector<StoredMessage> second = bbs.Messages();
  ASSERT_EQ(second.size(), first.size()) << bbs.Log();
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i].number, first[i].number);
    EXPECT_EQ(second[i].bid, first[i].bid);
  }
}

// A generated export of a few MB: thousands of bulletins in one import.
TEST(FbbImportTest, StoresAGeneratedExportAsExported) {
  KORVELT_REQUIRE_FBB();
  FbbSandbox bbs;
  const std::filesystem::path exportPath = bbs.root() / "export";
  const testing::CommandResult generated = testing::RunCommand(
      {KORVELT_GENERATE_EXPORT, "--size", "2M", "--seed", "21", "--output", exportPath.string()},
      bbs.root() / "generate.out");
  ASSERT_EQ(generated.status, 0) << generated.output;
  const std::string exportBytes = ReadFile(exportPath);
  const auto bulletins = ExportedBulletins(exportBytes);
  const Conversion conversion(exportBytes, {"--bid", "/CALL", "PA3GVR"});
  ASSERT_EQ(conversion.result().status, 0) << conversion.result().errors;
  const std::vector<std::string> bids = conversion.Bids();
  ASSERT_EQ(bids.size(), bulletins.size());

  bbs.Import(conversion.files());
  const std::vector<StoredMessage> stored = bbs.Messages();
  ASSERT_EQ(stored.size(), bulletins.size()) << bbs.Log();
  for (std::size_t b = 0; b < bulletins.size(); ++b) {
    SCOPED_TRACE("bulletin " + std::to_string(b + 1));
    ExpectStoredAsExported(stored[b], bulletins[b], "NLD", "PA3GVR");
    EXPECT_EQ(stored[b].bid, bids[b]);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace korvelt
