// What a terminal shows of the 80x25 screen, and the bytes that change it. The renderer keeps
// the picture it last sent (cells and the colour the terminal writes in); for the next frame
// it sends only the runs of cells that differ, each after a cursor move, with a colour code
// only where the colour changes and every byte as its code-page-437 glyph in the terminal's
// character set. While it does not
// know the picture (at the start, after a resize) it clears the terminal and sends every cell.
// A terminal of r rows and c columns shows rows 1..min(r, 25) and columns 1..min(c, 80).
#pragma once

#include <array>
#include <string>

#include "display/cell_buffer.h"
#include "display/glyph_table.h"

namespace korvelt {

/// The size of a terminal in character cells.
struct TerminalArea {
  int rows = kScreenRows;
  int columns = kScreenColumns;
};

/// The 16-colour code that makes a terminal write in the colour, e.g. "\x1b[0;97;40m" for 15 on 0.
std::string ColourCode(Colour colour);

class TerminalRenderer {
 public:
  /// Sends every byte as its glyph in the table, which must outlive the renderer.
  explicit TerminalRenderer(TerminalArea area = {}, const GlyphTable& glyphs = GlyphTable::Utf8());

  /// The terminal has a new size; the next Render redraws everything.
  void Resize(TerminalArea area);
  /// Forgets the terminal's picture; the next Render redraws everything.
  void Invalidate() { known_ = false; }

  /// Appends to out the bytes that make the terminal show the frame; nothing when it already
  /// does. Afterwards the cursor stands somewhere in the shown part, its place not tracked.
  void Render(const CellBuffer& frame, std::string& out);

  bool known() const { return known_; }
  int shownRows() const { return shownRows_; }
  int shownColumns() const { return shownColumns_; }

 private:
  void RenderAll(const CellBuffer& frame, std::string& out);
  void RenderChanges(const CellBuffer& frame, std::string& out);
  /// Columns first..last of the row: cursor move, then the cells.
  void SendRun(const CellBuffer& frame, int row, int first, int last, std::string& out);
  Cell& ShownCell(int row, int column) { return shown_[(row - 1) * kScreenColumns + column - 1]; }

  const GlyphTable* glyphs_;
  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  int shownRows_ = kScreenRows;
  int shownColumns_ = kScreenColumns;
  bool known_ = false;
  // The colour the terminal writes in; unknown after a reset of its attributes.
  Colour colour_ = kNormalColour;
  bool colourKnown_ = false;
};

}  // namespace korvelt
