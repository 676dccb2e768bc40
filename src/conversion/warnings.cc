#include "conversion/warnings.h"

#include <utility>

#include "common/byte_rules.h"
#include "conversion/import_record.h"
#include "conversion/standard_error_text.h"

namespace korvelt {
namespace {

constexpr std::size_t kLongestCallSign = 6;
// The marker line as an export re-encoded to UTF-8 holds it: U+2500, a blank, "Area:".
constexpr std::string_view kUtf8Marker = "\xE2\x94\x80 Area:";

bool IsCallSignByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The text in double quotes. Built by appending: GCC 12 sees a false overlap in a chain of +.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// A byte that would not print as itself on standard error is named by its value.
std::string NamedByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == ' ') return "a blank";
  if (byte < 0x20 || byte >= 0x7F) return "the byte " + ByteValue(byte);
  return Quoted(std::string_view(&c, 1));
}

// The marker as the screen shows it.
std::string QuotedMarker() { return Quoted(ExportText(kAreaMarker)); }

// "a blank and \"/\"": the distinct bytes of the call sign that no sender may hold.
std::string RefusedBytes(std::string_view callSign) {
  std::string seen;
  for (const char c : callSign) {
    if (!IsCallSignByte(c) && seen.find(c) == std::string::npos) seen.push_back(c);
  }
  std::string named;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) named += i + 1 == seen.size() ? " and " : ", ";
    named += NamedByte(seen[i]);
  }
  return named;
}

