// What the real FBB should hold after importing KORVELT's files of a clean export: the
// export's bulletins read independently of the program, and the program run on scratch drives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/fbb_sandbox.h"
#include "support/run_program.h"
#include "support/temp_drive.h"

namespace korvelt::testing {

/// A bulletin of an export whose lines all end in CR LF.
struct ExportedBulletin {
  std::string title;  // the subject line from its 9th byte
  std::string body;   // the body lines, each with CR LF
};

inline std::vector<ExportedBulletin> ExportedBulletins(std::string_view exportBytes) {
  static constexpr std::string_view kMarker = "\xC4 Area:";
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < exportBytes.size();) {
    const std::size_t end = exportBytes.find("\r\n", at);
    if (end == std::string_view::npos) throw std::runtime_error("export without CR LF at its end");
    lines.push_back(exportBytes.substr(at, end - at));
    at = end + 2;
  }
  std::vector<ExportedBulletin> bulletins;
  for (std::size_t i = 0; i < lines.size();) {
    if (!lines[i].starts_with(kMarker))
      throw std::runtime_error("export with lines before a bulletin");
    ExportedBulletin bulletin;
    if (i + 4 < lines.size() && lines[i + 4].size() > 8) bulletin.title = lines[i + 4].substr(8);
    for (i += 6; i < lines.size() && !lines[i].starts_with(kMarker); ++i) {
      bulletin.body.append(lines[i]).append("\r\n");
    }
    bulletins.push_back(std::move(bulletin));
  }
  return bulletins;
}

/// FBB stores a title without its trailing blanks, cut to 60 characters.
inline std::string FbbTitle(std::string title) {
  title.erase(title.find_last_not_of(' ') + 1);
  if (title.size() > 60) title.resize(60);
  return title;
}

/// The program run on a new scratch drive with this export; gives the import files in order.
class Conversion {
 public:
  Conversion(std::string_view exportBytes, std::vector<std::string> arguments) {
    WriteFile(drive_ / "TEMP/IMPORT", exportBytes);
    result_ = RunProgram({drive_.root(), {}, std::move(arguments), {}});
    for (const std::string& name : List(drive_ / "TEMP")) {
      if (name != "IMPORT") files_.push_back(drive_ / "TEMP" / name);
    }
  }
  const ProgramResult& result() const { return result_; }
  const std::vector<std::filesystem::path>& files() const { return files_; }
  /// The BIDs of the SB lines, in order (empty where a line has none). A record starts the
  /// file or follows a "/EX" line.
  std::vector<std::string> Bids() const {
    std::vector<std::string> bids;
    for (const auto& file : files_) {
      const std::string bytes = ReadFile(file);
      for (std::size_t at = 0; at < bytes.size();) {
        const std::string line = bytes.substr(at, bytes.find("\r\n", at) - at);
        const std::size_t dollar = line.find(" $");
        bids.push_back(dollar == std::string::npos ? std::string() : line.substr(dollar + 2));
        const std::size_t end = bytes.find("\r\n/EX\r\n", at);
        at = end == std::string::npos ? bytes.size() : end + 7;
      }
    }
    return bids;
  }

 private:
  TempDrive drive_;
  ProgramResult result_;
  std::vector<std::filesystem::path> files_;
};

/// What FBB made of one bulletin: every field the import file gives it, the body byte for byte.
inline void ExpectStoredAsExported(const StoredMessage& stored, const ExportedBulletin& exported,
                                   std::string_view route, std::string_view from) {
  EXPECT_EQ(stored.type, "B");
  EXPECT_EQ(stored.status, route.empty() ? "N" : "$");
  EXPECT_EQ(stored.to, "DIGNET");
  EXPECT_EQ(stored.route, route);
  EXPECT_EQ(stored.from, from);
  EXPECT_EQ(stored.title, FbbTitle(exported.title));
  EXPECT_EQ(stored.body, exported.body);
}

}  // namespace korvelt::testing
