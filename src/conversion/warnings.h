// What the BBSes will make of the run, told on standard error: the call sign once before
// anything else, then each hazard where the reading of the records meets it (one BbsReading per
// BBS), as "korvelt: <export>:<line>: warning: bulletin <n>: <what>; <what the BBS does>", and at
// the end what only the end shows. Of each kind the first 20 are told one by one, then one line
// says how many more there were. What grows with the export: the BIDs of top "R:" lines, and
// under --bid one word per bulletin.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversion/bbs_hazards.h"
#include "conversion/bulletin_watcher.h"
#include "conversion/diagnostics.h"
#include "conversion/export_reader.h"
#include "conversion/run_settings.h"
#include "conversion/standard_error_text.h"

namespace korvelt {

/// The warning about the call sign that every SB line of the run carries, empty when the BBSes
/// take it as it is, and what it does to every bulletin on each BBS.
struct CallSignJudgement {
  std::string text;
  std::array<bool, 2> lost{};
  std::array<bool, 2> changed{};
};
CallSignJudgement JudgeCallSign(const RunSettings& settings, BbsChoice bbses = {});

class Warnings : public BulletinWatcher, private HazardSink {
 public:
  static constexpr std::uint64_t kShownPerKind = 20;

  /// now: the time the BBSes will import the files at, in seconds since 1970.
  explicit Warnings(Diagnostics& out, BbsChoice bbses = {}, std::int64_t now = std::time(nullptr));
  /// The host path of the export, which every line about it names.
  void SetExportPath(std::string_view exportPath) { exportPath_ = HostText(exportPath); }
  /// Every SB line carries a BID of its own, so no "R:" line gives one.
  void SetWithBid(bool withBid) { withBid_ = withBid; }
  /// The lines before the first bulletin write no lone "/EX" records (--bbs bpq, --mend).
  void SetLoneEndsLeftOut(bool leftOut) { loneEndsLeftOut_ = leftOut; }

  /// Once, before anything else: every bulletin of the run is affected.
  void CheckCallSign(const RunSettings& settings);

  /// The bulletin number the run shows for the transfer that follows.
  void BeginBulletin(std::uint64_t number) {
    if (harmed_) CloseBulletin();
    inBulletin_ = false;
    bulletin_ = number;
  }
  /// A new import file begins: each BBS imports it on its own.
  void BeginImportFile();

  void SearchedLine(std::string_view searched, bool markerLine) override;
  void BulletinFound(std::string_view title, std::uint64_t line) override;
  void BodyLines(std::string_view lines, std::uint64_t firstLine) override {
    lastLine_ = firstLine;  // enough for what the end of the record tells
    if (course_ == Course::kTop && !lines.starts_with("R:")) {
      // Until the next record nothing but a line read alone can matter.
      SetCourse(Course::kInBody);
      return;
    }
    Resume();
    for (BbsReading& reading : readings_) reading.PlainLines(lines, firstLine);
    if (!pending_.empty()) TellMet();
    Settle();
  }
  void BodyLine(std::string_view bodyLine, std::uint64_t line) override;
  void BidMade(std::uint64_t bidValue) override;
  void RecordEnded() override {
    Resume();
    for (BbsReading& reading : readings_) reading.EndLine(lastLine_);
    if (!pending_.empty()) TellEnd();
    Settle();
  }
  void ByteOrderMarkSkipped() override;
  /// A change the records got: "mended: <what>", at its line, of the bulletin under way.
  void Mended(std::string_view what, std::uint64_t line) override;

  /// What the end shows: a Ctrl-Z with data after it, NULs dropped, the lines before the first
  /// bulletin, an export without one, and how many of each kind were not told one by one.
  /// dataEnded: the run read to the end of the export's data.
  void Finish(const ExportReader& reader, bool dataEnded);

  bool any() const { return any_; }
  std::uint64_t bulletins() const { return bulletins_; }
  /// Bulletins that would not reach a BBS whole, and those only stored changed; after Finish.
  std::uint64_t lost() const { return lost_; }
  std::uint64_t changed() const { return changed_; }
  /// Something would not reach the BBS whole, or the BBS would crash, or no bulletin was found.
  bool anyLost() const { return lost_ > 0 || lostWholesale_; }
  /// The line of --check's summary, after "korvelt: ".
  std::string Summary(std::string_view exportPath) const;

