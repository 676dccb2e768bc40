// Times the line scan of the bulk copy, each form this build and machine have: once over
// lines that never break a run (the scan's own speed), once over a generated export the way
// the reader walks it (a run, then the line that ended it read on its own), which adds what
// each break costs. By default the data stay in L2, so memory does not set the pace; a size
// well past the L3 shows the scan reading from memory, as it does from a mapped export.
//
//   korvelt_scan_bench [kib [rounds]]     (defaults 1024 and 201); the best round's figures
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "common/byte_lanes.h"
#include "conversion/export_reader.h"
#include "conversion/plain_lines.h"
#include "export_generator.h"
#include "prng.h"

namespace korvelt {
namespace {

constexpr std::size_t kMaxLine = 32767;

// Lines of 0 to 100 bytes of letters and blanks: none of them ends a run.
std::string PlainText(std::size_t size) {
  Prng random(3);
  std::string text;
  while (text.size() < size) {
    const std::uint32_t length = random.Below(101);
    for (std::uint32_t i = 0; i < length; ++i) {
      text += random.Below(6) == 0 ? ' ' : static_cast<char>('a' + random.Below(26));
    }
    text += "\r\n";
  }
  return text;
}

struct Walk {
  std::size_t runs = 0;
  std::size_t lines = 0;
};

// Runs and the lines between them, as the reader takes them; the line after a run is passed
// over up to its CR LF (or its CR).
Walk WalkExport(PlainLinesScanner scan, const char* start, const char* end) {
  Walk walk;
  for (const char* p = start; p < end;) {
    const PlainLines run = scan(p, end, kMaxLine, nullptr);
    ++walk.runs;
    walk.lines += run.lines;
    p = run.end;
    while (p < end && *p != '\r') ++p;
    p += p + 1 < end && p[1] == '\n' ? 2 : 1;
    ++walk.lines;
  }
  return walk;
}

// The export read as the transfer reads it: a run, then one line, and after a marker line the
// five lines of its head. Gives the lines read one by one and the seconds it took.
std::pair<std::size_t, double> ReadExport(const std::string& text) {
  const int fd = memfd_create("export", MFD_CLOEXEC);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  ExportReader reader(InputFile(FileDescriptor(fd), "\\TEMP\\IMPORT"));
  std::size_t lines = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (bool ended = false; !ended;) {
    reader.ReadPlainLines(false);
    const auto line = reader.ReadLine();
    ended = !line;
    // A marker line: the header and subject lines after it are read one by one.
    const int more = line && line->starts_with("\xC4 Area:") ? 5 : 0;
    for (int i = 0; i < more && !ended; ++i) ended = !reader.ReadLine();
    lines += static_cast<std::size_t>(!ended) + static_cast<std::size_t>(more);
  }
  const auto stop = std::chrono::steady_clock::now();
  return {lines, std::chrono::duration<double>(stop - begin).count()};
}

int Main(int argc, char** argv) {
  const std::size_t kib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 201;
  if (kib == 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: korvelt_scan_bench [kib [rounds]]\n");
    return 2;
  }
  const std::size_t size = std::max<std::size_t>(kib << 10, kMinExportSize);
  std::string exportText;
  GenerateExport(size, 1, [&](std::string_view block) {
    exportText += block;
    return true;
  });
  const std::string plainText = PlainText(size);
  // Room before (the scan reads one byte back) and after (it reads whole chunks).
  const auto padded = [](const std::string& text) { return "\n" + text + std::string(128, '\n'); };
  const std::string plainBuffer = padded(plainText);
  const std::string exportBuffer = padded(exportText);

  // In the order EveryPlainLinesScanner gives them.
#if defined(KORVELT_NEON_LANES)
  const char* names[] = {"portable", "neon"};
#else
  const char* names[] = {"portable", "sse2", "avx2", "avx512"};
#endif
  for (const bool forEcho : {false, true}) {
    const auto scanners = EveryPlainLinesScanner(forEcho);
    for (std::size_t i = 0; i < scanners.size(); ++i) {
      const auto time = [&](const std::string& buffer, std::size_t bytes, Walk& walk) {
        std::vector<double> rates;
        for (int round = 0; round < rounds; ++round) {
          const char* start = buffer.data() + 1;
          const auto begin = std::chrono::steady_clock::now();
          walk = WalkExport(scanners[i], start, start + bytes);
          const auto stop = std::chrono::steady_clock::now();
          rates.push_back(static_cast<double>(bytes) / std::chrono::duration<double, std::nano>(stop - begin).count());
        }
        // The best round: the machine is shared, and the scan can only be slowed down.
        return *std::max_element(rates.begin(), rates.end());
      };
      Walk plainWalk, exportWalk;
      const double plainRate = time(plainBuffer, plainText.size(), plainWalk);
      const double exportRate = time(exportBuffer, exportText.size(), exportWalk);
      std::printf("%-8s %-8s no breaks %6.2f GB/s (%zu runs)   export %6.2f GB/s (%zu runs, %zu lines)\n",
                  names[i], forEcho ? "echo" : "plain", plainRate, plainWalk.runs, exportRate, exportWalk.runs,
                  exportWalk.lines);
    }
  }
  // The reader: mostly the scan, then the lines it leaves.
  double best = 1e9;
  std::size_t lines = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto [read, seconds] = ReadExport(exportText);
    lines = read;
    best = std::min(best, seconds);
  }
  std::printf("reader   plain    export %6.2f GB/s, %zu lines read one by one\n",
              static_cast<double>(exportText.size()) / best / 1e9, lines);
  return 0;
}

}  // namespace
}  // namespace korvelt

int main(int argc, char** argv) { return korvelt::Main(argc, argv); }
