#include "conversion/export_reader.h"

#include <cstring>

#include "platform/dos_failure.h"
#include "platform/signals.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvelt {
namespace {

constexpr char kCtrlZ = 0x1A;

bool IsLineByte(char c) { return c == '\r' || c == '\n' || c == '\0'; }

/// The first CR, LF or NUL in [p, end), or end. Lines are scanned a vector at a time: these
/// three bytes are rare, and everything between them is copied whole.
const char* FindLineByte(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                      _mm_cmpeq_epi8(v, nul));
    if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && !IsLineByte(*p)) ++p;
  return p;
}

}  // namespace

ExportReader::ExportReader(InputFile file)
    : file_(std::move(file)), block_(std::make_unique<char[]>(kBlockSize)) {
  line_.reserve(kMaxLineLength);
}

bool ExportReader::Fill() {
  if (next_ < end_) return true;
  if (dataEnded_) return false;
  ThrowIfInterrupted();
  if (beforeWaiting_ && file_.WouldBlock()) beforeWaiting_();
  const std::size_t count = file_.Read(block_.get(), kBlockSize);
  if (count == 0) {
    dataEnded_ = true;
    return false;
  }
  next_ = block_.get();
  end_ = next_ + count;
  // Nothing after the first Ctrl-Z is data, so nothing after it is ever read.
  if (const void* ctrlZ = std::memchr(next_, kCtrlZ, count)) {
    end_ = static_cast<const char*>(ctrlZ);
    dataEnded_ = true;
  }
  return next_ < end_;
}

bool ExportReader::Exhausted() { return !Fill(); }

std::optional<std::string_view> ExportReader::ReadLine() {
  if (!Fill()) return std::nullopt;
  // The common line: plain bytes up to a CR, all in this block.
  const char* start = next_;
  const char* stop = FindLineByte(start, end_);
  if (stop + 1 < end_ && *stop == '\r') {
    const auto length = static_cast<std::size_t>(stop - start);
    if (length > kMaxLineLength) throw DosFailure("Line too long", "reading", file_.dosPath());
    next_ = stop + 1 + (stop[1] == '\n' ? 1 : 0);
    return std::string_view(start, length);
  }
  return ReadSlowly();
}

std::string_view ExportReader::ReadSlowly() {
  line_.clear();
  bool afterLineFeed = false;  // the previous byte of the export was an LF kept in the line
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
      afterLineFeed = false;
    } else if (byte == '\n' || afterLineFeed) {
      Append(&byte, &byte + 1);
      afterLineFeed = byte == '\n';
    } else {
      if (Fill() && *next_ == '\n') ++next_;
      return line_;
    }
  }
  return line_;
}

void ExportReader::Append(const char* from, const char* to) {
  if (line_.size() + static_cast<std::size_t>(to - from) > kMaxLineLength) {
    throw DosFailure("Line too long", "reading", file_.dosPath());
  }
  line_.append(from, to);
}

}  // namespace korvelt
