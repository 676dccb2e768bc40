/*
 * Checks how text in UTF-8 is converted to another character set, which names count as UTF-8 and
 * which character set the environment selects. One converter is used for several calls in a row,
 * because a character it cannot convert must not spoil the next. The last test changes LC_ALL for
 * the whole process and puts it back at its end.
 */
#include "platform/character_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "support/character_sets.h"

namespace korvelt {
namespace {

TEST(CharacterSetTest, ConvertsWhatTheCharacterSetHas) {
  if (!testing::CanConvertTo("ISO-8859-1")) GTEST_SKIP() << "iconv has no ISO-8859-1 converter here";
  CharacterSetConverter latin1("ISO-8859-1");
  EXPECT_EQ(latin1.Convert("A"), std::optional<std::string>("A"));
  EXPECT_EQ(latin1.Convert("\xc3\xa9"), std::optional<std::string>("\xe9"));  // é
  EXPECT_EQ(latin1.Convert("\xe2\x94\x80"), std::nullopt);                    // ─
  EXPECT_EQ(latin1.Convert("\xc3\xa9"), std::optional<std::string>("\xe9")) << "after a miss";

  CharacterSetConverter unknown("NO-SUCH-CHARACTER-SET");
  // Even under an unknown name ASCII passes unchanged, while é gives nullopt.
  EXPECT_EQ(unknown.Convert("A"), std::optional<std::string>("A"));
  EXPECT_EQ(unknown.Convert("\xc3\xa9"), std::nullopt);
}

TEST(CharacterSetTest, NamesOfUtf8) {
  for (const char* name : {"UTF-8", "utf8", "UTF8", "utf-8"}) EXPECT_TRUE(IsUtf8(name)) << name;
  for (const char* name : {"ISO-8859-1", "ANSI_X3.4-1968", "UTF-16", ""}) {
    EXPECT_FALSE(IsUtf8(name)) << name;
  }
}

TEST(CharacterSetTest, LocaleCharacterSetFollowsTheEnvironment) {
  const char* previous = getenv("LC_ALL");
  // Copied, because setenv may invalidate the text that getenv points to.
  const std::string saved = previous != nullptr ? previous : "";
  const struct {
    const char* locale;
    const char* characterSet;
  } cases[] = {
      {"C.UTF-8", "UTF-8"},
      {"C", "ANSI_X3.4-1968"},
      {"xx_NOWHERE.ISO-8859-1", "ANSI_X3.4-1968"},  // not installed: the C locale
  };
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(LocaleCharacterSet(), c.characterSet) << c.locale;
  }
  if (previous != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace korvelt
