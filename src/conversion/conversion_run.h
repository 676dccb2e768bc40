// The run from the opening of the export to the closing screen. Batch mode (bulletinsPerFile
// above 0) makes one numbered import file per pass; single-file mode converts one bulletin per
// pass into IMPORT01.FBB. Every run ends through FinishRun: files closed, the window cleared,
// the import files listed, and a failure that ended the run named below the listing and, the
// Linux way, on standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/bulletin_transfer.h"
#include "conversion/diagnostics.h"
#include "conversion/export_reader.h"
#include "conversion/run_settings.h"
#include "conversion/warnings.h"
#include "display/screen_output.h"
#include "display/deferred_display.h"
#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/file_descriptor.h"
#include "platform/output_file.h"

namespace korvelt {

inline constexpr int kNormalEndStatus = 0;
inline constexpr int kFailedRunStatus = 1;
inline constexpr int kCheckWarnedStatus = 3;
/// Import file 100 would need a name of nine characters.
inline constexpr int kLastImportFile = 99;

/// "01" for 1, "09" for 9, "10" for 10, "100" for 100.
std::string FileNumberText(int fileNumber);

class ConversionRun {
 public:
  /// waitForKey is handed to a fatal error report; empty when the streams are redirected.
  ConversionRun(const RunSettings& settings, const DosDrive& drive, DeferredDisplay& display,
                ScreenOutput& screen, Diagnostics& diagnostics,
                std::function<void()> waitForKey = {});

  /// Runs to the closing screen and gives the exit status: 0 when the export was converted to
  /// its end, 1 when a failure ended the run (a fatal error report after it included), 2 for
  /// a fatal error report with no failure before it. A terminating signal propagates as
  /// Interrupted, with the import file flushed and closed on the way. With checkOnly set the
  /// export is only read and judged (see Check).
  int Run();

 private:
  enum class Step { kRun, kClosingFiles, kListing };

  /// Reads the whole export by the transfer's rules, writing nothing and showing nothing, and
  /// ends with a summary on standard error. Gives 0, 3 when there was something to warn
  /// about, or 1 when a failure stopped the reading.
  int Check();
  void OpenExport();
  /// Opens the import file, any of kept_ refused under any name; a standard stream that is the
  /// file at the name is written nothing more.
  void OpenImportFile(const std::string& dosPath);
  /// The standard streams that are the export are refused and written nothing more.
  void RefuseStreamsThatAreTheExport();
  void Start();
  BulletinTransfer::Outcome Transfer();
  /// Gives false when the export's data ended during the pass.
  bool BatchPass();
  /// The failure to open the import file past the last, told with what was left of the
  /// export and the smallest count of /B that fits it all; counting reads the export to its end.
  DosFailure BatchLimitFailure(const DosFailure& failure);
  bool SingleFilePass();
  /// The closing sequence up to the listing; gives the failure that stopped it, if one did.
  std::optional<DosFailure> FinishRun();
  void CloseFiles();
  /// The failure that ended the run: kept, and told on standard error.
  void KeepRunFailure(const DosFailure& failure);
  void NameFailure(const DosFailure& failure);
  int ReportFatal(const DosFailure& failure);

  const RunSettings& settings_;
  const DosDrive& drive_;
  DeferredDisplay& display_;
  ScreenOutput& screen_;
  Diagnostics& diagnostics_;
  std::function<void()> waitForKey_;

  DosDrive::DirectoryLock runLock_;  // released last, after the files are closed

  std::uint64_t bulletinNumber_ = 1;
  int fileNumber_ = 1;
  bool fileNameShown_ = false;  // single-file mode
  std::optional<ExportReader> export_;
  FileIdentity exportIdentity_;
  // Standard output and error where they are regular files: like the export, never an import
  // file, whatever name leads to them.
  std::optional<FileIdentity> output_;
  std::optional<FileIdentity> errors_;
  std::vector<FileIdentity> kept_;  // the export and those streams
  bool outputTaken_ = false;        // standard output is a file of the run: nothing goes there
  std::optional<BulletinTransfer> transfer_;
  OutputFile importFile_;
  Step step_ = Step::kRun;
  std::optional<DosFailure> runFailure_;
  Warnings warnings_;
  RecordShaping shaping_;
};

}  // namespace korvelt
