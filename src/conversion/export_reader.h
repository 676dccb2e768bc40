// The export read as a stream of lines, front to back, in large blocks. Its data end at the
// first Ctrl-Z or at the end of the file. A CR ends a line (an LF right after it goes with it)
// unless it directly follows an LF of the line; every other LF is a byte of the line; NUL is
// dropped. Only the current line is held, so memory stays flat whatever the export's size.
// A regular file is read in place, one mapped window after another, up to the size it had
// when opened; whatever it holds beyond, and every other kind of file, is read() into a block.
// A regular file whose data end short of the largest size it was seen to have, or whose size
// falls below what was read, shrank while it was read: that fails, whichever way it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/import_record.h"
#include "platform/file_window.h"
#include "platform/input_file.h"

namespace korvelt {

class ExportReader {
 public:
  static constexpr std::size_t kMaxLineLength = 32767;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 17;
  /// One huge page: mapped by a single fault where the file's cache is in huge pages; larger
  /// windows are no faster, and every byte of a window counts in the process's memory.
  static constexpr std::size_t kWindowSize = FileWindow::kHugePageSize;

  /// windowSize: of the mapped windows, rounded up to whole pages.
  explicit ExportReader(InputFile file, std::size_t windowSize = kWindowSize);

  /// Called before a read of the export that would have to wait for data (a FIFO or a slow
  /// device), so the screen can be brought up to date first.
  void SetBeforeWaiting(std::function<void()> beforeWaiting) { beforeWaiting_ = std::move(beforeWaiting); }

  /// The next line without its terminator, valid until the next call; nothing when no byte of
  /// the data is left. Throws DosFailure("Line too long", "reading", path) for a line over
  /// 32,767 bytes, DosFailure("Device I/O error", "reading", path) when the export shrank while
  /// it was read, and what the file throws for a failing device.
  std::optional<std::string_view> ReadLine();

  /// Consumes the longest run of whole lines ahead in the block that are each ended by CR LF,
  /// hold no LF, NUL or Ctrl-Z, do not begin with the marker's first two bytes and hold no '/'
  /// at the start of one of their 79-byte pieces (bytes 0, 79, 158, ... of the line), and gives
  /// their bytes with the terminators: exactly what writing them line by line would give.
  /// forEcho: they hold no byte either that rings the bell or moves the cursor up. Possibly
  /// empty; what it leaves is read with ReadLine, so every line that may hold a BBS command,
  /// and every marker line, reaches ReadLine. Valid until the bytes are overwritten. Fails as
  /// ReadLine does for a shrunken export. copyTo, unless empty: where the run's bytes are put
  /// as well; the run leaves kPlainLinesCopySlack of it, which may be overwritten.
  std::string_view ReadPlainLines(bool forEcho, std::span<char> copyTo = {});

  /// Asked once the line, or the lines, given out last have been copied: false when the copy
  /// may not hold the export's bytes, and the export shrank. A view into a window is looked at
  /// when it is given out, but the copy reads its bytes again, and a file cut short meanwhile
  /// reads as zeros there; a copy counts only once this has held.
  bool CopyHolds() const {
    return viewEnd_ == nullptr ||
           (*static_cast<const volatile char*>(viewEnd_) != '\0' && !window_.cutShort());
  }
  /// Throws what ReadLine throws for a shrunken export.
  [[noreturn]] void FailShrank() const;

  /// True when no byte of the data is left. Consumes nothing.
  bool Exhausted();

  /// The number, from 1, of the last line given out: by ReadLine, or the last line of the run
  /// that ReadPlainLines gave. 0 before the first.
  std::uint64_t lineNumber() const { return lineNumber_; }
  /// The NUL bytes dropped from the lines given out so far.
  std::uint64_t nulsDropped() const { return nulsDropped_; }

  /// The Ctrl-Z that ended the data.
  struct CtrlZ {
    std::uint64_t offset = 0;    // of the Ctrl-Z in the export, from 0
    bool bytesFollowed = false;  // the export's bytes read hold more after it
    bool atLineStart = true;     // no byte of the data stood between the last line's end and it
    bool lineEndFollowed = false;  // what the block held after it was one line end, no more
  };
  /// Set once the reader has met a Ctrl-Z, at the latest when the data are exhausted (ReadLine
  /// gave nothing, or Exhausted was true); atLineStart is final only then.
  const std::optional<CtrlZ>& ctrlZ() const { return ctrlZ_; }
  /// The export, for what it is (a regular file or not, its size).
  const InputFile& file() const { return file_; }
  /// Of the mapped windows.
  std::size_t windowSize() const { return windowSize_; }

  bool isOpen() const { return file_.isOpen(); }
  /// The lines given out stay valid: a window is unmapped only with the reader.
  void Close() { file_.Close(); }

 private:
  /// Makes at least one byte available unless the data have ended; false at the end. The
  /// data end at a Ctrl-Z only when it is the next byte: the ways through a block stop at it.
  /// Bytes ahead that are data cost no call.
  bool Fill() { return (next_ < end_ && *next_ != kCtrlZ) || FillSlowly(); }
  bool FillSlowly();
  /// Maps the window at blockOffset_; false once the mapped part is behind, with the data
  /// ended or the file set to be read() from there on.
  bool MapNextWindow();
  /// The Ctrl-Z at next_ ends the data.
  void MeetCtrlZ();
  /// Fails when the window's bytes are no longer the file's.
  void CheckWindow() const {
    if (window_.cutShort()) FailShrank();
  }
  std::string_view ReadSlowly();
  void Append(const char* from, const char* to);
  /// holdsLineFeeds: the line so far holds LFs, as an export with LF line ends does.
  [[noreturn]] void FailLineTooLong(bool holdsLineFeeds) const;
  /// The next stop (CR, LF, NUL, Ctrl-Z or the end of the block) at or after next_.
  const char* NextStop();
  /// Moves next_ to after, dropping the stops before it.
  void ConsumeTo(const char* after);
  /// Forgets the scan ahead; the next scan starts at next_.
  void Rescan() {
    chunk_ = next_ - kChunk;
    stops_ = 0;
  }

  // The block is scanned ahead 64 bytes at a time for the bytes that can end or change a line
  // or the data (CR, LF, NUL, Ctrl-Z); stops_ has a bit for each of them in the chunk at
  // chunk_, and for every byte past the block, so that the common line costs one bit search.
  static constexpr std::ptrdiff_t kChunk = 64;

  InputFile file_;
  FileWindow window_;
  std::size_t windowSize_;
  std::uint64_t mappedSize_ = 0;  // the part of the file read through windows
  std::uint64_t largestSize_ = 0;  // of a regular file: the largest size any look found
  bool mapping_ = false;          // blocks are windows, not read() into storage_
  std::unique_ptr<char[]> storage_;
  // A window, or kChunk bytes into storage_, so that a scan ahead may start before it.
  const char* block_ = nullptr;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  const char* chunk_ = nullptr;
  // The terminator of the view given out last, which a shrinking file turns into a zero; null
  // when what was given out has bytes of its own.
  const char* viewEnd_ = nullptr;
  std::uint64_t stops_ = 0;
  bool dataEnded_ = false;
  std::uint64_t blockOffset_ = 0;  // of block_'s first byte in the export
  std::uint64_t lineNumber_ = 0;
  std::uint64_t nulsDropped_ = 0;
  std::optional<CtrlZ> ctrlZ_;
  std::string line_;
  std::function<void()> beforeWaiting_;
};

}  // namespace korvelt
