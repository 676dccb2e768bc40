// Small exports and the plain output of a run, as the end-to-end tests build and read them.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace korvelt::testing {

inline const std::string kMarker = "\xC4 Area: ALL@WW";

/// What standard error says first of every run without /CALL.
inline const std::string kNoCallWarning =
    "korvelt: warning: call sign \"NOCALL\": no /CALL was given; every bulletin of this run goes "
    "out from NOCALL; BPQ holds every bulletin of this run (\"Probable Invalid From Call\"); give "
    "your call with /CALL <call>\n";

/// One message of an export: marker, three header lines, subject, separator, body.
inline std::string Bulletin(const std::string& subject, const std::vector<std::string>& body) {
  std::string text = kMarker + "\r\n  Msg#: 1\r\n  From: PA3GVR\r\n    To: ALL\r\n  Subj: " + subject +
                     "\r\n\xC4\xC4\xC4\r\n";
  for (const auto& line : body) text += line + "\r\n";
  return text;
}

/// An export of count bulletins of bodyLines lines of 60 bytes.
inline std::string LargeExport(int count, int bodyLines) {
  std::string bytes;
  const std::vector<std::string> body(bodyLines, std::string(60, 'x'));
  for (int i = 1; i <= count; ++i) bytes += Bulletin("Bulletin " + std::to_string(i), body);
  return bytes;
}

/// The plain output with the free-space figure, which depends on the machine, made "N".
inline std::string Normalised(const std::string& output) {
  return std::regex_replace(output, std::regex("(^|\n) [0-9]+ Bytes free"), "$1 N Bytes free");
}

/// The lines of a plain output: the 25 screen rows, then whatever followed them.
inline std::vector<std::string> Rows(const std::string& output) {
  std::vector<std::string> rows;
  for (std::size_t at = 0, next; (next = output.find('\n', at)) != std::string::npos; at = next + 1) {
    rows.push_back(output.substr(at, next - at));
  }
  return rows;
}

}  // namespace korvelt::testing
