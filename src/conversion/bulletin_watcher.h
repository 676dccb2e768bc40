// What the transfer meets as it reads the export, for whoever judges it (the warnings). Every
// call does nothing unless overridden, so the transfer always has a watcher to tell.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvelt {

class BulletinWatcher {
 public:
  virtual ~BulletinWatcher() = default;

  /// Whether BodyLines and RecordEnded are wanted for the record under way; while false, the
  /// rest of the record holds nothing for the watcher but body lines read alone.
  bool followsRecord() const { return followsRecord_; }

  /// A line read while looking for a bulletin: the marker line that begins one, or a line
  /// that becomes a record of a lone "/EX".
  virtual void SearchedLine(std::string_view /*searched*/, bool /*markerLine*/) {}
  /// A bulletin's record is begun; the subject line's title stands at line.
  virtual void BulletinFound(std::string_view /*title*/, std::uint64_t /*line*/) {}
  /// The bulletin's BID (--bid), as a number: see BulletinId.
  virtual void BidMade(std::uint64_t /*bidValue*/) {}
  /// Body lines that pass as they stand, each ended by CR LF, from firstLine on.
  virtual void BodyLines(std::string_view /*lines*/, std::uint64_t /*firstLine*/) {}
  /// A body line that was read alone: it may hold what a BBS takes as a command.
  virtual void BodyLine(std::string_view /*bodyLine*/, std::uint64_t /*line*/) {}
  /// The record's "/EX" was written: after a bulletin, or alone.
  virtual void RecordEnded() {}
  /// The record was changed (--mend, --bbs bpq) at this line of the export; what: how.
  virtual void Mended(std::string_view /*what*/, std::uint64_t /*line*/) {}
  /// The UTF-8 byte-order mark before the export's first line was left out.
  virtual void ByteOrderMarkSkipped() {}

 protected:
  void SetFollowsRecord(bool followsRecord) { followsRecord_ = followsRecord; }

 private:
  bool followsRecord_ = false;
};

}  // namespace korvelt
