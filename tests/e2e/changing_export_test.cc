// An export that another program changes while the run reads it: grown and then cut short, or
// cut while a line of it is being copied. The run is stopped at a known point (SIGSTOP once it
// has got that far, or its writer thread held by ptrace), the export changed, and the run let
// go on. Whatever happens, the import file is an exact prefix of what an undisturbed run makes
// of the export, ending at a line end, and the run says that the export shrank.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/output_file.h"
#include "support/run_program.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::LargeExport;
using testing::ReadFile;
using testing::WriteFile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kShrank[] = "the export shrank while it was read";

std::string Converted(const std::string& exportBytes) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", exportBytes);
  const auto result = testing::RunProgram({drive.root(), {}, {"/CALL PA3GVR"}, {}});
  EXPECT_EQ(result.status, 0);
  return ReadFile(drive / "TEMP/IMPORT01.FBB");
}

/// Polls until done() holds; false when the process ended first or 20 s went by.
bool Await(pid_t pid, const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until) {
    if (done()) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')');
    if (name == std::string::npos || line.substr(name + 2, 1) == "Z") return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return false;
}

std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  return error ? 0 : size;
}

/// The descriptor number on which the process has the file open, if it has.
std::optional<std::string> DescriptorOf(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (fs::read_symlink(entry.path(), unreadable) == file) return entry.path().filename().string();
  }
  return std::nullopt;
}

/// The file offset of the process's descriptor: how far read() has read.
std::uint64_t OffsetOf(pid_t pid, const std::string& fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
  std::string key;
  std::uint64_t offset = 0;
  info >> key >> offset;  // "pos:" comes first
  return offset;
}

/// The state letter of one thread of the process ("R", "S", "t"...).
std::string ThreadState(pid_t pid, pid_t tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name = line.rfind(')');
  return name == std::string::npos ? "" : line.substr(name + 2, 1);
}

/// The import file is what the undisturbed run made, up to a line end.
void ExpectPrefixAtALineEnd(const std::string& written, const std::string& whole,
                            const std::string& what) {
  EXPECT_LT(written.size(), whole.size()) << what;
  EXPECT_TRUE(written.empty() || written.ends_with("\r\n")) << what << ": ends inside a line";
  const std::size_t differs =
      std::mismatch(written.begin(), written.end(), whole.begin(), whole.end()).first - written.begin();
  EXPECT_EQ(differs, written.size()) << what << ": " << written.size() << " bytes written, the first "
                                     << "that is not the undisturbed run's at " << differs;
}

TEST(ChangingExportTest, AGrownExportThatIsCutShortFails) {
  // The export is mapped up to the size it had when opened, and what it grew by is read();
  // cut below what read() has read, or between that and the largest size it had.
  const std::string first = LargeExport(8000, 60);  // about 30 MiB
  const std::string grown = first + LargeExport(16000, 60);
  const std::string whole = Converted(grown);
  for (const bool behind : {true, false}) {
    const std::string what = behind ? "cut behind the reader" : "cut ahead of the reader";
    testing::TempDrive drive;
    const fs::path exportPath = drive / "TEMP/IMPORT";
    WriteFile(exportPath, first);
    testing::ProgramProcess process({drive.root(), {}, {"/CALL PA3GVR"}, {}});
    // Stopped once its first bulletins are in the import file, then the export grows.
    ASSERT_TRUE(Await(process.pid(), [&] { return SizeOf(drive / "TEMP/IMPORT01.FBB") > 0; }))
        << what << ": no import file";
    process.Signal(SIGSTOP);
    const auto fd = DescriptorOf(process.pid(), exportPath);
    ASSERT_TRUE(fd) << what << ": the export is not open";
    {
      std::ofstream out(exportPath, std::ios::binary | std::ios::app);
      out << grown.substr(first.size());
    }
    process.Signal(SIGCONT);
    // Stopped again once read() has taken 8 MiB of what the export grew by.
    const std::uint64_t far = first.size() + (8u << 20);
    ASSERT_TRUE(Await(process.pid(), [&] { return OffsetOf(process.pid(), *fd) >= far; }))
        << what << ": the run ended before it read the grown part";
    process.Signal(SIGSTOP);
    ASSERT_TRUE(Await(process.pid(), [&] { return ThreadState(process.pid(), process.pid()) == "T"; }));
    const std::uint64_t read = OffsetOf(process.pid(), *fd);
    fs::resize_file(exportPath, behind ? read - (4u << 20) : read + (4u << 20));
    process.Signal(SIGCONT);
    const auto result = process.Wait();
    EXPECT_EQ(result.status, 1) << what << "\n" << result.errors;
    EXPECT_NE(result.errors.find(kShrank), std::string::npos) << what << "\n" << result.errors;
    ExpectPrefixAtALineEnd(ReadFile(drive / "TEMP/IMPORT01.FBB"), whole, what);
  }
}

