/*
 * Checks the search for control bytes and the expansion of tabs into blanks. OrdinaryPrefix gives
 * the length of the text before the first control byte, and HasControlByte has to agree with it.
 * ExpandTabs fills the caller's buffer with the cells a text takes from a given column, or returns
 * -1 when the text would pass column 80 or holds a control byte other than a tab.
 */
#include "display/ordinary_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvelt {
namespace {

constexpr char kControls[] = {'\x07', '\x09', '\x0a', '\x0b', '\x0c',
                              '\x0d', '\x1c', '\x1d', '\x1e', '\x1f'};

// The search goes 16 bytes, then a word, then a byte at a time: a control byte at every place
// of a text longer than a row, behind glyph bytes below 0x20 that must not stop it.
TEST(OrdinaryTextTest, OrdinaryPrefixEndsAtTheFirstControlByteWherever) {
  std::string text(100, 'x');
  // Bytes from 0x80 up are negative where char is signed, so a signed comparison with 0x20 would
  // take them for low ones.
  for (std::size_t i = 0; i < text.size(); i += 3) text[i] = static_cast<char>(0x80 + i);
  for (std::size_t i = 1; i < text.size(); i += 7) text[i] = static_cast<char>(i % 2 ? 0x01 : 0x1b);
  EXPECT_EQ(OrdinaryPrefix(text), text.size());
  EXPECT_FALSE(HasControlByte(text));
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (char control : kControls) {
      std::string withControl = text;
      withControl[at] = control;
      ASSERT_EQ(OrdinaryPrefix(withControl), at) << "byte " << int(control) << " at " << at;
      // The cut leaves up to 4 bytes after the control byte, so texts of many lengths end close
      // behind it: at 7 the text is 10 bytes long.
      ASSERT_TRUE(HasControlByte(withControl.substr(0, at + 1 + at % 5)));
      ASSERT_FALSE(HasControlByte(withControl.substr(0, at)));
    }
  }
  EXPECT_EQ(OrdinaryPrefix(""), 0u);
}

TEST(OrdinaryTextTest, ExpandTabsGivesTheCellsOfTabStopsOrRefuses) {
  struct Case {
    std::string text;
    int column;
    std::string cells;  // "-" when refused
  };
  const std::string q79(79, 'q');
  // Tab stops are columns 1, 9, 17 and so on. With a, tab, b from column 5, the a takes 5, the tab
  // 6 to 8 and the b 9, hence three blanks. From 73, x and a tab just fill the row to 80, and one
  // more letter is refused.
  const Case cases[] = {
      {"", 1, ""},
      {"plain \x01\x1b text", 1, "plain \x01\x1b text"},
      {"\t", 1, "        "},
      {"\t", 8, " "},
      {"\t", 9, "        "},
      {"\t", 80, " "},
      {"\t", 81, "-"},
      {"a\tb", 1, "a       b"},
      {"a\tb", 5, "a   b"},
      {"\t\tx", 3, std::string(14, ' ') + "x"},
      {"1234567\t", 1, "1234567 "},
      {"12345678\t", 1, "12345678        "},
      {q79 + "\t", 1, q79 + " "},
      {std::string(64, 'b') + "\tz", 1, std::string(64, 'b') + std::string(8, ' ') + "z"},
      {std::string(70, 'a') + "\t", 1, std::string(70, 'a') + "  "},
      {"x\t", 73, "x       "},
      {"x\ty", 73, "-"},
      {"ab\tc", 76, "-"},
      {"abc\ax", 1, "-"},
      {"\t\x0d", 1, "-"},
      {"text that is far too long for the rest of the row", 40, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" from column " + std::to_string(c.column));
    char out[kExpandedRoom];
    const int length = ExpandTabs(c.text, c.column, out);
    if (c.cells == "-") {
      EXPECT_EQ(length, -1);
    } else {
      // A mismatch has to stop the test here, because -1 turned into a size_t below would read far
      // past the buffer.
      ASSERT_EQ(length, static_cast<int>(c.cells.size()));
      EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), c.cells);
    }
  }
}

}  // namespace
}  // namespace korvelt
