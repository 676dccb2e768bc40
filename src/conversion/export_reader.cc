// A block is a mapped window of a regular file, or what one read() gave. Three ways through a
// block. The common line, plain bytes up to a CR LF in the block, is a view into it found by
// one bit search in the 64-byte masks kept ahead of the reader. A run of whole
// plain lines goes out as one view, found by the line scan. Every other line, one with NUL, an
// LF, a lone CR or the end of a block in it, is gathered byte by byte into line_. A line is
// counted as it is given out, however it went.
#include "conversion/export_reader.h"

#include <algorithm>

#include "common/byte_lanes.h"
#include "conversion/import_record.h"
#include "conversion/plain_lines.h"
#include "platform/dos_failure.h"
#include "platform/signals.h"

namespace korvelt {
namespace {

// The bytes that end or change a line, and the Ctrl-Z that ends the data.
bool IsLineByte(char c) { return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ; }

/// Bit i set when byte i of the 64 at p is Ctrl-Z or below: every line byte, and the few
/// other control bytes that the caller passes over (one compare instead of four).
[[gnu::always_inline]] inline std::uint64_t LowBytesOf(const char* p) {
  static_assert('\0' < '\n' && '\n' < '\r' && '\r' < kCtrlZ);
  std::uint64_t bits = 0;
  for (std::size_t at = 0; at < 64; at += Lanes::kWidth) {
    bits |= std::uint64_t{Lanes::Bits(Lanes::AtMost(Lanes::Load(p + at), kCtrlZ))} << at;
  }
  return bits;
}

// Where the reader stands before its first window: no bytes, with room for a scan around them.
alignas(64) constexpr char kNoBytes[3 * 64] = {};

/// The first line byte in [p, end), or end.
const char* FindLineByte(const char* p, const char* end) {
  while (p < end && !IsLineByte(*p)) ++p;
  return p;
}

}  // namespace

ExportReader::ExportReader(InputFile file, std::size_t windowSize) : file_(std::move(file)) {
  const std::size_t page = FileWindow::PageSize();
  windowSize_ = std::max<std::size_t>((windowSize + page - 1) / page, 1) * page;
  // A FIFO or a device may change under us or give bytes only as they come: never mapped.
  mapping_ = file_.isRegularFile() && file_.size() > 0;
  largestSize_ = file_.size();
  if (mapping_) {
    mappedSize_ = file_.size();
    block_ = kNoBytes + kChunk;
  } else {
    storage_ = std::make_unique_for_overwrite<char[]>(kBlockSize + 2 * kChunk);
    block_ = storage_.get() + kChunk;
  }
  next_ = end_ = block_;
  Rescan();
  line_.reserve(kMaxLineLength);
}

bool ExportReader::FillSlowly() {
  if (next_ < end_) {
    // Every way through the block stops at a Ctrl-Z without taking it.
    MeetCtrlZ();
    return false;
  }
  if (dataEnded_) return false;
  ThrowIfInterrupted();
  // While the export keeps us waiting the screen stays current, a resize included.
  while (beforeWaiting_ && file_.WouldBlock()) {
    beforeWaiting_();
    file_.WaitUntilReadable();
    ThrowIfInterrupted();
  }
  viewEnd_ = nullptr;
  blockOffset_ += static_cast<std::uint64_t>(end_ - block_);
  if (mapping_) {
    if (MapNextWindow()) return Fill();
    if (dataEnded_) return false;
  }
  if (!storage_) storage_ = std::make_unique_for_overwrite<char[]>(kBlockSize + 2 * kChunk);
  char* const block = storage_.get() + kChunk;
  block_ = next_ = end_ = block;
  Rescan();
  for (;;) {
    const std::size_t count = file_.Read(block, kBlockSize);
    if (file_.isRegularFile()) {
      // Looked at after the read: a file that grows is read to its end, one that was cut
      // short is told, whichever the read met.
      const std::uint64_t size = file_.SizeNow();
      if (size < blockOffset_ + count) FailShrank();
      if (count == 0 && size > blockOffset_) continue;  // it grew after the read
      if (count == 0 && blockOffset_ < largestSize_) FailShrank();
      largestSize_ = std::max(largestSize_, size);
    }
    if (count == 0) {
      dataEnded_ = true;
      return false;
    }
    end_ = next_ + count;
    return Fill();
  }
}

bool ExportReader::MapNextWindow() {
  CheckWindow();
  window_.Unmap();
  block_ = next_ = end_ = kNoBytes + kChunk;
  Rescan();
  if (blockOffset_ < mappedSize_) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(windowSize_, mappedSize_ - blockOffset_));
    if (window_.Map(file_.descriptor(), blockOffset_, size)) {
      block_ = next_ = window_.data();
      end_ = block_ + size;
      Rescan();
      return true;
    }
    // A file system that cannot map: read() from here.
  } else {
    const std::uint64_t size = file_.SizeNow();
    // Truncated within the last page, whose bytes past the new end read as zeros without a
    // SIGBUS.
    if (size < mappedSize_) FailShrank();
    largestSize_ = std::max(largestSize_, size);
    if (size == mappedSize_) {
      dataEnded_ = true;
      return false;
    }
  }
  // Whatever the file grew by is read as from a FIFO, up to the end.
  mapping_ = false;
  file_.SeekTo(blockOffset_);
  return false;
}

