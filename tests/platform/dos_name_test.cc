/*
 * Tests the conversion of a name to its upper-case 8.3 form, with nullopt for a name DOS could not
 * hold, and the stricter check for names found on the host.
 */
#include "platform/dos_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvelt {
namespace {

// 12345678.123 fills both parts exactly; 123456789 and import01.fbbx are each one character too
// long.
TEST(DosNameTest, CanonicalNamesFollowTheEightThreeRule) {
  const struct {
    std::string name;
    std::optional<std::string> canonical;
  } cases[] = {
      {"import01.fbb", "IMPORT01.FBB"},
      {"Import", "IMPORT"},
      {"12345678.123", "12345678.123"},
      {"a.", "A"},  // DOS drops a trailing period
      {"!#$%&'()", "!#$%&'()"},
      {"-@^_`{}~.x", "-@^_`{}~.X"},
      {"\x82t\xe9.fbb", "\x82T\xe9.FBB"},  // code-page bytes stay, ASCII letters fold
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {".fbb", std::nullopt},
      {"123456789", std::nullopt},
      {"import100.fbb", std::nullopt},
      {"import01.fbbx", std::nullopt},
      {"a.b.c", std::nullopt},
      {"a b", std::nullopt},
      {"a\tb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\x01", std::nullopt},
      {"a\x7f", std::nullopt},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
      {"a:b", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanonicalDosName(c.name), c.canonical) << "name: " << c.name;
  }
  // Added to the valid name a, so the character alone causes the refusal.
  for (char bad : std::string("*?\"<>|+=;,[]")) {
    EXPECT_EQ(CanonicalDosName(std::string("a") + bad), std::nullopt) << "character: " << bad;
  }
}

// Only letter case may differ from the canonical form: Import01.Fbb passes, while import. would
// also lose its period.
TEST(DosNameTest, HostNamesMustStandAsTheyAre) {
  EXPECT_TRUE(IsDosHostName("Import01.Fbb"));
  EXPECT_TRUE(IsDosHostName("IMPORT"));
  EXPECT_FALSE(IsDosHostName("import."));  // would be IMPORT to DOS, a different name
  EXPECT_FALSE(IsDosHostName("toolongname.fbb"));
  EXPECT_FALSE(IsDosHostName("my file.fbb"));
}

}  // namespace
}  // namespace korvelt
