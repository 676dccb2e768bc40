// korvelt_generate_export: writes a synthetic message export of exactly --size bytes for the
// benchmark, the same bytes for the same size and seed, to a file or to standard output.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export_generator.h"

namespace korvelt {
namespace {

// Printed with fputs through data(), which needs the closing NUL; the view must therefore go on
// covering a whole string literal.
constexpr std::string_view kUsage =
    "usage: korvelt_generate_export --size BYTES [--seed N] [--output PATH]\n"
    "  BYTES may end in K, M or G (binary multiples); the export holds exactly BYTES bytes.\n"
    "  Without --output the export goes to standard output. The seed defaults to 1.\n";

/// A whole number, with a K, M or G suffix when `suffixAllowed`; nothing when malformed or
/// out of range.
std::optional<std::uint64_t> ParseCount(std::string_view text, bool suffixAllowed) {
  std::uint64_t value = 0;
  // from_chars skips no blanks and takes no sign for an unsigned value, so "-1" is refused instead
  // of wrapping to a huge count.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  std::string_view suffix(end, text.data() + text.size() - end);
  if (suffix.empty()) return value;
  // Just one suffix character is taken: "64K" passes, "64KB" does not.
  if (!suffixAllowed || suffix.size() != 1) return std::nullopt;
  int shift = 0;
  switch (suffix[0]) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: return std::nullopt;
  }
  // Tests before shifting, as the shift would silently drop high bits. With G the largest count is
  // 17179869183; one more would need 65 bits.
  if (value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

// write may take only part of the bytes, as on a pipe, so the loop goes on with the rest. On
// false, errno still tells the cause to the caller.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

[[noreturn]] void Fail(const std::string& what, int status) {
  std::fprintf(stderr, "korvelt_generate_export: %s\n", what.c_str());
  // Status 2 means a bad command line and adds the usage; status 1 is for system errors, where it
  // would not help.
  if (status == 2) std::fputs(kUsage.data(), stderr);
  std::exit(status);
}

struct Options {
  std::uint64_t size = 0;
  std::uint64_t seed = 1;
  std::string output;  // empty: standard output
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  // Tells "--size 0" from a missing --size, as both leave the size at 0.
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage.data(), stdout);
      std::exit(0);
    }
    if (name != "--size" && name != "--seed" && name != "--output")
      Fail("unknown argument " + std::string(name), 2);
    if (i + 1 == argc) Fail(std::string(name) + " needs a value", 2);
    // Steps over the value so that the loop does not read it as an option name. A repeated option
    // replaces the earlier value.
    const std::string_view value = argv[++i];
    if (name == "--output") {
      options.output = value;
      continue;
    }
    // A suffix counts only for --size, so "--seed 1K" is an error.
    const std::optional<std::uint64_t> number = ParseCount(value, name == "--size");
    if (!number) Fail("bad value for " + std::string(name) + ": " + std::string(value), 2);
    if (name == "--size") {
      options.size = *number;
      sizeGiven = true;
    } else {
      options.seed = *number;
    }
  }
  if (!sizeGiven) Fail("--size is required", 2);
  return options;
}

int Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::string where = options.output.empty() ? "standard output" : options.output;
  int fd = STDOUT_FILENO;
  if (!options.output.empty()) {
    fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(where + ": " + std::strerror(errno), 1);
  }
  try {
    const bool complete = GenerateExport(options.size, options.seed, [fd](std::string_view block) {
      return WriteAll(fd, block);
    });
    // Reads the errno of the failed write, so nothing may change it between that write and this
    // line.
    if (!complete) Fail(where + ": " + std::strerror(errno), 1);
  } catch (const std::invalid_argument& error) {
    // The size came from the command line, so its refusal is reported as a usage error.
    Fail(error.what(), 2);
  }
  // Some file systems report a failed write only at close, so success is not claimed before it.
  if (fd != STDOUT_FILENO && ::close(fd) != 0) Fail(where + ": " + std::strerror(errno), 1);
  return 0;
}

}  // namespace
}  // namespace korvelt

int main(int argc, char** argv) { return korvelt::Run(argc, argv); }
