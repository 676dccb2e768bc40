// The run from the opening of the export to the closing screen. Batch mode (bulletinsPerFile
// above 0) makes one numbered import file per pass; single-file mode converts one bulletin per
// pass into IMPORT01.FBB. Every run ends through FinishRun: files closed, the window cleared,
// the import files listed, and a failure that ended the run named below the listing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "conversion/bulletin_transfer.h"
#include "conversion/export_reader.h"
#include "conversion/run_settings.h"
#include "display/screen_output.h"
#include "display/text_console.h"
#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/output_file.h"

namespace korvelt {

inline constexpr int kNormalEndStatus = 0;
inline constexpr int kFailedRunStatus = 1;

/// "01" for 1, "09" for 9, "10" for 10, "100" for 100.
std::string FileNumberText(int fileNumber);

class ConversionRun {
 public:
  /// waitForKey is handed to a fatal error report; empty when the streams are redirected.
  ConversionRun(const RunSettings& settings, const DosDrive& drive, TextConsole& console,
                ScreenOutput& screen, std::function<void()> waitForKey = {});

  /// Runs to the closing screen and gives the exit status: 0 after a normal end, 1 when a
  /// failure ended the run, 2 after a fatal error report. A terminating signal propagates as
  /// Interrupted, with the import file flushed and closed on the way.
  int Run();

 private:
  enum class Step { kRun, kClosingFiles, kListing };

  void Start();
  /// Gives false when the export's data ended during the pass.
  bool BatchPass();
  bool SingleFilePass();
  int FinishRun(bool trapClosing);
  void CloseFiles();
  void NameFailure(const DosFailure& failure);
  int ReportFatal(const DosFailure& failure);

  const RunSettings& settings_;
  const DosDrive& drive_;
  TextConsole& console_;
  ScreenOutput& screen_;
  std::function<void()> waitForKey_;

  std::uint64_t bulletinNumber_ = 1;
  int fileNumber_ = 1;
  bool fileNameShown_ = false;  // single-file mode
  std::optional<ExportReader> export_;
  FileIdentity exportIdentity_;  // never opened for writing, whatever name leads to it
  std::optional<BulletinTransfer> transfer_;
  OutputFile importFile_;
  std::string sbLine_;
  Step step_ = Step::kRun;
  std::optional<DosFailure> runFailure_;
};

}  // namespace korvelt
