#include "conversion/conversion_run.h"

#include "conversion/fatal_error_report.h"
#include "conversion/import_file_listing.h"
#include "conversion/import_record.h"
#include "display/display_operations.h"

namespace korvelt {
namespace {

constexpr std::string_view kExportPath = "\\temp\\import";

std::string ImportFilePath(std::string_view fileNumberText) {
  return std::string(kExportPath).append(fileNumberText).append(".fbb");
}

}  // namespace

std::string FileNumberText(int fileNumber) {
  std::string text = fileNumber < 10 ? "0" : "";
  return text.append(std::to_string(fileNumber));
}

ConversionRun::ConversionRun(const RunSettings& settings, const DosDrive& drive,
                             TextConsole& console, ScreenOutput& screen,
                             std::function<void()> waitForKey)
    : settings_(settings),
      drive_(drive),
      console_(console),
      screen_(screen),
      waitForKey_(std::move(waitForKey)) {}

int ConversionRun::Run() {
  bool normalEnd = true;
  try {
    Start();
    const bool batchMode = settings_.bulletinsPerFile > 0;
    sbLine_ = SbLine(batchMode ? kBatchSbPrefix : kSingleFileSbPrefix, settings_.routeSuffix,
                     settings_.callSign);
    while (batchMode ? BatchPass() : SingleFilePass()) {
      if (export_->Exhausted()) break;
    }
  } catch (const DosFailure& failure) {
    runFailure_ = failure;
    normalEnd = false;
  }
  // From the normal end the trap is still closing: a failure in FinishRun starts it once more.
  return FinishRun(normalEnd);
}

void ConversionRun::Start() {
  CloseFiles();
  transfer_.reset();  // it may hold views of the old export's lines
  InputFile exportFile = drive_.OpenForReading(kExportPath);
  exportIdentity_ = exportFile.identity();
  export_.emplace(std::move(exportFile));
  export_->SetBeforeWaiting([this] { screen_.Flush(); });
  transfer_.emplace(*export_, console_, &screen_);
  if (settings_.bulletinsPerFile == 0) {
    importFile_ = drive_.OpenForWriting(ImportFilePath(FileNumberText(1)), exportIdentity_);
    transfer_->SetImportFile(&importFile_);
  }
  DrawFrame(console_, settings_.callSign, settings_.routeSuffix);
}

bool ConversionRun::BatchPass() {
  const std::string fileNumberText = FileNumberText(fileNumber_);
  ShowFileName(console_, fileNumberText);
  importFile_ = drive_.OpenForWriting(ImportFilePath(fileNumberText), exportIdentity_);
  transfer_->SetImportFile(&importFile_);
  const float limit = settings_.bulletinsPerFile;
  for (float counter = 1; counter <= limit; counter += 1) {
    const int row = SaveEchoRow(console_);
    ShowBulletinNumber(console_, bulletinNumber_);
    if (!RestoreEchoRow(console_, row)) throw DosFailure("Illegal function call");
    if (transfer_->TransferBulletin(sbLine_) == BulletinTransfer::Outcome::kExportEnded) return false;
    ++bulletinNumber_;
  }
  ++fileNumber_;
  transfer_->SetImportFile(nullptr);
  importFile_.Close();
  return true;
}

bool ConversionRun::SingleFilePass() {
  const int row = SaveEchoRow(console_);
  // One file for the whole run: its name, once on the status row, stays there. Showing it
  // again before each bulletin would change nothing that the next status update leaves.
  if (!fileNameShown_) {
    ShowFileName(console_, FileNumberText(fileNumber_));
    fileNameShown_ = true;
  }
  ShowBulletinNumber(console_, bulletinNumber_);
  // The first pass finds the cursor below the echo window; the echo then starts at its top.
  (void)RestoreEchoRow(console_, row);
  if (transfer_->TransferBulletin(sbLine_) == BulletinTransfer::Outcome::kExportEnded) return false;
  ++bulletinNumber_;
  return true;
}

void ConversionRun::CloseFiles() {
  if (transfer_) transfer_->SetImportFile(nullptr);
  if (export_) export_->Close();
  if (importFile_.isOpen()) importFile_.Close();
}

int ConversionRun::FinishRun(bool trapClosing) {
  try {
    step_ = Step::kClosingFiles;
    CloseFiles();
    ClearWindow(console_);
    step_ = Step::kListing;
    ListImportFiles(console_, drive_);
  } catch (const DosFailure& failure) {
    if (!trapClosing) return ReportFatal(failure);
    // The lines that could not be written out ended the run as much as any other failure.
    if (step_ == Step::kClosingFiles) runFailure_ = failure;
    return FinishRun(false);
  }
  if (runFailure_) NameFailure(*runFailure_);
  screen_.ShowFinalScreen();
  return runFailure_ ? kFailedRunStatus : kNormalEndStatus;
}

void ConversionRun::NameFailure(const DosFailure& failure) {
  console_.SetColour(kHighlightForeground);
  console_.WriteText(failure.Describe(), true);
  console_.SetColour(kNormalForeground);
}

int ConversionRun::ReportFatal(const DosFailure& failure) {
  // Whatever ended the run is still named, and so is a file whose last lines were lost.
  if (runFailure_) NameFailure(*runFailure_);
  if (step_ == Step::kClosingFiles) NameFailure(failure);
  const FailureSite site = step_ == Step::kListing ? FailureSite::kListing : FailureSite::kClosingFiles;
  return FatalErrorReport(console_, screen_, failure.text(), site, waitForKey_);
}

}  // namespace korvelt
