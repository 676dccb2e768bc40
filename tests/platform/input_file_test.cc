#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dos_drive.h"
#include "platform/scratch_directory.h"

namespace korvelt {
namespace {

using korvelt::testing::ScratchDirectory;

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path().empty());
    scratch.MakeDirectory("TEMP");
  }
  ScratchDirectory scratch;
  DosDrive drive{scratch.path()};
};

TEST_F(InputFileTest, AFifoExportTellsWhenAReadWouldWait) {
  const std::string fifo = scratch / "TEMP/IMPORT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Held open for reading and writing, so the export's open finds a writer and does not wait.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  InputFile file = drive.OpenForReading("\\temp\\import");
  EXPECT_TRUE(file.WouldBlock());
  ASSERT_EQ(::write(writer, "abc", 3), 3);
  EXPECT_FALSE(file.WouldBlock());
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_TRUE(file.WouldBlock());
  ::close(writer);
}

TEST_F(InputFileTest, ARegularFileNeverWaitsAndEndsWithZero) {
  scratch.WriteFile("TEMP/IMPORT", "");
  InputFile file = drive.OpenForReading("\\temp\\import");
  EXPECT_FALSE(file.WouldBlock());
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  file.Close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.WouldBlock());
}

}  // namespace
}  // namespace korvelt
