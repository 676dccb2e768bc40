#include "conversion/conversion_run.h"

#include <new>

#include "conversion/fatal_error_report.h"
#include "conversion/import_file_listing.h"
#include "conversion/import_record.h"
#include "conversion/standard_error_text.h"
#include "display/display_operations.h"
#include "platform/signals.h"

namespace korvelt {
namespace {

constexpr std::string_view kImportDirectory = "\\temp";
constexpr std::string_view kExportPath = "\\temp\\import";
constexpr std::string_view kListingPattern = "\\temp\\*.fbb";

std::string ImportFilePath(std::string_view fileNumberText) {
  return std::string(kExportPath).append(fileNumberText).append(".fbb");
}

/// Runs body with a shortage of memory in it told as the failure it is, so that it ends the
/// run like any other: named, with what was converted written out on the way.
template <typename Body>
void NamingOutOfMemory(std::string_view doing, std::string_view path, Body&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    throw DosFailure::FromErrno(kOutOfMemoryError, std::string(doing), DosDrive::DisplayPath(path),
                                {});
  }
}

}  // namespace

std::string FileNumberText(int fileNumber) {
  std::string text = fileNumber < 10 ? "0" : "";
  return text.append(std::to_string(fileNumber));
}

ConversionRun::ConversionRun(const RunSettings& settings, const DosDrive& drive,
                             DeferredDisplay& display, ScreenOutput& screen, Diagnostics& diagnostics,
                             std::function<void()> waitForKey)
    : settings_(settings),
      drive_(drive),
      display_(display),
      screen_(screen),
      diagnostics_(diagnostics),
      waitForKey_(std::move(waitForKey)),
      warnings_(diagnostics, settings.bbses),
      shaping_(settings.bbses, settings.mend) {
  warnings_.SetWithBid(settings.withBid);
  warnings_.SetLoneEndsLeftOut(shaping_.leavesOutLoneEnds());
}

int ConversionRun::Run() {
  // The call sign is every SB line's, so what the BBS makes of it comes before anything else.
  warnings_.CheckCallSign(settings_);
  if (settings_.checkOnly) return Check();
  try {
    NamingOutOfMemory("converting", kExportPath, [this] {
      Start();
      const bool batchMode = settings_.bulletinsPerFile > 0;
      while (batchMode ? BatchPass() : SingleFilePass()) {
        if (export_->Exhausted()) break;
      }
    });
  } catch (const DosFailure& failure) {
    runFailure_ = failure;
  } catch (const Interrupted&) {
    // The signal ends the run by itself; a write that failed before it is still told.
    try {
      CloseFiles();
    } catch (const DosFailure& failure) {
      diagnostics_.Write(FailureLine(failure, drive_.rootIsDefault()));
    }
    throw;
  }
  if (export_) warnings_.Finish(*export_, !runFailure_);
  if (runFailure_) KeepRunFailure(*runFailure_);
  const bool normalEnd = !runFailure_;
  std::optional<DosFailure> closingFailure = FinishRun();
  // After the normal end the trap is still set: a failure of the closing sequence is trapped
  // like any other and starts it once more, and only a failure of that second start is fatal.
  // After a trapped failure the first start is the only one.
  if (closingFailure && normalEnd) {
    // The lines that could not be written out ended the run as much as any other failure.
    if (step_ == Step::kClosingFiles) KeepRunFailure(*closingFailure);
    closingFailure = FinishRun();
  }
  // Standard output is the export or an import file: whatever would go there stays unsaid.
  if (outputTaken_) return kFailedRunStatus;
  if (closingFailure) return ReportFatal(*closingFailure);
  if (runFailure_) NameFailure(*runFailure_);
  screen_.ShowFinalScreen();
  return runFailure_ ? kFailedRunStatus : kNormalEndStatus;
}