 private:
  // One count of warnings told per kind: the hazards, then the rest.
  static constexpr int kHazards = static_cast<int>(Hazard::kForwardHeader) + 1;
  enum Kind { kSwallowed = kHazards, kTitle, kKinds };
  struct Pending {
    HazardMet met;
    bool used = false;
  };

  using Course = BbsReading::Course;
  /// While every reading goes the ordinary course alike, only course_ follows it; Resume puts
  /// them where it stands before they read anything, Settle finds whether they are back on it.
  void Resume() {
    if (course_ == Course::kOther) return;
    for (BbsReading& reading : readings_) reading.Resume(course_);
    SetCourse(Course::kOther);
  }
  /// In a body that has a line, the record's end is not told: kInBody stands until the next
  /// record begins, which ends it.
  void SetCourse(Course course) {
    course_ = course;
    SetFollowsRecord(course != Course::kInBody);
  }
  /// A record begins, or a file: the one before ended.
  void RecordBegins() {
    if (course_ == Course::kInBody) SetCourse(Course::kBetween);
  }
  void Settle();

  void Met(const HazardMet& met) override;
  /// Tells what the readings met during one call, the same thing at the same place of both
  /// BBSes in one warning.
  void TellMet();
  void TellTitle();
  void TellEnd();
  std::string Text(const HazardMet& met, std::string_view who, bool both) const;
  void TellForwardHeader(const HazardMet& met, bool both);
  /// "; BPQ stores the line", and the like: what the other BBS did at the same place, where
  /// both are spoken of and it was not told already.
  std::string WhatTheOtherDoes(const HazardMet& met) const;
  /// "FBB", "BPQ" or "FBB and BPQ", as the BBSes named.
  std::string Who(bool fbb, bool bpq) const;
  void Note(Bbs bbs, Harm harm, Hazard hazard);
  /// Rolls the bulletin's harm into the counts.
  void CloseBulletin();
  /// Counts the warning, and writes it while its kind has not yet had kShownPerKind.
  void Warn(int kind, std::uint64_t line, std::string_view what);
  void WriteLine(std::uint64_t line, std::uint64_t bulletin, std::string_view what);
  void WriteGeneral(std::string_view what);

  Diagnostics& out_;
  BbsChoice bbses_;
  std::vector<BbsReading> readings_;
  std::vector<Pending> pending_;
  std::string exportPath_;
  std::int64_t now_;
  bool withBid_ = false;
  // The BIDs that "R:" lines gave, with the bulletin that each came with first.
  std::unordered_map<std::string, std::uint64_t> forwardBids_;
  // Under --bid, one word per bulletin: the top bits of its BID, the low bits of its number and
  // whether it was lost or changed already; sorted at the end, repeated BIDs lie together.
  std::vector<std::uint64_t> bids_;
  void TellRepeatedBids();
  std::array<std::uint64_t, kKinds> counts_{};
  std::uint64_t bulletin_ = 0;
  std::uint64_t lastLine_ = 0;  // of the bulletin's record, as far as read
  std::uint64_t bulletins_ = 0;
  // The harm done to the bulletin under way, per BBS, and the counts of the run.
  std::array<bool, 2> bulletinLost_{};
  std::array<bool, 2> bulletinChanged_{};
  Course course_ = Course::kBetween;
  bool harmed_ = false;       // something was noted of the bulletin under way
  bool everyHarmed_ = false;  // of every bulletin: the call sign
  std::array<bool, 2> everyLost_{};
  std::array<bool, 2> everyChanged_{};
  std::array<std::uint64_t, 2> lostBy_{};
  std::array<std::uint64_t, 2> changedBy_{};
  std::uint64_t lost_ = 0;
  std::uint64_t changed_ = 0;
  unsigned changeKinds_ = 0;
  bool crashed_ = false;
  bool lostWholesale_ = false;
  bool any_ = false;
  bool inBulletin_ = false;  // the record under way is a bulletin's
  bool loneRecord_ = false;  // the record under way is a lone "/EX"
  bool loneStops_ = false;   // BPQ stopped at a lone "/EX" record
  bool loneEndsLeftOut_ = false;
  // Lines read before the first bulletin, and what their bytes tell of the export.
  std::uint64_t linesBefore_ = 0;
  bool sawLineFeed_ = false;
  bool sawUtf8Marker_ = false;
};

}  // namespace korvelt
