#include "conversion/standard_error_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/character_sets.h"

namespace korvelt {
namespace {

TEST(StandardErrorTextTest, ControlBytesOfHostTextAreNamed) {
  const struct {
    const char* characterSet;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"UTF-8", "/srv/dos", "/srv/dos"},
      {"UTF-8", "x\x1B]2;PWNED\x07y", "x<0x1B>]2;PWNED<0x07>y"},
      {"UTF-8", "tab\there\nDEL\x7F", "tab<0x09>here<0x0A>DEL<0x7F>"},
      // Characters pass whole; C1 controls and bytes that are no character of UTF-8 do not.
      {"UTF-8", "j\xC3\xBCrgen \xE2\x94\x80 \xF0\x9F\x93\xBB", "j\xC3\xBCrgen \xE2\x94\x80 \xF0\x9F\x93\xBB"},
      {"UTF-8", "csi\xC2\x9B" "2J nel\xC2\x85", "csi<0xC2><0x9B>2J nel<0xC2><0x85>"},
      {"UTF-8", "raw\x9B" "2J latin\xFC", "raw<0x9B>2J latin<0xFC>"},
      {"UTF-8", "cut\xE2\x94", "cut<0xE2><0x94>"},
      {"UTF-8", "long\xC0\xAF surrogate\xED\xA0\x80", "long<0xC0><0xAF> surrogate<0xED><0xA0><0x80>"},
      // A character set of one byte a character has its C1 controls from 0x80 to 0x9F.
      {"ISO-8859-1", "latin\xFC csi\x9B" "2J\x1B", "latin\xFC csi<0x9B>2J<0x1B>"},
      {"ANSI_X3.4-1968", "\x85\xA0\xFF", "<0x85>\xA0\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostText(c.bytes, c.characterSet), c.shown) << c.characterSet << ": " << c.shown;
  }
}

TEST(StandardErrorTextTest, ExportTextIsWhatTheScreenShows) {
  const std::string marker = "\xC4 Area:";
  EXPECT_EQ(ExportText("/EX", "UTF-8"), "/EX");
  EXPECT_EQ(ExportText(marker, "UTF-8"), "\xE2\x94\x80 Area:");
  // Control bytes are the glyphs code page 437 has for them, never commands.
  EXPECT_EQ(ExportText("\x1B[2J\x07\x7F", "UTF-8"), "\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82");
  EXPECT_EQ(ExportText(marker + " \x81\x1B", "ANSI_X3.4-1968"), "- Area: ??");
  if (!testing::CanConvertTo("ISO-8859-1")) GTEST_SKIP() << "iconv has no ISO-8859-1 converter here";
  EXPECT_EQ(ExportText(marker + " \x81\xE1\xC9\x1B", "ISO-8859-1"), "- Area: \xFC\xDF+?");
}

}  // namespace
}  // namespace korvelt