int ConversionRun::Check() {
  try {
    OpenExport();
    transfer_.emplace(*export_, display_, nullptr, BulletinTransfer::Mode::kCheckOnly);
    transfer_->SetWatcher(&warnings_);
    transfer_->SetWithBid(settings_.withBid);
    transfer_->SetShaping(&shaping_);
    // Each import file is imported on its own, as the conversion would cut them.
    const float limit = settings_.bulletinsPerFile;
    float counter = 1;
    while (Transfer() == BulletinTransfer::Outcome::kRecordWritten) {
      ++bulletinNumber_;
      if (limit >= 1 && (counter += 1) > limit) {
        counter = 1;
        warnings_.BeginImportFile();
      }
      if (export_->Exhausted()) break;
    }
  } catch (const DosFailure& failure) {
    runFailure_ = failure;
  }
  if (export_) warnings_.Finish(*export_, !runFailure_);
  transfer_.reset();
  if (export_) export_->Close();
  if (runFailure_) {
    diagnostics_.Write(FailureLine(*runFailure_, drive_.rootIsDefault()));
    return kFailedRunStatus;
  }
  diagnostics_.Write("korvelt: " + warnings_.Summary(DosDrive::DisplayPath(kExportPath)));
  return warnings_.anyLost() ? kCheckWarnedStatus : kNormalEndStatus;
}

void ConversionRun::OpenExport() {
  InputFile exportFile = drive_.OpenForReading(kExportPath);
  exportIdentity_ = exportFile.identity();
  export_.emplace(std::move(exportFile));
  warnings_.SetExportPath(export_->file().hostPath());
}

void ConversionRun::RefuseStreamsThatAreTheExport() {
  const bool output = output_ == exportIdentity_;
  const bool errors = errors_ == exportIdentity_;
  if (!output && !errors) return;
  if (output) outputTaken_ = true;
  if (errors) diagnostics_.Drop();
  throw DosFailure("Path/File access error", "opening", DosDrive::DisplayPath(kExportPath),
                   HostCause{export_->file().hostPath(), 0,
                             "the export is standard output or error as well; left as it is"});
}

void ConversionRun::OpenImportFile(const std::string& dosPath) {
  try {
    importFile_ = drive_.OpenForWriting(dosPath, kept_);
  } catch (const DosFailure&) {
    if (output_ && drive_.Names(dosPath, *output_)) outputTaken_ = true;
    if (errors_ && drive_.Names(dosPath, *errors_)) diagnostics_.Drop();
    throw;
  }
  transfer_->SetImportFile(&importFile_);
}

BulletinTransfer::Outcome ConversionRun::Transfer() {
  warnings_.BeginBulletin(bulletinNumber_);
  return transfer_->TransferBulletin();
}

void ConversionRun::Start() {
  CloseFiles();
  // Before anything is opened: two runs on one drive would splice each other's files.
  runLock_ = drive_.LockDirectory(kImportDirectory, kExportPath);
  if (!runLock_.unlockedUpper.empty()) {
    diagnostics_.Write("korvelt: warning: \\TEMP is on an overlay mount, and " +
                       HostText(runLock_.unlockedUpper) +
                       "; a run through that directory is not kept out");
  }
  output_ = RegularFileOn(kStandardOutput);
  errors_ = RegularFileOn(kStandardError);
  OpenExport();
  RefuseStreamsThatAreTheExport();
  kept_ = {exportIdentity_};
  for (const auto& stream : {output_, errors_}) {
    if (stream) kept_.push_back(*stream);
  }
  export_->SetBeforeWaiting([this] { screen_.Flush(); });
  transfer_.emplace(*export_, display_, &screen_);
  transfer_->SetWatcher(&warnings_);
  transfer_->SetWithBid(settings_.withBid);
  transfer_->SetShaping(&shaping_);
  transfer_->SetSbLine(SbLine(settings_.bulletinsPerFile > 0 ? kBatchSbPrefix : kSingleFileSbPrefix,
                              settings_.routeSuffix, settings_.callSign));
  if (settings_.bulletinsPerFile == 0) OpenImportFile(ImportFilePath(FileNumberText(1)));
  DrawFrame(display_.console(), settings_.callSign, settings_.routeSuffix);
}

bool ConversionRun::BatchPass() {
  const std::string fileNumberText = FileNumberText(fileNumber_);
  ShowFileName(display_.console(), fileNumberText);
  try {
    OpenImportFile(ImportFilePath(fileNumberText));
  } catch (const DosFailure& failure) {
    if (fileNumber_ <= kLastImportFile) throw;
    throw BatchLimitFailure(failure);
  }
  warnings_.BeginImportFile();
  const float limit = settings_.bulletinsPerFile;
  for (float counter = 1; counter <= limit; counter += 1) {
    if (!display_.UpdateStatus(bulletinNumber_)) {
      throw DosFailure("Illegal function call", {}, {},
                       HostCause{{}, 0, "the echo row lies outside the window"});
    }
    if (Transfer() == BulletinTransfer::Outcome::kExportEnded) return false;
    ++bulletinNumber_;
  }
  ++fileNumber_;
  transfer_->SetImportFile(nullptr);
  importFile_.Close();
  return true;
}

