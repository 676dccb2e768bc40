// Runs the built program as a user would: in a working directory, with KORVELT_DRIVE set,
// standard output and error captured through pipes (so the output is plain), and gives its
// exit status (or the signal that ended it) with what it wrote.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvelt::testing {

struct ProgramResult {
  int status = -1;        // exit status, or -1 when a signal ended it
  int signal = 0;         // the signal that ended it
  std::string output;     // standard output
  std::string errors;     // standard error
};

enum class OutputTo {
  kPipe,        // captured
  kFullDevice,  // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe nobody reads: every write fails with EPIPE
};

struct ProgramOptions {
  std::filesystem::path drive;             // KORVELT_DRIVE; empty: unset
  std::filesystem::path workingDirectory = {};  // defaults to the drive
  std::vector<std::string> arguments = {};
  std::string input = {};                       // standard input (empty: /dev/null)
  rlim_t fileSizeLimit = RLIM_INFINITY;    // SIGXFSZ keeps its default action
  OutputTo output = OutputTo::kPipe;
  rlim_t addressSpaceLimit = RLIM_INFINITY;  // memory runs out past it
  std::vector<int> ignoredSignals = {};    // ignored when the program starts, as under nohup
  bool oneCpu = false;                     // pinned to one CPU, as `taskset -c N` would
  std::vector<std::string> environment = {};  // "NAME=value" each, set for the program
  // Standard output and error appended to these files, as `>>` would, instead of the pipes.
  std::filesystem::path outputFile = {};
  std::filesystem::path errorsFile = {};
  uid_t user = 0;  // run as this user (and its group of the same number) when not 0
};

/// The program started and running; Wait() collects it.
class ProgramProcess {
 public:
  explicit ProgramProcess(const ProgramOptions& options) {
    int in[2];
    if (pipe2(out_, O_CLOEXEC) != 0 || pipe2(err_, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out_[1], 1);
      if (options.output == OutputTo::kFullDevice) {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
      } else if (options.output == OutputTo::kClosedPipe) {
        int closed[2];
        if (pipe(closed) != 0) _exit(126);
        close(closed[0]);
        dup2(closed[1], 1);
      }
      dup2(err_[1], 2);
      for (const auto& [path, fd] : {std::pair{options.outputFile, 1}, std::pair{options.errorsFile, 2}}) {
        if (path.empty()) continue;
        const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (file < 0 || dup2(file, fd) < 0) _exit(126);
        close(file);
      }
      const auto cwd = options.workingDirectory.empty() ? options.drive : options.workingDirectory;
      if (chdir(cwd.c_str()) != 0) _exit(126);
      if (options.drive.empty()) {
        unsetenv("KORVELT_DRIVE");
      } else {
        setenv("KORVELT_DRIVE", options.drive.c_str(), 1);
      }
      if (options.fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (options.addressSpaceLimit != RLIM_INFINITY) {
        const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
      }
      for (const int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
      for (const auto& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
      if (options.oneCpu) {
        cpu_set_t cpus;
        if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
        int first = 0;
        while (!CPU_ISSET(first, &cpus)) ++first;
        CPU_ZERO(&cpus);
        CPU_SET(first, &cpus);
        if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
      }
      if (options.user != 0 && (setgroups(0, nullptr) != 0 || setgid(options.user) != 0 ||
                                setuid(options.user) != 0)) {
        _exit(126);
      }
      std::vector<char*> argv{const_cast<char*>(KORVELT_BINARY)};
      for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(KORVELT_BINARY, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out_[1]);
    close(err_[1]);
    (void)!write(in[1], options.input.data(), options.input.size());
    close(in[1]);
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signalNumber) const { kill(pid_, signalNumber); }

  ProgramResult Wait() {
    ProgramResult result;
    pollfd fds[2] = {{out_[0], POLLIN, 0}, {err_[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
      if (poll(fds, 2, 60000) <= 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
  }

 private:
  pid_t pid_ = -1;
  int out_[2] = {-1, -1};
  int err_[2] = {-1, -1};
};

inline ProgramResult RunProgram(const ProgramOptions& options) {
  ProgramProcess process(options);
  return process.Wait();
}

}  // namespace korvelt::testing
