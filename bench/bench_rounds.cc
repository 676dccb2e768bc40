// korvelt_bench_rounds: times a few commands against each other in alternated rounds, so that
// the bench compares runs made under the same load. A run is timed from just before its fork
// to the return of wait4, which also gives its peak memory; no shell lies in between, as a
// tiny export converts in about a millisecond and a shell's fork would be a good part of it.
//
// The plan file has one command a line, fields separated by tabs:
//   NAME  CPUS  OUTPUT  PRODUCT  PROGRAM  ARGUMENTS...
// CPUS is "all" or a list as taskset takes it ("0", "0,1", "0-3"); OUTPUT is the file that
// standard output goes to ("-" leaves it as it is); PRODUCT is the file the command writes.
// Before every run all products are removed (so no command pays for another's dirty pages or
// for truncating its own last output) and the file systems synced. Round r starts with command
// r mod n. Each run gives one result line:
//   ROUND NAME SECONDS PEAK_KIB STATUS PRODUCT_BYTES CPU_SECONDS

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelt {
namespace {

constexpr std::string_view kUsage =
    "usage: korvelt_bench_rounds --plan FILE --rounds N --results FILE [--first-round N]\n"
    "                            [--timeout SECONDS] [--null-input]\n";

struct Command {
  std::string name;
  std::optional<cpu_set_t> cpus;  // none: the CPUs this runner may use
  std::string output;             // empty: standard output as it is
  std::string product;
  std::vector<std::string> argv;
};

struct Options {
  std::string plan;
  std::string results;
  long rounds = 0;
  long firstRound = 1;
  long timeoutSeconds = 600;
  bool nullInput = false;
};

[[noreturn]] void Fail(const std::string& what, int status = 1) {
  std::fprintf(stderr, "korvelt_bench_rounds: %s\n", what.c_str());
  if (status == 2) std::fputs(kUsage.data(), stderr);
  std::exit(status);
}

std::optional<long> ParseNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

/// "0,2-3" as a CPU set; nothing when malformed.
std::optional<cpu_set_t> ParseCpus(std::string_view text) {
  cpu_set_t set;
  CPU_ZERO(&set);
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::optional<long> low = ParseNumber(item.substr(0, dash));
    const std::optional<long> high =
        dash == std::string_view::npos ? low : ParseNumber(item.substr(dash + 1));
    if (!low || !high || *low < 0 || *high < *low || *high >= CPU_SETSIZE) return std::nullopt;
    for (long cpu = *low; cpu <= *high; ++cpu) CPU_SET(cpu, &set);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (CPU_COUNT(&set) == 0) return std::nullopt;
  return set;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::vector<Command> ReadPlan(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path + ": cannot be read");
  std::vector<Command> commands;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() < 5) Fail(path + ": a line needs NAME CPUS OUTPUT PRODUCT PROGRAM");
    Command command;
    command.name = fields[0];
    if (fields[1] != "all") {
      command.cpus = ParseCpus(fields[1]);
      if (!command.cpus) Fail(path + ": bad CPU list " + fields[1]);
    }
    if (fields[2] != "-") command.output = fields[2];
    command.product = fields[3];
    command.argv.assign(fields.begin() + 4, fields.end());
    commands.push_back(std::move(command));
  }
  if (commands.empty()) Fail(path + ": no command");
  return commands;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--null-input") {
      options.nullInput = true;
      continue;
    }
    if (i + 1 == argc) Fail(std::string(name) + " needs a value", 2);
    const std::string value = argv[++i];
    if (name == "--plan") {
      options.plan = value;
    } else if (name == "--results") {
      options.results = value;
    } else if (name == "--rounds" || name == "--first-round" || name == "--timeout") {
      const std::optional<long> number = ParseNumber(value);
      if (!number || *number < (name == "--first-round" ? 0 : 1))
        Fail("bad value for " + std::string(name) + ": " + value, 2);
      (name == "--rounds" ? options.rounds
                          : name == "--timeout" ? options.timeoutSeconds : options.firstRound) =
          *number;
    } else {
      Fail("unknown argument " + std::string(name), 2);
    }
  }
  if (options.plan.empty() || options.results.empty() || options.rounds == 0)
    Fail("--plan, --rounds and --results are required", 2);
  return options;
}

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

[[noreturn]] void RunChild(const Command& command, bool nullInput) {
  if (command.cpus && sched_setaffinity(0, sizeof(cpu_set_t), &*command.cpus) != 0) _exit(126);
  if (nullInput) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) _exit(126);
    ::close(in);
  }
  if (!command.output.empty()) {
    const int out = ::open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) _exit(126);
    ::close(out);
  }
  std::vector<char*> argv;
  for (const std::string& argument : command.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  _exit(127);
}

void OnAlarm(int) {}

struct Outcome {
  double seconds;
  double cpuSeconds;
  long peakKib;
  int status;  // exit status, or 128 + the signal that ended it
};

Outcome TimeOne(const Command& command, const Options& options) {
  timespec start{}, end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = ::fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) RunChild(command, options.nullInput);
  int status = 0;
  rusage usage{};
  ::alarm(static_cast<unsigned>(options.timeoutSeconds));
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail(std::string("wait4: ") + std::strerror(errno));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    Fail(command.name + " took over " + std::to_string(options.timeoutSeconds) + " s");
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  ::alarm(0);
  return {Seconds(end) - Seconds(start), Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
          usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

long long FileBytes(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

int Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::vector<Command> commands = ReadPlan(options.plan);
  struct sigaction action {};
  action.sa_handler = OnAlarm;  // no SA_RESTART: the alarm breaks the wait
  ::sigaction(SIGALRM, &action, nullptr);

  // Results go to a side file that is renamed at the end, so a reader polling for the file
  // sees it only when every round is in.
  const std::string part = options.results + ".part";
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (!out) Fail(part + ": " + std::strerror(errno));
  const long n = static_cast<long>(commands.size());
  for (long round = options.firstRound; round < options.firstRound + options.rounds; ++round) {
    for (long i = 0; i < n; ++i) {
      const Command& command = commands[static_cast<std::size_t>((round + i) % n)];
      for (const Command& other : commands) ::unlink(other.product.c_str());
      ::sync();
      const Outcome outcome = TimeOne(command, options);
      std::fprintf(out, "%ld %s %.6f %ld %d %lld %.6f\n", round, command.name.c_str(),
                   outcome.seconds, outcome.peakKib, outcome.status, FileBytes(command.product),
                   outcome.cpuSeconds);
    }
  }
  if (std::fclose(out) != 0) Fail(part + ": " + std::strerror(errno));
  if (std::rename(part.c_str(), options.results.c_str()) != 0)
    Fail(options.results + ": " + std::strerror(errno));
  return 0;
}

}  // namespace
}  // namespace korvelt

int main(int argc, char** argv) { return korvelt::Run(argc, argv); }
