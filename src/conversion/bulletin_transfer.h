// One bulletin of the export into one FBB import record. The look-ahead line syncLine finds
// the first marker line and lives for the whole run; after it every call starts right after a
// marker line: three header lines, the subject, one more line, then the body up to the next
// marker line. Every line written goes to the import file and then to the echo window.
#pragma once

#include <string>
#include <string_view>

#include "conversion/bulletin_id.h"
#include "conversion/export_reader.h"
#include "conversion/warnings.h"
#include "display/screen_output.h"
#include "display/text_console.h"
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
  BulletinTransfer(ExportReader& exportReader, TextConsole& console, ScreenOutput* screen,
                   Mode mode = Mode::kConvert);
  /// The console's echo may still hold views of the export's lines: it gets them first.
  ~BulletinTransfer();
  BulletinTransfer(const BulletinTransfer&) = delete;
  BulletinTransfer& operator=(const BulletinTransfer&) = delete;

  /// The import file that lines go to; null while none is open.
  void SetImportFile(OutputFile* importFile) { importFile_ = importFile; }
  /// Where the hazards the reading meets are told; null: nowhere.
  void SetWarnings(Warnings* warnings) { warnings_ = warnings; }
  /// Every SB line ends with " $" and the bulletin's BID.
  void SetWithBid(bool withBid) { withBid_ = withBid; }

  /// Converts the next bulletin; sbLine is the record's first line, made once by the run: the
  /// same bytes in the same place on every call.
  /// Throws DosFailure when a line cannot be read or written.
  Outcome TransferBulletin(std::string_view sbLine);

  /// Writes the line and CR LF to the import file, then echoes it. Throws DosFailure
  /// ("Bad file number") when no import file is open.
  void WriteLine(std::string_view line);

  const std::string& syncLine() const { return syncLine_; }

 private:
  /// Whole lines as they stand in the export, each ended by CR LF: written and echoed at once.
  /// copied: they stand in the import file's room already.
  void WritePlainLines(std::string_view lines, bool copied);
  /// WriteLine without the tick; quiet: the line is known to hold no byte that rings or moves
  /// the cursor up.
  void WriteLine(std::string_view line, bool quiet);
  /// The screen may draw what was echoed: once for each piece of a body and for the rest of a
  /// bulletin, so that a frame never waits long for the next.
  void Tick() {
    if (echo_ && screen_ != nullptr) screen_->Tick();
  }
  bool IsQuietSbLine(std::string_view sbLine);
  /// The SB line, " $" and the BID, valid until the console next settles.
  std::string_view SbLineWithBid(std::string_view sbLine);
  /// Reads and drops count lines; false when the data ended first.
  bool SkipLines(int count);
  /// The three header lines, dropped, or added to the BID; false when the data ended first.
  bool ReadHeaderLines();
  /// A marker line was met: the next bulletin's BID starts with it.
  void MarkerMet(std::string_view markerLine) {
    if (!withBid_) return;
    bid_ = BulletinId();
    bid_.Add(markerLine);
  }

  ExportReader& exportReader_;
  TextConsole& console_;
  ScreenOutput* screen_;
  bool echo_;
  bool writes_;
  OutputFile* importFile_ = nullptr;
  Warnings* warnings_ = nullptr;
  bool withBid_ = false;
  BulletinId bid_;
  std::string syncLine_ = "       ";
  std::string_view quietSbLine_;  // the SB line last found to hold no such byte
  static constexpr std::size_t kSbLinesRoom = 4096;
  std::string sbLinesWithBid_;
};

}  // namespace korvelt
