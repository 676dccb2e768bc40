#include "platform/input_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/signals.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using korvelt::testing::TempDrive;
using korvelt::testing::WriteFile;
namespace fs = std::filesystem;

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch / "TEMP");
  }
  TempDrive scratch;
  DosDrive drive{scratch.root()};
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
  WriteFile(scratch / "TEMP/IMPORT", "");
  InputFile file = drive.OpenForReading("\\temp\\import");
  EXPECT_FALSE(file.WouldBlock());
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  file.Close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.WouldBlock());
}

// Runs in a child process: reads the export once with SIGTERM on its way, either raised before
// the read or sent to this thread while the read waits on an empty FIFO. Exits with 0 when the
// read ended in Interrupted for SIGTERM.
[[noreturn]] void ReadUntilTerminated(const DosDrive& drive, bool whileWaiting) {
  alarm(10);  // a read that is not interrupted would wait for ever
  InstallSignalHandlers();
  InputFile file = drive.OpenForReading("\\temp\\import");
  std::thread sender;
  if (whileWaiting) {
    sender = std::thread([reader = pthread_self()] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pthread_kill(reader, SIGTERM);
    });
  } else {
    raise(SIGTERM);
  }
  int status = 1;
  try {
    char buffer[8];
    file.Read(buffer, sizeof buffer);
  } catch (const Interrupted& interrupted) {
    status = interrupted.signal == SIGTERM ? 0 : 2;
  } catch (const DosFailure&) {
    status = 3;
  }
  if (sender.joinable()) sender.join();
  _exit(status);
}

TEST_F(InputFileTest, AReadStopsForATerminatingSignal) {
  const std::string fifo = scratch / "TEMP/IMPORT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that sends nothing
  ASSERT_GE(writer, 0);
  EXPECT_EXIT(ReadUntilTerminated(drive, true), ::testing::ExitedWithCode(0), "");
  ::close(writer);

  ::remove(fifo.c_str());
  WriteFile(scratch / "TEMP/IMPORT", "data");
  EXPECT_EXIT(ReadUntilTerminated(drive, false), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvelt
