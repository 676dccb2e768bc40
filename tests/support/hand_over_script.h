// The hand-over script of examples/ as cron runs it, in a sysop's scratch home.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt::testing {

inline const std::filesystem::path kHandOverScript =
    std::filesystem::path(KORVELT_SOURCE_DIR) / "examples/korvelt-to-fbb";
inline const std::filesystem::path kBpqHandOverScript =
    std::filesystem::path(KORVELT_SOURCE_DIR) / "examples/korvelt-to-bpq";

struct ScriptResult {
  int status = -1;
  std::string output;  // standard output and error together
};

// A sysop's home: the reader's export in reader/, korvelt's drive in korvelt/, and the BBS's
// import file (bbs/mail.in unless the test names another).
class Sysop {
 public:
  Sysop() { std::filesystem::create_directories(importFile_.parent_path()); }

  std::filesystem::path exportFile() const { return home_ / "reader/export.txt"; }
  std::filesystem::path waiting() const { return home_ / "korvelt/WAITING"; }
  std::filesystem::path importFile() const { return importFile_; }
  std::filesystem::path ready() const { return importFile_.string() + ".korvelt"; }
  void SetImportFile(const std::filesystem::path& path) { importFile_ = path; }

  void Save(const std::string& exportBytes) const { WriteFile(exportFile(), exportBytes); }

  // Runs the script as cron would: a bare environment, cron's PATH with korvelt's build
  // directory in front unless the settings give another.
  ScriptResult Run(const std::string& settings = "",
                   const std::filesystem::path& script = kHandOverScript) const {
    const std::string bin = std::filesystem::path(KORVELT_BINARY).parent_path().string();
    const std::string command = "cd '" + home_.root().string() + "' && env -i HOME='" +
                                home_.root().string() + "' PATH='" + bin +
                                ":/usr/bin:/bin' CALL=PA3GVR SETTLE=0 FBB_IMPORT='" +
                                importFile_.string() + "' " + settings + " '" + script.string() +
                                "' >output 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(home_ / "output")};
  }

  const TempDrive& home() const { return home_; }

 private:
  TempDrive home_;
  std::filesystem::path importFile_ = home_ / "bbs/mail.in";
};

// What korvelt makes of an export for the BBS, as the script calls it.
inline std::string Converted(const std::string& exportBytes, const std::string& options = "--bbs fbb") {
  TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", exportBytes);
  const std::string command = "cd '" + drive.root().string() + "' && KORVELT_DRIVE=. '" +
                              std::string(KORVELT_BINARY) + "' --bid " + options +
                              " /CALL PA3GVR >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string files;
  for (const std::string& name : List(drive / "TEMP")) {
    if (name.ends_with(".FBB")) files += ReadFile(drive / "TEMP" / name);
  }
  return files;
}

inline const std::string kFirst = Bulletin("First", {"one"});
inline const std::string kSecond = Bulletin("Second", {"two"});
inline const std::string kThird = Bulletin("Third", {"three"});
// Saved with LF line ends: no bulletin can be found in it.
inline const std::string kLineFeedsOnly = "\xC4 Area: X\n  Msg#: 1\n  From: A\n    To: ALL\n  Subj: Z\n";

}  // namespace korvelt::testing
