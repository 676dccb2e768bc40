/*
 * Copies bulletins from an export into import records, one record for each TransferBulletin call:
 * it finds a marker line, reads the head, writes the SB line and title, copies the body up to the
 * next marker and closes the record. Plain body lines go over in runs, the others singly through
 * the shaping. A watcher is told of what is found and changed, and the display echoes what is
 * written. The flags bodyTop_ and bodyHasLine_ carry the state of the body from one step to the
 * next.
 */
#include "conversion/bulletin_transfer.h"


#include "conversion/bbs_hazards.h"
#include "conversion/import_record.h"
#include "display/display_operations.h"
#include "platform/dos_failure.h"

namespace korvelt {

// Outside kConvert neither writing nor echo is on, so the export is only read. A null screen
// counts as one that shows echoed lines.
BulletinTransfer::BulletinTransfer(ExportReader& exportReader, DeferredDisplay& display,
                                   ScreenOutput* screen, Mode mode)
    : exportReader_(exportReader),
      display_(display),
      screen_(screen),
      echo_(mode == Mode::kConvert && (screen == nullptr || screen->ShowsEchoedLines())),
      writes_(mode == Mode::kConvert) {}

void BulletinTransfer::SetSbLine(std::string_view sbLine) {
  sbLine_.assign(sbLine);
  // Worked out once, since the same SB line opens each record. A BID added later brings only a
  // blank, "$", digits and capitals, which leave the answer as it is.
  quietSbLine_ = !RingsOrMovesUp(sbLine_);
}

BulletinTransfer::Outcome BulletinTransfer::TransferBulletin() {
  const Search found = FindMarker();
  if (found == Search::kEnded) return Outcome::kExportEnded;
  if (found == Search::kMarker) {
    const auto subject = ReadHead();
    // Nothing of the record is written or counted yet, so an export that ends within a head leaves
    // no partial record.
    if (!subject) return Outcome::kExportEnded;
    ++recordsBegun_;
    ++bulletinsBegun_;
    WriteHead(*subject);
    // Once the SB line is out, the end of the data completes the record instead of cutting it.
    const bool ended = !TransferBody();
    // Must come before the end line, while a line can still join the body.
    FillEmptyBody();
    WriteEnd();
    Tick();
    // Reported only now, so that a body cut short by the end of the export still gets its end
    // line.
    if (ended) return Outcome::kExportEnded;
  } else {
    ++recordsBegun_;
    // Each line read in search of a marker that is not one yields a record of an end line alone.
    WriteLoneEnd();
    Tick();
  }
  return Outcome::kRecordWritten;
}

// Later calls still read and count records, but write, echo and report nothing and make no BID.
void BulletinTransfer::StopWriting() {
  echo_ = false;
  writes_ = false;
  watcher_ = &noWatcher_;
  withBid_ = false;
}

[[gnu::always_inline]] inline BulletinTransfer::Search BulletinTransfer::FindMarker() {
  // syncLine_ keeps the first marker found. TransferBody reads the marker of the following
  // bulletin itself, so from then on the search succeeds here without reading a line.
  if (IsMarkerLine(syncLine_)) return Search::kMarker;
  const auto line = exportReader_.ReadLine();
  if (!line) return Search::kEnded;
  // A byte-order mark that an editor put before the first line is not part of it.
  if (exportReader_.lineNumber() == 1 && line->starts_with(kUtf8ByteOrderMark)) {
    syncLine_.assign(line->substr(kUtf8ByteOrderMark.size()));
    watcher_->ByteOrderMarkSkipped();
  } else {
    syncLine_.assign(*line);
  }
  const bool marker = IsMarkerLine(syncLine_);
  if (marker) MarkerMet(syncLine_);
  watcher_->SearchedLine(syncLine_, marker);
  return marker ? Search::kMarker : Search::kOtherLine;
}

[[gnu::always_inline]] inline std::optional<std::string_view> BulletinTransfer::ReadHead() {
  if (!withBid_) {
    // Without a BID the three header lines matter to nobody and are read past.
    if (!SkipLines(3)) return std::nullopt;
  } else {
    for (int i = 1; i <= 3; ++i) {
      const auto line = exportReader_.ReadLine();
      if (!line) return std::nullopt;
      // The hash depends on the order, so the header lines go in as they come and the subject
      // after them.
      bid_.Add(*line);
    }
  }
  const auto subject = exportReader_.ReadLine();
  if (subject && withBid_) bid_.Add(*subject);
  return subject;
}

[[gnu::always_inline]] inline void BulletinTransfer::WriteHead(std::string_view subject) {
  const std::string_view title = TitleOf(subject);
  // Taken while the subject is the last line read; changes to the title and a filled body are
  // reported under this number.
  headLine_ = exportReader_.lineNumber();
  const bool asItStands = shaping_->ShapeTitle(title, shapedTitle_, shaped_);
  // Set before WriteShaped, which clears it again when the shaping moves part of the title into
  // the body.
  bodyTop_ = true;
  // What follows an LF in the title is a body line to the BBS; only the fill asks.
  bodyHasLine_ = shaping_->fillsEmptyBody() && title.find('\n') != std::string_view::npos;
  if (asItStands) {
    BeginRecord(title);
    WriteExportLine(title);
    return;
  }
  // Comes before BeginRecord, ahead of the first byte of this record.
  CheckShapedCopy();
  BeginRecord(shapedTitle_);
  WriteLine(shapedTitle_, false);
  // The lines that the shaping made of the title follow it as the first of the body.
  WriteShaped(shaped_, headLine_);
}

[[gnu::always_inline]] inline void BulletinTransfer::BeginRecord(std::string_view title) {
  watcher_->BulletinFound(title, headLine_);
  if (withBid_) watcher_->BidMade(bid_.Value());
  WriteLine(withBid_ ? SbLineWithBid() : std::string_view(sbLine_), quietSbLine_);
}

[[gnu::always_inline]] inline void BulletinTransfer::FillEmptyBody() {
  if (bodyHasLine_ || !shaping_->fillsEmptyBody()) return;
  watcher_->Mended("an empty body line put in, as BPQ crashes on a message without one",
                   headLine_);
  // The watcher gets the added line as a body line too, so that what it follows matches what is
  // written.
  watcher_->BodyLine({}, headLine_);
  WriteLine({}, true);
}

// The changes are told before the lines they led to. With no lines the body's flags stay as they
// were.
void BulletinTransfer::WriteShaped(const RecordShaping::Lines& shaped, std::uint64_t line) {
  for (const RecordShaping::Change& change : shaped.changes) watcher_->Mended(change.what, line);
  for (const std::string& text : shaped.lines) {
    watcher_->BodyLine(text, line);
    WriteLine(text, false);
    bodyTop_ = false;
    bodyHasLine_ = true;
  }
}

void BulletinTransfer::WriteBodyLine(std::string_view body, std::uint64_t line) {
  // True means that the line can go out unchanged; otherwise shaped_ holds what takes its place.
  if (shaping_->ShapeBodyLine(body, bodyTop_, shaped_)) {
    watcher_->BodyLine(body, line);
    WriteExportLine(body);
  } else {
    CheckShapedCopy();
    WriteShaped(shaped_, line);
  }
  bodyTop_ = false;
  bodyHasLine_ = true;
}

[[gnu::always_inline]] inline bool BulletinTransfer::TransferBody() {
  // The line between subject and body is dropped, not copied.
  if (!SkipLines(1)) return false;
  for (;;) {
    // Taken before the run is read: lineNumber() is still that of the line before it.
    const std::uint64_t firstLine = exportReader_.lineNumber() + 1;
    // A top "R:" line may pass as plain: --mend reads the body's first line alone.
    const bool alone = bodyTop_ && shaping_->mends();
    const std::string_view plain = alone ? std::string_view() : TransferPlainLines();
    if (!plain.empty()) {
      bodyTop_ = false;
      bodyHasLine_ = true;
      if (watcher_->followsRecord()) watcher_->BodyLines(plain, firstLine);
    }
    // Whatever stopped the run is read singly, so each round takes at least one line or returns,
    // even when the run was empty.
    const auto body = exportReader_.ReadLine();
    if (!body) return false;
    if (IsMarkerLine(*body)) {
      MarkerMet(*body);
      return true;
    }
    WriteBodyLine(*body, exportReader_.lineNumber());
    Tick();
  }
}

std::string_view BulletinTransfer::TransferPlainLines() {
  if (!writes_) return exportReader_.ReadPlainLines(false);
  // With no file open the run is empty, and the lines go singly to WriteBodyLine.
  if (importFile_ == nullptr) return {};
  // The run stops where the room does; the lines after it come the other way, or into the
  // next buffer.
  const std::uint64_t before = importFile_->size();
  const std::uint64_t linesBefore = exportReader_.lineNumber();
  const std::string_view plain = importFile_->AppendFrom([this](std::span<char> room) {
    const std::string_view lines = exportReader_.ReadPlainLines(echo_, room);
    // The echo copies the lines from the import file's buffer, which the check below vouches
    // for: where the export is cut short, its mapped bytes may read as zeros by then.
    return room.empty() ? lines : std::string_view(room.data(), lines.size());
  });
  CheckCopied(before);
  // Echoed only after the check; the difference of the line numbers is how many lines the run
  // held.
  if (echo_ && !plain.empty()) display_.EchoLines(plain, exportReader_.lineNumber() - linesBefore);
  return plain;
}

void BulletinTransfer::FailNoImportFile() {
  throw DosFailure("Bad file number", "writing", "(no import file is open)",
                   HostCause{{}, 0, "no import file is open (a /B count below 0 opens none)"});
}

// For text held in memory here, such as the SB line or a shaped line, which needs no check after
// copying. WriteExportLine is for views of the export.
void BulletinTransfer::WriteLine(std::string_view line, bool quiet) {
  if (!writes_) return;
  ImportFile().WriteLine(line);
  Echo(line, quiet);
}

void BulletinTransfer::WriteExportLine(std::string_view line) {
  if (!writes_) return;
  OutputFile& file = ImportFile();
  const std::uint64_t before = file.size();
  file.WriteLine(line);
  // Stands between write and echo, so that a line that fails the check is not shown.
  CheckCopied(before);
  Echo(line, false);
}

void BulletinTransfer::EchoNow(std::string_view line, bool quiet) {
  if (quiet) {
    display_.EchoQuietLine(line);
  } else {
    display_.EchoLine(line);
  }
}

// The doubtful bytes leave the import file before the failure is raised.
void BulletinTransfer::TakeBackAndFail(std::uint64_t before) {
  importFile_->TakeBackTo(before);
  exportReader_.FailShrank();
}

// The result refers to a member that the next call overwrites, so use it before then.
const std::string& BulletinTransfer::SbLineWithBid() {
  sbLineWithBid_.assign(sbLine_).append(" $").append(bid_.Text());
  return sbLineWithBid_;
}

bool BulletinTransfer::SkipLines(int count) {
  for (int i = 1; i <= count; ++i) {
    // Stops at the first line that can't be read; the lines before it stay consumed.
    if (!exportReader_.ReadLine()) return false;
  }
  return true;
}

}  // namespace korvelt