/// One thread of a child held still by ptrace for as long as it lives.
class HeldThread {
 public:
  explicit HeldThread(pid_t tid) : tid_(tid) {
    if (ptrace(PTRACE_SEIZE, tid_, nullptr, nullptr) != 0) {
      why_ = std::string("PTRACE_SEIZE: ") + std::strerror(errno);
      return;
    }
    int status = 0;
    held_ = ptrace(PTRACE_INTERRUPT, tid_, nullptr, nullptr) == 0 &&
            waitpid(tid_, &status, __WALL) == tid_ && WIFSTOPPED(status);
    if (!held_) why_ = "the thread did not stop";
  }
  ~HeldThread() { Release(); }
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;

  bool held() const { return held_; }
  const std::string& why() const { return why_; }
  void Release() {
    if (held_) ptrace(PTRACE_DETACH, tid_, nullptr, nullptr);
    held_ = false;
  }

 private:
  pid_t tid_;
  bool held_ = false;
  std::string why_;
};

/// The threads of the process other than its main one.
std::vector<pid_t> OtherThreads(pid_t pid) {
  std::vector<pid_t> threads;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const pid_t tid = std::stoi(entry.path().filename().string());
    if (tid != pid) threads.push_back(tid);
  }
  return threads;
}

TEST(ChangingExportTest, ACutWhileALineIsCopiedPutsNoZerosInTheImportFile) {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2) {
    GTEST_SKIP() << "one CPU: the import file has no writer thread to wait for";
  }
  // The conversion waits for the writer thread with a line of the export half copied into a
  // full buffer; the export is cut meanwhile, so the rest of the line reads as zeros.
  const std::string sent = LargeExport(16000, 60);  // about 60 MiB
  const std::string whole = Converted(sent);
  testing::TempDrive drive;
  const fs::path exportPath = drive / "TEMP/IMPORT";
  WriteFile(exportPath, sent);
  testing::ProgramProcess process({drive.root(), {}, {"/CALL PA3GVR"}, {}});
  const fs::path importPath = drive / "TEMP/IMPORT01.FBB";
  // Past the first megabyte, written by the conversion itself, the writer thread has begun.
  ASSERT_TRUE(Await(process.pid(), [&] { return SizeOf(importPath) > 2 * OutputFile::kBufferSize; }))
      << "the run ended too soon";
  const std::vector<pid_t> others = OtherThreads(process.pid());
  if (others.size() != 1) {
    process.Signal(SIGKILL);
    process.Wait();
    GTEST_SKIP() << others.size() << " threads beside the main one (an emulator's?)";
  }
  HeldThread writer(others[0]);
  if (!writer.held()) {
    process.Signal(SIGKILL);
    process.Wait();
    GTEST_SKIP() << "no ptrace here: " << writer.why();
  }
  // The conversion fills the next buffer and waits for the thread to take it.
  ASSERT_TRUE(Await(process.pid(), [&] { return ThreadState(process.pid(), process.pid()) == "S"; }))
      << "the conversion never waited for its writer";
  fs::resize_file(exportPath, SizeOf(importPath) / 2);
  writer.Release();
  const auto result = process.Wait();
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_NE(result.errors.find(kShrank), std::string::npos) << result.errors;
  const std::string written = ReadFile(importPath);
  EXPECT_EQ(written.find('\0'), std::string::npos) << "NUL bytes in the import file";
  ExpectPrefixAtALineEnd(written, whole, "cut while a line is copied");
}

}  // namespace
}  // namespace korvelt