std::string Count(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string CallSignWarning(const RunSettings& settings) {
  const std::string& call = settings.callSign;
  const std::string prefix = "call sign " + Quoted(HostText(call)) + ": ";
  if (!settings.callSignGiven) {
    return prefix +
           "no /CALL was given; every bulletin of this run goes out from NOCALL; give "
           "your call with /CALL <call>";
  }
  if (call.empty()) {
    return prefix +
           "nothing stands after /CALL; the BBS refuses every bulletin of this run; give "
           "your call with /CALL <call>";
  }
  const std::string refused = RefusedBytes(call);
  if (call.find(' ') != std::string::npos) {
    const std::string word = HostText(call.substr(0, call.find(' ')));
    std::string warning = prefix + "it holds " + refused;
    // Only where one blank stood after "/CALL" is the word before the blank the call meant.
    if (!settings.callSignAfterBlank) {
      return warning +
             ", since /CALL takes the six characters after the one that follows it, whatever "
             "they are; the BBS refuses every bulletin of this run; give the call as /CALL "
             "<call>, last on the line for a call shorter than six characters";
    }
    if (word.empty()) {
      return warning +
             ", since /CALL takes the six characters after the one blank that follows it; the "
             "BBS refuses every bulletin of this run; put one blank between /CALL and the call";
    }
    return warning +
           ", since /CALL takes the six characters after it whatever they are; the BBS refuses "
           "every bulletin of this run; for a call shorter than six characters put /CALL last on "
           "the line: ... /CALL " +
           word;
  }
  if (!refused.empty()) {
    return prefix + "it holds " + refused +
           ", which the BBS refuses in a sender; the BBS refuses every bulletin of this run";
  }
  if (settings.callSignCut && call.size() == kLongestCallSign) {
    return prefix +
           "cut from a longer word after /CALL, which takes six characters; every "
           "bulletin of this run goes out from another station's call; a sender on the BBS "
           "holds at most six characters, so give a call of six or fewer";
  }
  return {};
}

void Warnings::CheckCallSign(const RunSettings& settings) {
  const std::string warning = CallSignWarning(settings);
  if (warning.empty()) return;
  any_ = true;
  everyBulletin_ = true;
  out_.Write("korvelt: warning: " + warning);
}

void Warnings::BodyLine(std::string_view bodyLine, std::uint64_t line) {
  for (std::size_t at = 0; at + 3 <= bodyLine.size(); at += kBbsPieceLength) {
    if (bodyLine[at] != '/') continue;
    const char first = AsciiUpper(bodyLine[at + 1]);
    const char second = AsciiUpper(bodyLine[at + 2]);
    const bool end = first == 'E' && second == 'X';
    const bool abort = first == 'A' && second == 'B';
    if (!end && !abort) continue;
    const std::string found = Quoted(ExportText(bodyLine.substr(at, 3)));
    std::string what = at == 0 ? "line starts with " + found
                               : found + " at byte " + std::to_string(at + 1) +
                                     " starts a 79-byte piece, as FBB reads the line";
    if (end) {
      what += at == 0 ? "; FBB and BPQ end the bulletin here and read the rest as commands"
                      : "; FBB ends the bulletin here and reads the rest as commands";
    } else {
      what += "; FBB drops the bulletin";
    }
    Warn(end ? kEndCommand : kAbortCommand, line, what);
    return;
  }
}

void Warnings::SearchedLine(std::string_view searched, bool markerLine) {
  if (!sawLineFeed_ && searched.find('\n') != std::string_view::npos) sawLineFeed_ = true;
  if (!sawUtf8Marker_ && searched.find(kUtf8Marker) != std::string_view::npos)
    sawUtf8Marker_ = true;
  if (!markerLine) {
    ++linesBefore_;
    return;
  }
  if (linesBefore_ == 0) return;
  // Now their number is known, and they are told before anything of the first bulletin.
  const std::string which =
      linesBefore_ == 1 ? "bulletin 1: " : "bulletins 1 to " + std::to_string(linesBefore_) + ": ";
  any_ = true;
  out_.Write("korvelt: " + exportPath_ + ":1: warning: " + which +
             (linesBefore_ == 1 ? "1 line comes before the first bulletin; it becomes"
                                : std::to_string(linesBefore_) +
                                      " lines come before the first bulletin; each becomes") +
             " a record of a lone \"/EX\"");
}

void Warnings::WarnTitle(std::size_t length, std::uint64_t line) {
  std::string what = "title of " + std::to_string(length) + " characters; FBB and BPQ cut it to 60";
  if (length >= kSpillingTitle) {
    what += ", and FBB spills it into the body (an empty line, or its tail as the first body line)";
  }
  Warn(kLongTitle, line, what);
}

void Warnings::WarnForwardHeader(std::uint64_t line) {
  Warn(kForwardHeader, line,
       "the body starts with an \"R:\" line; FBB reads it as a forwarding header, takes the BID "
       "and date from it and may drop the bulletin as a duplicate");
}

void Warnings::Warn(Kind kind, std::uint64_t line, std::string_view what) {
  any_ = true;
  if (!bulletinAffected_) {
    bulletinAffected_ = true;
    ++affected_;
  }
  if (++counts_[kind] <= kShownPerKind) WriteLine(line, bulletin_, what);
}

void Warnings::WriteLine(std::uint64_t line, std::uint64_t bulletin, std::string_view what) {
  std::string text = "korvelt: " + exportPath_ + ":" + std::to_string(line) +
                     ": warning: bulletin " + std::to_string(bulletin) + ": ";
  out_.Write(text.append(what));
}

void Warnings::WriteGeneral(std::string_view what) {
  any_ = true;
  std::string text = "korvelt: " + exportPath_ + ": warning: ";
  out_.Write(text.append(what));
}

void Warnings::Finish(const ExportReader& reader, bool dataEnded) {
  if (dataEnded && reader.ctrlZ()) {
    const ExportReader::CtrlZ& ctrlZ = *reader.ctrlZ();
    const InputFile& file = reader.file();
    const std::uint64_t after =
        file.isRegularFile() && file.size() > ctrlZ.offset ? file.size() - ctrlZ.offset - 1 : 0;
    if (after > 0 || (!file.isRegularFile() && ctrlZ.bytesFollowed)) {
      const std::uint64_t line = reader.lineNumber() + (ctrlZ.atLineStart ? 1 : 0);
      std::string what = "a Ctrl-Z ends the export's data here; ";
      what += file.isRegularFile()
                  ? "the " + Count(after, "byte", "bytes") +
                        " after it, with every bulletin in them, were not converted"
                  : std::string("nothing after it was read, so no bulletin in it was converted");
      any_ = true;
      if (!bulletinAffected_) ++affected_;
      bulletinAffected_ = true;
      WriteLine(line, bulletin_, what);
    }
  }
  if (dataEnded && bulletins_ == 0 && reader.lineNumber() > 0) {
    std::string cause;
    if (sawUtf8Marker_) {
      cause =
          "it holds the marker line in UTF-8 (" + QuotedMarker() +
          "): the export was re-encoded, and must stay in code page 437";
    } else if (sawLineFeed_) {
      cause = "its lines end in LF alone: the export must keep its CR LF line ends";
    } else {
      cause = "no line starts with the marker " + QuotedMarker() +
              " (the byte 0xC4, a blank, \"Area:\")";
    }
    WriteGeneral("no bulletin found in " + Count(reader.lineNumber(), "line", "lines") + ": " +
                 cause + "; the import file holds only \"/EX\" records");
  }
  if (reader.nulsDropped() > 0) {
    WriteGeneral(Count(reader.nulsDropped(), "NUL byte was", "NUL bytes were") +
                 " dropped from the lines; the BBS receives the lines without them");
  }
  static constexpr std::string_view kLabels[kKinds] = {
      "body lines that end the bulletin (\"/EX\")", "body lines that drop the bulletin (\"/AB\")",
      "bodies that start with \"R:\"", "titles over 60 characters"};
  for (int kind = 0; kind < kKinds; ++kind) {
    if (counts_[kind] > kShownPerKind) {
      WriteGeneral(std::to_string(counts_[kind] - kShownPerKind) + " more " +
                   std::string(kLabels[kind]) + " not told one by one");
    }
  }
}

}  // namespace korvelt