DosFailure ConversionRun::BatchLimitFailure(const DosFailure& failure) {
  const std::uint64_t bulletinsDone = transfer_->bulletinsBegun();
  try {
    transfer_->StopWriting();
    while (transfer_->TransferBulletin() == BulletinTransfer::Outcome::kRecordWritten) {
      if (export_->Exhausted()) break;
    }
  } catch (const DosFailure&) {
    return failure;  // what is left cannot be counted
  }
  const std::uint64_t records = transfer_->recordsBegun();
  const std::uint64_t left = transfer_->bulletinsBegun() - bulletinsDone;
  std::string reason = "there can be no more than " + std::to_string(kLastImportFile) +
                       " import files; " + std::to_string(left) +
                       (left == 1 ? " bulletin was" : " bulletins were") + " not converted; ";
  const std::uint64_t perFile = (records + kLastImportFile - 1) / kLastImportFile;
  if (perFile <= kLastImportFile) {
    const std::uint64_t files = (records + perFile - 1) / perFile;
    reason += "/B " + FileNumberText(static_cast<int>(perFile)) + " fits all " +
              std::to_string(records) + " into " + std::to_string(files) +
              (files == 1 ? " file" : " files");
  } else {
    reason += "no /B fits all " + std::to_string(records) + "; without /B they go into one file";
  }
  return DosFailure(failure.text(), failure.action(), failure.path(),
                    HostCause{failure.hostPath(), 0, std::move(reason)});
}

bool ConversionRun::SingleFilePass() {
  // One file for the whole run: its name, once on the status row, stays there. Showing it
  // again before each bulletin would change nothing that the next status update leaves.
  if (fileNameShown_) {
    (void)display_.UpdateStatus(bulletinNumber_);
  } else {
    TextConsole& console = display_.console();
    const int row = SaveEchoRow(console);
    ShowFileName(console, FileNumberText(fileNumber_));
    fileNameShown_ = true;
    ShowBulletinNumber(console, bulletinNumber_);
    // The first pass finds the cursor below the echo window; the echo then starts at its top.
    (void)RestoreEchoRow(console, row);
  }
  if (Transfer() == BulletinTransfer::Outcome::kExportEnded) return false;
  ++bulletinNumber_;
  return true;
}

void ConversionRun::CloseFiles() {
  if (transfer_) transfer_->SetImportFile(nullptr);
  if (export_) export_->Close();
  if (importFile_.isOpen()) importFile_.Close();
}

std::optional<DosFailure> ConversionRun::FinishRun() {
  try {
    NamingOutOfMemory("searching", kListingPattern, [this] {
      step_ = Step::kClosingFiles;
      CloseFiles();
      ClearWindow(display_.console());
      step_ = Step::kListing;
      ListImportFiles(display_.console(), drive_);
    });
  } catch (const DosFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

void ConversionRun::KeepRunFailure(const DosFailure& failure) {
  runFailure_ = failure;
  diagnostics_.Write(FailureLine(failure, drive_.rootIsDefault()));
}

void ConversionRun::NameFailure(const DosFailure& failure) {
  TextConsole& console = display_.console();
  console.SetColour(kHighlightForeground);
  console.WriteText(failure.Describe(), true);
  console.SetColour(kNormalForeground);
}

int ConversionRun::ReportFatal(const DosFailure& failure) {
  // Whatever ended the run is still named, and so is a file whose last lines were lost.
  if (runFailure_) NameFailure(*runFailure_);
  if (step_ == Step::kClosingFiles) NameFailure(failure);
  // Without an export no import file was made: that the listing found none is no news.
  const bool exportMissing = runFailure_ && runFailure_->action() == "opening" &&
                             runFailure_->path() == DosDrive::DisplayPath(kExportPath);
  if (!(exportMissing && step_ == Step::kListing)) {
    diagnostics_.Write(FailureLine(failure, drive_.rootIsDefault()));
  }
  const FailureSite site =
      step_ == Step::kListing ? FailureSite::kListing : FailureSite::kClosingFiles;
  const int status =
      FatalErrorReport(display_.console(), screen_, failure.text(), site, waitForKey_, diagnostics_);
  return runFailure_ ? kFailedRunStatus : status;
}

}  // namespace korvelt
