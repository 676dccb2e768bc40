// Signals as a user's shell hands them to the program: what was ignored when it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::ReadFile;
using testing::WriteFile;
namespace fs = std::filesystem;

TEST(SignalsEndToEndTest, SignalIgnoredAtStartDoesNotEndTheRun) {
  // As under nohup, or in a background job of a shell without job control.
  const std::string first = Bulletin("One", {"a"});
  const std::string rest = Bulletin("Two", {"b"});
  testing::TempDrive whole;
  WriteFile(whole / "TEMP/IMPORT", first + rest);
  ASSERT_EQ(testing::RunProgram({.drive = whole.root()}).status, 0);
  const std::string expected = ReadFile(whole / "TEMP/IMPORT01.FBB");
  // A program that ended by the signal leaves the FIFO without a reader: EPIPE, not SIGPIPE.
  const auto previousPipeAction = signal(SIGPIPE, SIG_IGN);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    testing::TempDrive drive;
    fs::create_directories(drive / "TEMP");
    ASSERT_EQ(mkfifo((drive / "TEMP/IMPORT").c_str(), 0600), 0);
    testing::ProgramOptions options{.drive = drive.root(), .ignoredSignals = {signalNumber}};
    testing::ProgramProcess process(options);
    const int writer = open((drive / "TEMP/IMPORT").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    process.Signal(signalNumber);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(writer);
    const auto result = process.Wait();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(ReadFile(drive / "TEMP/IMPORT01.FBB") == expected);
  }
  signal(SIGPIPE, previousPipeAction);
}

}  // namespace
}  // namespace korvelt
