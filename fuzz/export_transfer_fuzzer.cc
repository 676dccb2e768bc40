// Any bytes as the export, converted bulletin by bulletin into an import file held in memory.
// The first byte picks the form of the SB line and the screen, and may ask for a stretch: a
// short pattern repeated up to a position near one of the reader's block boundaries, so that
// small inputs can make lines that cross a boundary or exceed the line limit, and exports larger
// than the memory the transfer may use. The reader's lines and the import file are compared with
// a plain reading of the line rules and the record layout.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/bulletin_transfer.h"
#include "conversion/export_reader.h"
#include "display/screen_output.h"
#include "display/text_console.h"
#include "fuzz_support.h"
#include "platform/dos_failure.h"
#include "platform/output_file.h"
#include "support/console_state.h"
#include "support/temp_drive.h"

namespace korvelt::fuzz {
namespace {

using Outcome = BulletinTransfer::Outcome;

constexpr std::size_t kMaxLine = 32767;
constexpr std::string_view kMarker = "\xC4 Area:";
constexpr std::string_view kEndRecord = "/EX\r\n";
constexpr std::size_t kSubjectLabel = 8;

// Both modes, with and without the route, for the call sign NOCALL.
constexpr std::array<std::string_view, 4> kSbLines = {"SB dignet @ NLD < NOCALL",
                                                      "SB dignet  @ NLD < NOCALL",
                                                      "SB dignet < NOCALL", "SB dignet  < NOCALL"};

// The flags: bits 0-1 the SB line, bits 2-4 all set for a stretch (so that most inputs stay
// small), bits 5-6 the screen: none, one that shows the echo, or one that never shows it (the
// transfer then copies body lines in bulk).
constexpr std::size_t kStretch = 0x1C;
constexpr int kScreenShift = 5;

// A stretch: after the flags, the head's length, a block number, an offset (2 bytes, high
// first, taken from -32768), the pattern's length less one; then the pattern, the head and the
// tail. The export is head + filler + tail, the filler being the pattern repeated so that the
// tail starts at block number times the reader's block size plus the offset, when that lies
// after the head. The block number is 0-2, or 16 for a byte from 0xF8 on: exports that large
// are slow to check, but they show whether the transfer holds more than a line.
constexpr std::size_t kStretchHeader = 5;
constexpr std::size_t kLargeStretch = 0xF8;
constexpr std::size_t kLargeStretchBlocks = 16;
constexpr std::size_t kSmallStretchBlocks = 3;
constexpr std::size_t kOffsetBias = 32768;

/// A screen whose only part in the transfer is whether it shows the echo, and, when given the
/// display, settling it after every line, so that it keeps no line back.
class SilentScreen : public ScreenOutput {
 public:
  explicit SilentScreen(bool showsEcho, DeferredDisplay* looksAt = nullptr)
      : showsEcho_(showsEcho), looksAt_(looksAt) {}
  void StreamText(std::string_view) override {}
  void StreamLineEnd() override {}
  void Bell() override {}
  void Tick() override {
    if (looksAt_ != nullptr) looksAt_->Settle();
  }
  void Flush() override {}
  void ShowFinalScreen() override {}
  void Close() override {}
  bool ShowsEchoedLines() const override { return showsEcho_; }