void ExportReader::MeetCtrlZ() {
  CheckWindow();
  // Nothing after the first Ctrl-Z is data, so nothing after it is ever read.
  const auto at = static_cast<std::uint64_t>(next_ - block_);
  const std::string_view after(next_ + 1, static_cast<std::size_t>(end_ - next_ - 1));
  ctrlZ_ = CtrlZ{blockOffset_ + at, !after.empty(), true,
                 after == "\r\n" || after == "\n" || after == "\r"};
  end_ = next_;
  dataEnded_ = true;
}

bool ExportReader::Exhausted() { return !Fill(); }

[[gnu::always_inline]] inline const char* ExportReader::NextStop() {
  for (;;) {
    while (stops_ == 0) {
      chunk_ += kChunk;
      if (chunk_ >= end_) return end_;
      stops_ = LowBytesOf(chunk_);
      const std::ptrdiff_t valid = end_ - chunk_;
      if (valid < kChunk) stops_ |= ~std::uint64_t{0} << valid;  // past the data: a stop
    }
    const char* stop = chunk_ + __builtin_ctzll(stops_);
    if (stop >= end_ || IsLineByte(*stop)) return std::min(stop, end_);
    stops_ &= stops_ - 1;  // a TAB or another control byte: part of the line
  }
}

[[gnu::always_inline]] inline void ExportReader::ConsumeTo(const char* after) {
  next_ = after;
  const std::ptrdiff_t consumed = next_ - chunk_;
  if (consumed < kChunk) {
    stops_ &= ~std::uint64_t{0} << consumed;
  } else {
    Rescan();
  }
}

std::optional<std::string_view> ExportReader::ReadLine() {
  if (!Fill()) return std::nullopt;
  // The common line: plain bytes up to a CR, all in this block.
  const char* stop = NextStop();
  if (stop + 1 < end_ && *stop == '\r') {
    const char* start = next_;
    const auto length = static_cast<std::size_t>(stop - start);
    if (length > kMaxLineLength) FailLineTooLong(false);
    ConsumeTo(stop + 1 + (stop[1] == '\n' ? 1 : 0));
    CheckWindow();
    viewEnd_ = stop;
    ++lineNumber_;
    return std::string_view(start, length);
  }
  std::string_view line = ReadSlowly();
  Rescan();
  ++lineNumber_;
  return line;
}

std::string_view ExportReader::ReadPlainLines(bool forEcho, std::span<char> copyTo) {
  const char* start = next_;
  const char* end = end_;
  if (!copyTo.empty()) {
    if (copyTo.size() <= kPlainLinesCopySlack) return {};
    end = start + std::min<std::size_t>(static_cast<std::size_t>(end_ - start), copyTo.size() - kPlainLinesCopySlack);
  }
  const PlainLines run = FindPlainLines(start, end, kMaxLineLength, forEcho, copyTo.empty() ? nullptr : copyTo.data());
  if (run.end == start) return {};
  CheckWindow();
  ConsumeTo(run.end);
  viewEnd_ = run.end - 1;
  lineNumber_ += run.lines;
  return std::string_view(start, static_cast<std::size_t>(run.end - start));
}

std::string_view ExportReader::ReadSlowly() {
  viewEnd_ = nullptr;
  line_.clear();
  bool afterLineFeed = false;  // the previous byte of the export was an LF kept in the line
  std::uint64_t nuls = 0;      // counted once the line is given out
  while (Fill()) {
    const char* stop = FindLineByte(next_, end_);
    if (stop != next_) {
      Append(next_, stop);
      afterLineFeed = false;
      next_ = stop;
      continue;
    }
    const char byte = *next_++;
    if (byte == '\0') {
      ++nuls;
      afterLineFeed = false;
    } else if (byte == '\n' || afterLineFeed) {
      Append(&byte, &byte + 1);
      afterLineFeed = byte == '\n';
    } else {
      if (Fill() && *next_ == '\n') ++next_;
      CheckWindow();
      nulsDropped_ += nuls;
      return line_;
    }
  }
  // The data ended inside the line.
  if (ctrlZ_) ctrlZ_->atLineStart = false;
  nulsDropped_ += nuls;
  return line_;
}

void ExportReader::FailLineTooLong(bool holdsLineFeeds) const {
  std::string reason = "line ";
  reason.append(std::to_string(lineNumber_ + 1)).append(" is longer than 32767 bytes");
  // An export saved with LF line ends is one line that holds them all.
  if (holdsLineFeeds) reason += "; its lines seem to end in LF alone, not CR LF";
  throw DosFailure("Line too long", "reading", file_.dosPath(),
                   HostCause{file_.hostPath(), 0, std::move(reason)});
}

void ExportReader::FailShrank() const {
  throw DosFailure(kDeviceIoError, "reading", file_.dosPath(),
                   HostCause{file_.hostPath(), 0, "the export shrank while it was read"});
}

void ExportReader::Append(const char* from, const char* to) {
  if (line_.size() + static_cast<std::size_t>(to - from) > kMaxLineLength) {
    FailLineTooLong(line_.find('\n') != std::string::npos);
  }
  line_.append(from, to);
}

}  // namespace korvelt
