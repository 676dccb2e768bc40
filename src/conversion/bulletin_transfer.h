// One bulletin of the export into one FBB import record. The look-ahead line syncLine finds
// the first marker line and lives for the whole run; after it every call starts right after a
// marker line: three header lines, the subject, one more line, then the body up to the next
// marker line. Every line written goes to the import file and then to the echo window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/bulletin_id.h"
#include "conversion/bulletin_watcher.h"
#include "conversion/export_reader.h"
#include "conversion/record_shaping.h"
#include "display/screen_output.h"
#include "display/deferred_display.h"
#include "platform/output_file.h"

namespace korvelt {

class BulletinTransfer {
 public:
  enum class Outcome {
    kRecordWritten,
    /// The export's data ended during the call. A record whose SB line was written has been
    /// completed with "/EX"; one that had not begun was left unwritten.
    kExportEnded,
  };

  enum class Mode {
    kConvert,
    /// The export is read by the same rules and judged; nothing is written or echoed.
    kCheckOnly,
  };

  /// screen may be null (no display to keep up to date). Lines are echoed unless the screen
  /// never shows them, or nothing is written.
  BulletinTransfer(ExportReader& exportReader, DeferredDisplay& display, ScreenOutput* screen,
                   Mode mode = Mode::kConvert);
  BulletinTransfer(const BulletinTransfer&) = delete;
  BulletinTransfer& operator=(const BulletinTransfer&) = delete;

  /// The import file that lines go to; null while none is open.
  void SetImportFile(OutputFile* importFile) { importFile_ = importFile; }
  /// Who is told what the reading meets; null: nobody.
  void SetWatcher(BulletinWatcher* watcher) { watcher_ = watcher ? watcher : &noWatcher_; }
  /// Every SB line ends with " $" and the bulletin's BID.
  void SetWithBid(bool withBid) { withBid_ = withBid; }
  /// The changes --mend or --bbs bpq make to the records; null: none.
  void SetShaping(const RecordShaping* shaping) { shaping_ = shaping ? shaping : &noShaping_; }
  /// The record's first line, made once by the run before the first bulletin.
  void SetSbLine(std::string_view sbLine);

  /// Converts the next bulletin. Throws DosFailure when a line cannot be read or written, and
  /// ("Bad file number") when no import file is open.
  Outcome TransferBulletin();

  const std::string& syncLine() const { return syncLine_; }

  /// From now on the export is only read by the same rules: nothing is written, echoed or
  /// watched, and the counts below go on, so that what was left can be counted.
  void StopWriting();
  /// The records begun so far: bulletins, and lone "/EX" records.
  std::uint64_t recordsBegun() const { return recordsBegun_; }
  /// The bulletins begun so far (their SB lines).
  std::uint64_t bulletinsBegun() const { return bulletinsBegun_; }

 private:
  enum class Search { kMarker, kOtherLine, kEnded };

  /// Reads the look-ahead line unless it holds a marker already.
  Search FindMarker();
  /// The header lines, dropped or added to the BID, and the subject line; nothing when the
  /// data ended first. The subject's view lasts only to the next read.
  std::optional<std::string_view> ReadHead();
  /// The SB line and the title.
  void WriteHead(std::string_view subject);
  /// The watcher told of the bulletin (title as written) and its BID, then the SB line.
  void BeginRecord(std::string_view title);
  /// The line after the subject, dropped, then the body up to the next marker line; false when
  /// the data ended first.
  bool TransferBody();
  /// Body lines that pass as they stand, copied by the scan straight into the import file's
  /// buffer, so that the bytes are loaded once, and echoed as one piece. None holds '/' where
  /// a BBS would take a command.
  std::string_view TransferPlainLines();
  /// A bulletin without a body line gets an empty one, where the shaping asks for it.
  void FillEmptyBody();
  void WriteEnd() {
    WriteLine(kEndLine, true);
    if (watcher_->followsRecord()) watcher_->RecordEnded();
  }
  /// The record of a line before a bulletin: a lone "/EX", unless the shaping leaves it out.
  void WriteLoneEnd() {
    if (!shaping_->leavesOutLoneEnds()) WriteEnd();
  }

  /// Writes the line and CR LF to the import file, then echoes it; quiet: the line is known to
  /// hold no byte that rings or moves the cursor up.
  void WriteLine(std::string_view line, bool quiet);
  /// WriteLine for the line given out last by the reader: it stays in the file only once the
  /// reader has found the copy to be the export's bytes.
  void WriteExportLine(std::string_view line);
  /// The import file; throws DosFailure ("Bad file number") when none is open.
  OutputFile& ImportFile() {
    if (importFile_ == nullptr) FailNoImportFile();
    return *importFile_;
  }
  [[noreturn]] static void FailNoImportFile();
  void Echo(std::string_view line, bool quiet) {
    if (echo_) EchoNow(line, quiet);
  }
  void EchoNow(std::string_view line, bool quiet);
  /// Takes back what was written after the first `before` bytes of the import file unless the
  /// reader finds its copy of the export's lines to be theirs; then fails as the reader does.
  void CheckCopied(std::uint64_t before) {
    if (!exportReader_.CopyHolds()) TakeBackAndFail(before);
  }
  [[noreturn]] void TakeBackAndFail(std::uint64_t before);
  /// The screen may draw what was echoed: once for each piece of a body and for the rest of a
  /// bulletin, so that a frame never waits long for the next.
  void Tick() {
    if (echo_ && screen_ != nullptr) screen_->Tick();
  }
  /// The SB line, " $" and the BID.
  const std::string& SbLineWithBid();
  /// Writes a body line or the title's rest as shaping made it, with its changes told.
  void WriteShaped(const RecordShaping::Lines& shaped, std::uint64_t line);
  /// A body line read alone: as it stands, or as shaping makes it.
  void WriteBodyLine(std::string_view body, std::uint64_t line);
  /// The shaped copy of the export's line is its bytes; fails as the reader does otherwise.
  void CheckShapedCopy() {
    if (!exportReader_.CopyHolds()) exportReader_.FailShrank();
  }
  /// Reads and drops count lines; false when the data ended first.
  bool SkipLines(int count);
  /// A marker line was met: the next bulletin's BID starts with it.
  void MarkerMet(std::string_view markerLine) {
    if (!withBid_) return;
    bid_ = BulletinId();
    bid_.Add(markerLine);
  }

  ExportReader& exportReader_;
  DeferredDisplay& display_;
  ScreenOutput* screen_;
  bool echo_;
  bool writes_;
  OutputFile* importFile_ = nullptr;
  BulletinWatcher noWatcher_;
  BulletinWatcher* watcher_ = &noWatcher_;
  std::string sbLine_;
  bool quietSbLine_ = true;  // it holds no byte that rings or moves the cursor up
  bool withBid_ = false;
  BulletinId bid_;
  std::string syncLine_ = "       ";
  std::string sbLineWithBid_;
  const RecordShaping noShaping_{BbsChoice(), false};  // nothing active
  const RecordShaping* shaping_ = &noShaping_;
  RecordShaping::Lines shaped_;
  std::string shapedTitle_;
  bool bodyTop_ = false;      // the next body line is the body's first
  bool bodyHasLine_ = false;  // of the record under way
  std::uint64_t headLine_ = 0;  // the subject line's
  std::uint64_t recordsBegun_ = 0;
  std::uint64_t bulletinsBegun_ = 0;
};

}  // namespace korvelt
