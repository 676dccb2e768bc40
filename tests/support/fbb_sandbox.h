// The real FBB as a judge: a throw-away BBS (tests/support/fbb-sandbox, with Debian's xfbbd)
// that imports forward-import files and gives back what it stored.
//
//   KORVELT_REQUIRE_FBB();                    // skips where fbb is missing, fails in CI
//   testing::FbbSandbox bbs;                  // a new BBS under /tmp, removed afterwards
//   bbs.Import({drive / "TEMP/IMPORT01.FBB"});  // one xfbbd run, about 4 s
//   for (const testing::StoredMessage& message : bbs.Messages()) ...
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_drive.h"

namespace korvelt::testing {

inline const std::filesystem::path kFbbSandbox =
    std::filesystem::path(KORVELT_SOURCE_DIR) / "tests/support/fbb-sandbox";

/// One message as the BBS holds it: its dirmes.sys record and its body file.
struct StoredMessage {
  long number = 0;
  std::string type;    // "B" for a bulletin
  std::string status;  // "$" for a bulletin to forward, "N" for a local one
  long size = 0;
  long long stored = 0;  // when FBB took it in, in seconds since 1970
  long long date = 0;    // its own date: the top R: line's where FBB read one
  std::string to, route, from, bid, title;
  std::string body;  // the lines as stored, each with CR LF

  /// The date is the import's own, not one taken from the bulletin. FBB reads its clock for each
  /// of the two, so they may lie in two neighbouring seconds.
  bool DatedWhenStored() const { return date >= stored - 1 && date <= stored + 1; }
};

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error together
};

/// Runs a program (its path first, then its arguments), its output through `outputFile`.
inline CommandResult RunCommand(const std::vector<std::string>& command,
                                const std::filesystem::path& outputFile) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  CommandResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.output = ReadFile(outputFile);
  return result;
}

inline CommandResult RunFbbSandbox(std::vector<std::string> arguments,
                                   const std::filesystem::path& outputFile) {
  arguments.insert(arguments.begin(), kFbbSandbox.string());
  return RunCommand(arguments, outputFile);
}

/// Why the real FBB cannot run on this machine; empty when it can.
inline std::string FbbUnavailable() {
  TempDrive scratch;
  const CommandResult result = RunFbbSandbox({"available"}, scratch / "available.out");
  return result.status == 0 ? std::string() : result.output;
}

/// Only where fbb cannot be installed is a test against it skipped, and never in CI.
#define KORVELT_REQUIRE_FBB()                                             \
  do {                                                                    \
    const std::string unavailable = ::korvelt::testing::FbbUnavailable(); \
    if (!unavailable.empty()) {                                           \
      const char* ci = std::getenv("CI");                                 \
      if (ci != nullptr && std::string_view(ci) == "true") {              \
        FAIL() << "the real FBB is needed in CI: " << unavailable;        \
      }                                                                   \
      GTEST_SKIP() << "the real FBB cannot run here: " << unavailable;    \
    }                                                                     \
  } while (false)

class FbbSandbox {
 public:
  // FBB's paths hold at most 80 characters, so the BBS goes under /tmp whatever TMPDIR says.
  FbbSandbox() {
    std::string pattern = "/tmp/kfbb-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    try {
      Run({"init", (root_ / "bbs").string()});
    } catch (...) {
      std::error_code ignored;
      std::filesystem::remove_all(root_, ignored);
      throw;
    }
  }
  ~FbbSandbox() {
    RunFbbSandbox({"stop", (root_ / "bbs").string()}, root_ / "stop.out");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FbbSandbox(const FbbSandbox&) = delete;
  FbbSandbox& operator=(const FbbSandbox&) = delete;

  /// A place for the test's own files, removed with the BBS.
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path MailIn() const { return root_ / "bbs/data/mail/mail.in"; }

  /// One run of xfbbd that imports these files, one after the other, as one MAIL.IN.
  void Import(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> arguments{"import", (root_ / "bbs").string()};
    for (const auto& file : files) arguments.push_back(file.string());
    Run(arguments);
  }

  /// Every message the BBS holds, in its order.
  std::vector<StoredMessage> Messages() {
    const std::filesystem::path out = root_ / ("dump-" + std::to_string(++dumps_));
    Run({"dump", (root_ / "bbs").string(), out.string()});
    std::vector<StoredMessage> messages;
    const std::string list = ReadFile(out / "messages");
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t end = list.find('\n', at);
      messages.push_back(Parse(std::string_view(list).substr(at, end - at)));
      at = end + 1;
    }
    for (StoredMessage& message : messages) {
      char name[32];
      std::snprintf(name, sizeof name, "%06ld.mes", message.number);
      if (std::filesystem::exists(out / name)) message.body = ReadFile(out / name);
    }
    return messages;
  }

  /// xfbbd's console output of its last run, for a failure's message.
  std::string Log() const {
    std::error_code error;
    const std::filesystem::path log = root_ / "bbs/xfbbd.log";
    return std::filesystem::exists(log, error) ? ReadFile(log) : std::string();
  }

 private:
  void Run(const std::vector<std::string>& arguments) {
    const CommandResult result = RunFbbSandbox(arguments, root_ / "sandbox.out");
    if (result.status != 0) {
      throw std::runtime_error("fbb-sandbox " + arguments[0] + " failed: " + result.output);
    }
  }

  // A line of the dump: TAB-separated fields, bytes that could break it as \xHH.
  static StoredMessage Parse(std::string_view line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        fields.emplace_back();
      } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
        const std::string hex(line.substr(i + 2, 2));
        fields.back().push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        i += 3;
      } else {
        fields.back().push_back(line[i]);
      }
    }
    if (fields.size() != 11) {
      throw std::runtime_error("bad line in the BBS's dump: " + std::string(line));
    }
    StoredMessage message;
    message.number = std::stol(fields[0]);
    message.type = fields[1];
    message.status = fields[2];
    message.size = std::stol(fields[3]);
    message.stored = std::stoll(fields[4]);
    message.date = std::stoll(fields[5]);
    message.to = fields[6];
    message.route = fields[7];
    message.from = fields[8];
    message.bid = fields[9];
    message.title = fields[10];
    return message;
  }

  std::filesystem::path root_;
  int dumps_ = 0;
};

}  // namespace korvelt::testing
