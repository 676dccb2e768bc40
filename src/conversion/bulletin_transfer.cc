#include "conversion/bulletin_transfer.h"

#include <algorithm>

#include "conversion/import_record.h"
#include "display/display_operations.h"
#include "platform/dos_failure.h"

namespace korvelt {

BulletinTransfer::BulletinTransfer(ExportReader& exportReader, TextConsole& console,
                                   ScreenOutput* screen, Mode mode)
    : exportReader_(exportReader),
      console_(console),
      screen_(screen),
      echo_(mode == Mode::kConvert && (screen == nullptr || screen->ShowsEchoedLines())),
      writes_(mode == Mode::kConvert) {
  // The echo keeps views of the lines until somebody looks at the screen.
  if (echo_) exportReader_.SetBeforeOverwrite([this] { console_.Settle(); });
}

BulletinTransfer::~BulletinTransfer() {
  if (!echo_) return;
  console_.Settle();
  exportReader_.SetBeforeOverwrite(nullptr);
}

void BulletinTransfer::WriteLine(std::string_view line) {
  WriteLine(line, false);
  Tick();
}

void BulletinTransfer::WriteLine(std::string_view line, bool quiet) {
  if (!writes_) return;
  if (importFile_ == nullptr) {
    throw DosFailure("Bad file number", "writing", "(no import file is open)",
                     HostCause{{}, 0, "no import file is open (a /B count below 0 opens none)"});
  }
  importFile_->WriteLine(line);
  if (!echo_) return;
  if (quiet) {
    console_.EchoQuietLater(line);
  } else {
    EchoLine(console_, line);
  }
}

std::string_view BulletinTransfer::SbLineWithBid(std::string_view sbLine) {
  // The echo may keep a view of each line until the console settles, so every line gets bytes
  // of its own, in a buffer that never moves while views of it may be kept.
  const std::string bid = bid_.Text();
  const std::size_t size = sbLine.size() + 2 + bid.size();
  if (sbLinesWithBid_.capacity() - sbLinesWithBid_.size() < size) {
    if (echo_) console_.Settle();
    sbLinesWithBid_.clear();
    sbLinesWithBid_.reserve(std::max(size, kSbLinesRoom));
  }
  const std::size_t at = sbLinesWithBid_.size();
  sbLinesWithBid_.append(sbLine).append(" $").append(bid);
  return std::string_view(sbLinesWithBid_).substr(at);
}

bool BulletinTransfer::IsQuietSbLine(std::string_view sbLine) {
  // The run gives the same SB line in the same place every time: its bytes are looked at once.
  if (sbLine.data() != quietSbLine_.data() || sbLine.size() != quietSbLine_.size()) {
    if (RingsOrMovesUp(sbLine)) return false;
    quietSbLine_ = sbLine;
  }
  return true;
}

void BulletinTransfer::WritePlainLines(std::string_view lines, bool copied) {
  if (lines.empty() || !writes_) return;
  if (copied) {
    importFile_->Commit(lines.size());
  } else {
    importFile_->Write(lines);
  }
  if (!echo_) return;
  EchoLines(console_, lines);
}

bool BulletinTransfer::SkipLines(int count) {
  for (int i = 1; i <= count; ++i) {
    if (!exportReader_.ReadLine()) return false;
  }
  return true;
}

bool BulletinTransfer::ReadHeaderLines() {
  if (!withBid_) return SkipLines(3);
  for (int i = 1; i <= 3; ++i) {
    const auto line = exportReader_.ReadLine();
    if (!line) return false;
    bid_.Add(*line);
  }
  return true;
}

BulletinTransfer::Outcome BulletinTransfer::TransferBulletin(std::string_view sbLine) {
  if (!IsMarkerLine(syncLine_)) {
    const auto line = exportReader_.ReadLine();
    if (!line) return Outcome::kExportEnded;
    syncLine_.assign(*line);
    const bool marker = IsMarkerLine(syncLine_);
    if (marker) MarkerMet(syncLine_);
    if (warnings_) warnings_->SearchedLine(syncLine_, marker);
  }
  if (IsMarkerLine(syncLine_)) {
    if (!ReadHeaderLines()) return Outcome::kExportEnded;
    const auto subject = exportReader_.ReadLine();
    if (!subject) return Outcome::kExportEnded;
    if (warnings_) {
      warnings_->BulletinFound();
      warnings_->CheckTitle(TitleOf(*subject), exportReader_.lineNumber());
    }
    // The subject's view lasts only to the next read, so the title is written first.
    if (withBid_) {
      bid_.Add(*subject);
      WriteLine(SbLineWithBid(sbLine), IsQuietSbLine(sbLine));
    } else {
      WriteLine(sbLine, IsQuietSbLine(sbLine));
    }
    WriteLine(TitleOf(*subject), false);
    // Once the SB line is out, the end of the data completes the record instead of cutting it.
    bool ended = !SkipLines(1);
    // The top of the body is looked at once, wherever the first line comes from.
    bool atBodyTop = warnings_ != nullptr;
    const std::uint64_t firstBodyLine = exportReader_.lineNumber() + 1;
    while (!ended) {
      // Body lines that pass as they stand go out as one piece, and are echoed as one. None
      // holds '/' where a BBS would take a command.
      if (importFile_ != nullptr || !writes_) {
        // Copied by the scan straight into the import file's buffer, so that the bytes are
        // loaded once. The run stops where the room does; the lines after it come the other
        // way, or into the next buffer.
        const std::span<char> room = writes_ ? importFile_->Room() : std::span<char>{};
        const std::string_view plain = exportReader_.ReadPlainLines(echo_, room);
        if (atBodyTop && !plain.empty()) {
          warnings_->CheckFirstBodyLine(plain, firstBodyLine);
          atBodyTop = false;
        }
        WritePlainLines(plain, !room.empty());
      }
      const auto body = exportReader_.ReadLine();
      if (!body) {
        ended = true;
      } else if (IsMarkerLine(*body)) {
        MarkerMet(*body);
        break;
      } else {
        if (warnings_) {
          if (atBodyTop) warnings_->CheckFirstBodyLine(*body, firstBodyLine);
          atBodyTop = false;
          warnings_->CheckBodyLine(*body, exportReader_.lineNumber());
        }
        WriteLine(*body, false);
      }
      Tick();
    }
    WriteLine(kEndLine, true);
    Tick();
    return ended ? Outcome::kExportEnded : Outcome::kRecordWritten;
  }
  WriteLine(kEndLine, true);
  Tick();
  return Outcome::kRecordWritten;
}

}  // namespace korvelt
