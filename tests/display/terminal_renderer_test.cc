/*
 * Checks the escape sequences that bring a terminal up to date with a frame of cells. The renderer
 * remembers what it last sent and the colour it left the terminal in, so a first frame clears and
 * paints everything, and later ones send only the differences. Most tests therefore render once to
 * set that memory, change the frame, and compare the exact bytes of the next render. A terminal
 * smaller than the frame gets only the rows and columns that fit.
 */
#include "display/terminal_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvelt {
namespace {

// Takes one column per byte, as the text is raw code page 437 and not UTF-8. It does not wrap, so
// the caller keeps the text within the row.
void Put(CellBuffer& frame, int row, int column, std::string_view text,
         Colour colour = kNormalColour) {
  for (char c : text) frame.Set(row, column++, Cell{static_cast<std::uint8_t>(c), colour});
}

// Starts from an empty string on each call, so the result is the output of this one frame; an
// empty result means that the terminal was already up to date.
std::string Render(TerminalRenderer& renderer, const CellBuffer& frame) {
  std::string out;
  renderer.Render(frame, out);
  return out;
}

// Attributes off, screen cleared, cursor home. The reset comes first because many terminals clear
// with the background colour in force.
constexpr std::string_view kClear = "\x1b[0m\x1b[2J\x1b[H";

TEST(TerminalRendererTest, FirstFrameClearsAndSendsEveryShownCell) {
  CellBuffer frame;
  Put(frame, 1, 1, "AB");
  Put(frame, 2, 2, "x", kHighlightColour);
  Put(frame, 4, 1, "not shown");
  Put(frame, 1, 6, "not shown");
  // Three rows by five columns, so row 4 and column 6 fall outside. The grey code is sent once at
  // the start and again only after the highlighted x; row 3 needs none.
  TerminalRenderer renderer({3, 5});

  EXPECT_EQ(Render(renderer, frame), std::string(kClear) +
                                         "\x1b[1;1H\x1b[0;37;40mAB   "
                                         "\x1b[2;1H \x1b[0;97;40mx\x1b[0;37;40m   "
                                         "\x1b[3;1H     ");
  EXPECT_EQ(Render(renderer, frame), "");
}

TEST(TerminalRendererTest, SendsOnlyTheCellsThatDiffer) {
  struct Case {
    const char* name;
    std::function<void(CellBuffer&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", [](CellBuffer&) {}, ""},
      {"same byte again", [](CellBuffer& f) { Put(f, 3, 10, " "); }, ""},
      {"one cell", [](CellBuffer& f) { Put(f, 3, 10, "a"); }, "\x1b[3;10Ha"},
      {"a run", [](CellBuffer& f) { Put(f, 3, 10, "abc"); }, "\x1b[3;10Habc"},
      {"gap of four rewritten",
       [](CellBuffer& f) {
         Put(f, 3, 1, "a");
         // Columns 2 to 5 have not changed, but a gap this short is written again and the run goes
         // on without a second move.
         Put(f, 3, 6, "b");
       },
       "\x1b[3;1Ha    b"},
      {"gap of five skipped",
       [](CellBuffer& f) {
         Put(f, 3, 1, "a");
         // One column further the gap is 2 to 6, five cells, and a move takes the place of the
         // blanks.
         Put(f, 3, 7, "b");
       },
       "\x1b[3;1Ha\x1b[3;7Hb"},
      {"end of one row, start of the next",
       [](CellBuffer& f) {
         // The two cells are neighbours in reading order, yet a run ends with its row: the next
         // row gets its own move, so nothing depends on how the terminal wraps after column 80.
         Put(f, 5, 80, "z");
         Put(f, 6, 1, "y");
       },
       "\x1b[5;80Hz\x1b[6;1Hy"},
      {"row 25", [](CellBuffer& f) { Put(f, 25, 1, "q"); }, "\x1b[25;1Hq"},
      {"bright white", [](CellBuffer& f) { Put(f, 3, 1, "H", kHighlightColour); },
       "\x1b[3;1H\x1b[0;97;40mH"},
      {"colour alone", [](CellBuffer& f) { Put(f, 3, 1, " ", kHighlightColour); },
       "\x1b[3;1H\x1b[0;97;40m "},
      {"back to grey within a run",
       [](CellBuffer& f) {
         Put(f, 3, 1, "H", kHighlightColour);
         Put(f, 3, 2, "i");
       },
       "\x1b[3;1H\x1b[0;97;40mH\x1b[0;37;40mi"},
      // An escape or a bell from a bulletin must reach the terminal as a glyph, never raw.
      {"control bytes as glyphs", [](CellBuffer& f) { Put(f, 7, 1, "\x1b[2J\x07\x0d"); },
       "\x1b[7;1H\xe2\x86\x90[2J\xe2\x80\xa2\xe2\x99\xaa"},
      {"box drawing and accents", [](CellBuffer& f) { Put(f, 4, 1, "\xc4\x82\xe1"); },
       "\x1b[4;1H\xe2\x94\x80\xc3\xa9\xc3\x9f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellBuffer frame;
    TerminalRenderer renderer;
    // The first render sends the clear and the blank screen, which the cases leave out. It also
    // leaves the terminal in grey, which is why the plain cases expect no colour code.
    Render(renderer, frame);
    c.change(frame);
    EXPECT_EQ(Render(renderer, frame), c.expected);
    // A second render without a change must be empty, which shows that the renderer has noted what
    // it just sent.
    EXPECT_EQ(Render(renderer, frame), "");
  }
}

TEST(TerminalRendererTest, NulCellShowsAsBlank) {
  CellBuffer frame;
  Put(frame, 8, 1, "ab");
  TerminalRenderer renderer;
  Render(renderer, frame);
  frame.Set(8, 1, Cell{0x00, kNormalColour});
  EXPECT_EQ(Render(renderer, frame), "\x1b[8;1H ");
}

TEST(TerminalRendererTest, ColourCodeIsSentOnlyWhenTheColourChanges) {
  CellBuffer frame;
  TerminalRenderer renderer;
  Render(renderer, frame);  // leaves the terminal writing in 7 on 0

  Put(frame, 3, 1, "A", kHighlightColour);
  EXPECT_EQ(Render(renderer, frame), "\x1b[3;1H\x1b[0;97;40mA");
  // The highlight from the frame before is still in force, so only the move and the letter go out;
  // the grey letter further down needs a code again.
  Put(frame, 3, 20, "B", kHighlightColour);
  EXPECT_EQ(Render(renderer, frame), "\x1b[3;20HB");
  Put(frame, 9, 1, "c");
  EXPECT_EQ(Render(renderer, frame), "\x1b[9;1H\x1b[0;37;40mc");
}

// The PC colour numbers have blue as bit 0 and red as bit 2, the terminal's the other way round.
// So 4 on 1, red on blue, becomes 31 and 44, and 6 on 3 becomes 33 and 46. Foregrounds from 8 up
// count from 90: 14 is 8 plus 6, and 6 turns into 3, giving 93.
TEST(TerminalRendererTest, ColourCodesCoverEveryForegroundAndBackground) {
  const struct {
    int foreground;
    int background;
    const char* code;
  } cases[] = {
      {0, 0, "\x1b[0;30;40m"},  {7, 0, "\x1b[0;37;40m"}, {8, 0, "\x1b[0;90;40m"},
      {15, 0, "\x1b[0;97;40m"}, {4, 1, "\x1b[0;31;44m"}, {6, 3, "\x1b[0;33;46m"},
      {14, 7, "\x1b[0;93;47m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourCode(MakeColour(c.foreground, c.background)), c.code)
        << c.foreground << " on " << c.background;
  }
}

TEST(TerminalRendererTest, ScrolledRowsAreSentFromTheirNewPlace) {
  CellBuffer frame;
  Put(frame, 5, 1, "a");
  Put(frame, 6, 1, "b");
  Put(frame, 7, 1, "c");
  TerminalRenderer renderer;
  Render(renderer, frame);

  // Rows 6 and 7 move up by one and row 7 is left blank. The renderer sends no scroll sequence; it
  // compares cell by cell, so each of the three rows costs one changed cell.
  frame.ScrollUp(5, 7, kNormalColour);
  EXPECT_EQ(Render(renderer, frame), "\x1b[5;1Hb\x1b[6;1Hc\x1b[7;1H ");
}

TEST(TerminalRendererTest, ResizeAndInvalidateRedrawEverything) {
  CellBuffer frame;
  Put(frame, 1, 1, "x");
  TerminalRenderer renderer({2, 3});
  Render(renderer, frame);

  // Forgets what the terminal shows, so an unchanged frame is sent as if it were the first, with
  // the clear and the colour code.
  renderer.Invalidate();
  EXPECT_EQ(Render(renderer, frame), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40mx  \x1b[2;1H   ");
  // A new size has the same effect, and the redraw keeps to it: one row with two cells.
  renderer.Resize({1, 2});
  EXPECT_EQ(Render(renderer, frame), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40mx ");
}

TEST(TerminalRendererTest, TerminalOf24RowsShowsRows1To24) {
  CellBuffer frame;
  Put(frame, 24, 1, "title");
  Put(frame, 25, 1, "hidden");
  TerminalRenderer renderer({24, 80});

  const std::string full = Render(renderer, frame);
  EXPECT_NE(full.find("\x1b[24;1Htitle"), std::string::npos);
  EXPECT_EQ(full.find("\x1b[25;"), std::string::npos);
  EXPECT_EQ(full.find("hidden"), std::string::npos);

  // A change in a row that the terminal does not have must cost nothing, not even a move.
  Put(frame, 25, 1, "HIDDEN");
  EXPECT_EQ(Render(renderer, frame), "");
  // Only the first letter of the title differs, so the rest of the word is not sent again.
  Put(frame, 24, 1, "T");
  EXPECT_EQ(Render(renderer, frame), "\x1b[24;1HT");
}

TEST(TerminalRendererTest, LargerTerminalShows80By25) {
  CellBuffer frame;
  TerminalRenderer renderer({50, 132});
  EXPECT_EQ(renderer.shownRows(), 25);
  EXPECT_EQ(renderer.shownColumns(), 80);
  // Rows 1 to 9 need a move of 6 bytes and rows 10 to 25 one of 7. With 2000 blanks and a colour
  // code of 10 bytes that makes 2176 after the clear, so any cell or code sent twice would show in
  // the size.
  const std::string full = Render(renderer, frame);
  // The clear, then per row a move and 80 blanks; one colour code.
  EXPECT_EQ(full.size(), kClear.size() + 9 * 6 + 16 * 7 + 25 * 80 + 10);
}

TEST(TerminalRendererTest, SendsTheGlyphsOfItsTable) {
  const GlyphTable ascii = GlyphTable::Converted([](std::string_view utf8) -> std::optional<std::string> {
    if (utf8.size() == 1) return std::string(utf8);
    return std::nullopt;
  });
  CellBuffer frame;
  Put(frame, 1, 1, "a\xc4\xda\x82");
  TerminalRenderer renderer({1, 4}, ascii);
  EXPECT_EQ(Render(renderer, frame), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40ma-+?");
}

}  // namespace
}  // namespace korvelt
