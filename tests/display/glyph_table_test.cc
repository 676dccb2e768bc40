#include "display/glyph_table.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "display/cp437.h"

namespace korvelt {
namespace {

// A character set with ASCII, é and ¶, like a small Latin one.
std::optional<std::string> SmallLatin(std::string_view utf8) {
  static const std::map<std::string_view, std::string> extra = {{"\xc3\xa9", "\xe9"},
                                                                 {"\xc2\xb6", "\xb6"}};
  if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) return std::string(utf8);
  if (const auto found = extra.find(utf8); found != extra.end()) return found->second;
  return std::nullopt;
}

TEST(GlyphTableTest, ConvertedTableKeepsWhatTheCharacterSetHasAndStandsInForTheRest) {
  const GlyphTable table = GlyphTable::Converted(SmallLatin);
  const struct {
    std::uint8_t byte;
    std::string_view glyph;
  } cases[] = {
      {'A', "A"},   {0x00, " "},  {0x82, "\xe9"}, {0x14, "\xb6"},  // what it has
      {0xC4, "-"},  {0xCD, "-"},  {0xB3, "|"},    {0xBA, "|"},     // lines
      {0xDA, "+"},  {0xBF, "+"},  {0xC5, "+"},    {0xCE, "+"},     // corners, tees, crosses
      {0xB0, "?"},  {0xDB, "?"},  {0xDF, "?"},                     // shades and blocks
      {0x01, "?"},  {0x7F, "?"},  {0x81, "?"},    {0xE0, "?"},     // the rest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
  }
  std::string out = "x";
  table.Append(out, "Caf\x82 \xc4\xb3");
  EXPECT_EQ(out, "xCaf\xe9 -|");
}

TEST(GlyphTableTest, OverlongConversionGetsTheStandIn) {
  const GlyphTable table = GlyphTable::Converted(
      [](std::string_view) { return std::string(GlyphTable::kMaxGlyphBytes + 1, 'x'); });
  // One byte over the limit counts as no conversion at all, so even A falls back to the question
  // mark.
  EXPECT_EQ(table.Glyph(0xC4), "-");
  EXPECT_EQ(table.Glyph('A'), "?");
}

TEST(GlyphTableTest, Utf8TableIsTheCodePageAsUnicode) {
  // An int counter, since an eight-bit one would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(GlyphTable::Utf8().Glyph(static_cast<std::uint8_t>(byte)),
              Cp437Glyph(static_cast<std::uint8_t>(byte)));
  }
}

}  // namespace
}  // namespace korvelt