 private:
  bool showsEcho_;
  DeferredDisplay* looksAt_;
};


struct Input {
  std::string exportBytes;
  std::string_view sbLine = kSbLines[0];
  int screen = 0;  // 0 none, 1 showing the echo, 2 and 3 never showing it
};

std::size_t ByteAt(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

Input Decode(const std::uint8_t* data, std::size_t size) {
  Input input;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (rest.empty()) return input;
  const std::size_t flags = ByteAt(rest, 0);
  rest.remove_prefix(1);
  input.sbLine = kSbLines[flags % kSbLines.size()];
  input.screen = static_cast<int>(flags >> kScreenShift) & 3;
  if ((flags & kStretch) != kStretch || rest.size() < kStretchHeader) {
    input.exportBytes = rest;
    return input;
  }
  const std::size_t headLength = ByteAt(rest, 0);
  const std::size_t blockByte = ByteAt(rest, 1);
  const std::size_t blocks =
      blockByte >= kLargeStretch ? kLargeStretchBlocks : blockByte % kSmallStretchBlocks;
  const std::size_t offset = ByteAt(rest, 2) << 8 | ByteAt(rest, 3);
  const std::size_t patternLength = ByteAt(rest, 4) + 1;
  rest.remove_prefix(kStretchHeader);
  const std::string_view pattern = rest.substr(0, patternLength);
  rest.remove_prefix(pattern.size());
  const std::string_view head = rest.substr(0, headLength);
  rest.remove_prefix(head.size());
  const std::size_t tailStart = blocks * ExportReader::kBlockSize + offset;
  const std::size_t fillStart = kOffsetBias + head.size();
  const std::size_t fillerLength =
      pattern.empty() || tailStart < fillStart ? 0 : tailStart - fillStart;
  std::string& bytes = input.exportBytes;
  bytes.reserve(head.size() + fillerLength + rest.size());
  bytes.append(head);
  for (std::size_t left = fillerLength; left > 0;) {
    const std::size_t piece = std::min(left, pattern.size());
    bytes.append(pattern.substr(0, piece));
    left -= piece;
  }
  bytes.append(rest);
  return input;
}

bool IsMarker(std::string_view line) { return line.substr(0, kMarker.size()) == kMarker; }

/// The export's lines read straight from the line rules, one deciding byte at a time. When a
/// line over the limit comes, it is not kept and `tooLong` says that it follows the lines kept.
struct ReferenceLines {
  std::vector<std::string> lines;
  bool tooLong = false;
};

ReferenceLines ReadByRules(std::string_view exportBytes) {
  ReferenceLines result;
  const std::string_view data = exportBytes.substr(0, exportBytes.find('\x1A'));
  constexpr std::string_view kLineBytes("\r\n\0", 3);
  std::size_t at = 0;
  while (at < data.size()) {
    std::string line;
    bool afterLineFeed = false;  // the byte just read was an LF of this line
    while (at < data.size()) {
      // Bytes other than CR, LF and NUL are stored as they are; only those three decide.
      const std::size_t ordinary = std::min(data.find_first_of(kLineBytes, at), data.size());
      if (ordinary > at) {
        line.append(data.substr(at, ordinary - at));
        afterLineFeed = false;
        at = ordinary;
        continue;
      }
      const char byte = data[at++];
      if (byte == '\0') {
        afterLineFeed = false;
        continue;
      }
      if (byte == '\r' && !afterLineFeed) {
        if (at < data.size() && data[at] == '\n') ++at;
        break;
      }
      line += byte;
      afterLineFeed = byte == '\n';
    }
    if (line.size() > kMaxLine) {
      result.tooLong = true;
      break;
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

/// What one call of the transfer must do: its outcome, or the failure for a line too long, and
/// whether the data are exhausted after it.
struct ExpectedCall {
  Outcome outcome = Outcome::kRecordWritten;
  bool tooLong = false;
  bool exhaustedAfter = false;
};

struct ExpectedRun {
  std::vector<ExpectedCall> calls;
  std::string file;
};

/// The transfer as the record layout gives it, over the reference lines. The end of the data
/// after the SB line completes the record with "/EX", so no record is ever left open.
class ReferenceTransfer {
 public:
  struct LineTooLong {};

  ReferenceTransfer(const ReferenceLines& source, std::string_view sbLine)
      : source_(source), sbLine_(sbLine) {}

  ExpectedRun Run() {
    ExpectedRun run;
    for (;;) {
      ExpectedCall call;
      try {
        call.outcome = Transfer();
      } catch (const LineTooLong&) {
        call.tooLong = true;
      }
      call.exhaustedAfter = next_ == source_.lines.size() && !source_.tooLong;
      run.calls.push_back(call);
      if (call.tooLong || call.outcome == Outcome::kExportEnded) break;
    }
    run.file = std::move(file_);
    return run;
  }

 private:
  Outcome Transfer() {
    if (!IsMarker(syncLine_)) {
      const std::string* line = Read();
      if (line == nullptr) return Outcome::kExportEnded;
      syncLine_ = *line;
    }
    if (!IsMarker(syncLine_)) {
      Write("/EX");
      return Outcome::kRecordWritten;
    }
    for (int header = 0; header < 3; ++header) {
      if (Read() == nullptr) return Outcome::kExportEnded;
    }
    const std::string* subject = Read();
    if (subject == nullptr) return Outcome::kExportEnded;
    Write(sbLine_);
    Write(subject->size() > kSubjectLabel ? std::string_view(*subject).substr(kSubjectLabel)
                                          : std::string_view());
    if (Read() == nullptr) {
      Write("/EX");
      return Outcome::kExportEnded;
    }
    while (const std::string* body = Read()) {
      if (IsMarker(*body)) {
        Write("/EX");
        return Outcome::kRecordWritten;
      }
      Write(*body);
    }
    Write("/EX");
    return Outcome::kExportEnded;
  }

  const std::string* Read() {
    if (next_ < source_.lines.size()) return &source_.lines[next_++];
    if (source_.tooLong) throw LineTooLong{};
    return nullptr;
  }

  void Write(std::string_view line) {
    file_.append(line);
    file_.append("\r\n");
  }

  const ReferenceLines& source_;
  std::string_view sbLine_;
  std::string syncLine_ = "       ";
  std::size_t next_ = 0;
  std::string file_;
};

void CheckLineTooLong(const DosFailure& failure) {
  Check(failure.text() == "Line too long", "a read failed otherwise than with \"Line too long\"");
}

void CheckLineShape(std::string_view line) {
  Check(line.size() <= kMaxLine, "a line read is over 32,767 bytes");
  Check(line.find('\0') == std::string_view::npos, "a line read holds a NUL");
  Check(line.find('\x1A') == std::string_view::npos, "a line read holds a Ctrl-Z");
  for (std::size_t at = line.find('\r'); at != std::string_view::npos;
       at = line.find('\r', at + 1)) {
    Check(at > 0 && line[at - 1] == '\n', "a line read holds a CR that does not follow an LF");
  }
}

/// Reads the whole export with the reader alone: every line as the plain reading has it,
/// the end where it has it, and nothing after the end.
void CheckReader(std::string_view exportBytes, const ReferenceLines& reference) {
  ExportReader reader(testing::MemoryInput(exportBytes));
  for (const std::string& expected : reference.lines) {
    Check(!reader.Exhausted(), "the reader is exhausted before the end of the data");
    const auto line = reader.ReadLine();
    Check(line.has_value(), "the reader ends before the end of the data");
    CheckLineShape(*line);
    Check(*line == expected, "a line differs from the plain reading of the line rules");
  }
  if (reference.tooLong) {
    Check(!reader.Exhausted(), "the reader is exhausted before a line over the limit");
    try {
      (void)reader.ReadLine();
      CheckFailed("a line over 32,767 bytes was read");
    } catch (const DosFailure& failure) {
      CheckLineTooLong(failure);
    }
    return;
  }
  Check(reader.Exhausted(), "the reader is not exhausted at the end of the data");
  Check(!reader.ReadLine().has_value(), "a line was read after the end of the data");
  Check(!reader.ReadLine().has_value(), "a second read after the end found data");
}

std::string ReadBack(int fd) {
  std::string bytes;
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t count = pread(fd, block, sizeof block, at);
    Check(count >= 0, "the import file cannot be read back");
    if (count == 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(count));
    at += count;
  }
}

// The reader's block, the import file's two buffers (one is written while the other fills), the
// reader's line, syncLine and some slack.
constexpr std::size_t kHeapAllowance =
    ExportReader::kBlockSize + 2 * OutputFile::kBufferSize + 4 * kMaxLine + 65536;

void CheckHeap(const std::optional<std::size_t>& baseline) {
  const std::optional<std::size_t> now = HeapInUse();
  if (!baseline || !now || *now <= *baseline) return;
  Check(*now - *baseline <= kHeapAllowance, "the transfer holds more than a line of the export");
}

struct TransferResult {
  std::string written;
  std::string console;  // ConsoleState at the end
};

/// Transfers bulletins until the export ends, call by call as the reference says, and gives
/// the import file's bytes. A screen that shows the echo finds the console cleared, so that the
/// echo may keep lines back, unless lookEveryLine.
TransferResult Transfer(const Input& input, const ExpectedRun& expected, bool lookEveryLine) {
  const int importFd = memfd_create("import", MFD_CLOEXEC);
  Check(importFd >= 0, "memfd_create failed");
  const std::optional<std::size_t> baseline = HeapInUse();
  TransferResult result;
  {
    ExportReader reader(testing::MemoryInput(input.exportBytes));
    TextConsole console;
    DeferredDisplay display(console);
    if (input.screen == 1) console.ClearTextWindow();
    SilentScreen screen(input.screen == 1, lookEveryLine ? &display : nullptr);
    BulletinTransfer transfer(reader, display, input.screen == 0 ? nullptr : &screen);
    OutputFile importFile(FileDescriptor(dup(importFd)), "\\TEMP\\IMPORT01.FBB");
    transfer.SetImportFile(&importFile);
    transfer.SetSbLine(input.sbLine);
    // The reference ends after at most one call per line, so this loop is bounded too.
    for (const ExpectedCall& call : expected.calls) {
      try {
        const Outcome outcome = transfer.TransferBulletin();
        Check(!call.tooLong, "a line over 32,767 bytes went through the transfer");
        Check(outcome == call.outcome, "the transfer's outcome differs from the record layout's");
      } catch (const DosFailure& failure) {
        CheckLineTooLong(failure);
        Check(call.tooLong, "the transfer failed on a line within the limit");
      }
      CheckLineShape(transfer.syncLine());
      CheckHeap(baseline);
      if (!call.tooLong) {
        Check(reader.Exhausted() == call.exhaustedAfter,
              "the reader's end differs from the data's");
      }
    }
    importFile.Close();
    result.console = testing::ConsoleState(display.console());
  }
  result.written = ReadBack(importFd);
  close(importFd);
  return result;
}

void CheckImportFile(std::string_view written, const Input& input, const ExpectedRun& expected) {
  const bool tooLong = expected.calls.back().tooLong;
  if (!written.empty()) {
    const std::string firstSb = std::string(input.sbLine) + "\r\n";
    Check(written.starts_with(kEndRecord) || written.starts_with(firstSb),
          "the import file begins with neither an SB line nor \"/EX\"");
    Check(tooLong || written.ends_with(kEndRecord), "the import file ends in an open record");
  }
  Check(written == expected.file, "the import file differs from the records of the export");
}

}  // namespace
}  // namespace korvelt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvelt::fuzz;
  const Input input = Decode(data, size);
  const ReferenceLines reference = ReadByRules(input.exportBytes);
  CheckReader(input.exportBytes, reference);
  const ExpectedRun expected = ReferenceTransfer(reference, input.sbLine).Run();
  const TransferResult result = Transfer(input, expected, false);
  CheckImportFile(result.written, input, expected);
  if (input.screen == 1) {
    Check(Transfer(input, expected, true).console == result.console,
          "the echo kept back leaves another screen than the echo line by line");
  }
  return 0;
}
