// What the BBS will make of the run, told on standard error: the call sign once before anything
// else, then each hazard where the reading meets it, as "korvelt: <export>:<line>: warning:
// bulletin <n>: <what>; <what the BBS does>", and at the end what only the end shows. Of each
// kind the first 20 are told one by one, then one line says how many more there were; nothing
// grows with the export.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/bulletin_watcher.h"
#include "conversion/diagnostics.h"
#include "conversion/export_reader.h"
#include "conversion/run_settings.h"
#include "conversion/standard_error_text.h"

namespace korvelt {

/// The warning about the call sign that every SB line of the run carries; empty when the BBS
/// takes it as it is.
std::string CallSignWarning(const RunSettings& settings);

class Warnings : public BulletinWatcher {
 public:
  static constexpr std::uint64_t kShownPerKind = 20;

  explicit Warnings(Diagnostics& out) : out_(out) {}
  /// The host path of the export, which every line about it names.
  void SetExportPath(std::string_view exportPath) { exportPath_ = HostText(exportPath); }

  /// Once, before anything else: every bulletin of the run is affected.
  void CheckCallSign(const RunSettings& settings);

  /// The bulletin number the run shows for the transfer that follows.
  void BeginBulletin(std::uint64_t number) {
    bulletin_ = number;
    bulletinAffected_ = false;
  }
  void SearchedLine(std::string_view searched, bool markerLine) override;
  void BulletinFound(std::string_view title, std::uint64_t line) override {
    ++bulletins_;
    if (title.size() > kLongestTitle) WarnTitle(title.size(), line);
  }
  /// For the forwarding header a BBS would take it for.
  void BodyTop(std::string_view start, std::uint64_t line) override {
    if (start.starts_with("R:")) WarnForwardHeader(line);
  }
  /// Only a line with '/' at its start or at the start of one of its 79-byte pieces can hold
  /// what ends or drops a bulletin.
  void BodyLine(std::string_view bodyLine, std::uint64_t line) override;

  /// What the end shows: a Ctrl-Z with data after it, NULs dropped, the lines before the first
  /// bulletin, an export without one, and how many of each kind were not told one by one.
  /// dataEnded: the run read to the end of the export's data.
  void Finish(const ExportReader& reader, bool dataEnded);

  bool any() const { return any_; }
  std::uint64_t bulletins() const { return bulletins_; }
  /// Bulletins that would not reach the BBS as they stand.
  std::uint64_t affected() const { return everyBulletin_ ? bulletins_ : affected_; }

  static constexpr std::size_t kLongestTitle = 60;
  static constexpr std::size_t kSpillingTitle = 78;

 private:
  enum Kind { kEndCommand, kAbortCommand, kForwardHeader, kLongTitle, kKinds };

  void WarnTitle(std::size_t length, std::uint64_t line);
  void WarnForwardHeader(std::uint64_t line);
  /// Counts the warning, and writes it while its kind has not yet had kShownPerKind.
  void Warn(Kind kind, std::uint64_t line, std::string_view what);
  void WriteLine(std::uint64_t line, std::uint64_t bulletin, std::string_view what);
  void WriteGeneral(std::string_view what);

  Diagnostics& out_;
  std::string exportPath_;
  std::array<std::uint64_t, kKinds> counts_{};
  std::uint64_t bulletin_ = 0;
  bool bulletinAffected_ = false;
  std::uint64_t bulletins_ = 0;
  std::uint64_t affected_ = 0;
  bool everyBulletin_ = false;
  bool any_ = false;
  // Lines read before the first bulletin, and what their bytes tell of the export.
  std::uint64_t linesBefore_ = 0;
  bool sawLineFeed_ = false;
  bool sawUtf8Marker_ = false;
};

}  // namespace korvelt
