#include "display/terminal_renderer.h"

#include <algorithm>
#include <charconv>


namespace korvelt {
namespace {

// Unchanged cells between two changed ones that are sent again rather than moving the cursor
// past them: a move costs six to eight bytes.
constexpr int kMaxRewrittenGap = 4;

// The console numbers its colours with blue in the low bit and red in the high one, terminal
// codes the other way round: console 1 (blue) is terminal 4, console 6 (brown) terminal 3.
constexpr int kTerminalColourNumber[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

}  // namespace

std::string ColourCode(Colour colour) {
  const int foreground = ForegroundOf(colour);
  const int background = BackgroundOf(colour);
  // Foregrounds 8-15 use the bright codes 90-97 rather than bold, which some terminals also
  // render as a heavier font.
  const int foregroundCode = (foreground < 8 ? 30 : 90) + kTerminalColourNumber[foreground & 0x07];
  std::string code = "\x1b[0;";
  AppendNumber(code, foregroundCode);
  code += ';';
  AppendNumber(code, 40 + kTerminalColourNumber[background]);
  code += 'm';
  return code;
}

TerminalRenderer::TerminalRenderer(TerminalArea area, const GlyphTable& glyphs) : glyphs_(&glyphs) {
  Resize(area);
}

void TerminalRenderer::Resize(TerminalArea area) {
  shownRows_ = std::clamp(area.rows, 0, kScreenRows);
  shownColumns_ = std::clamp(area.columns, 0, kScreenColumns);
  known_ = false;
}

void TerminalRenderer::Render(const CellBuffer& frame, std::string& out) {
  if (known_) {
    RenderChanges(frame, out);
  } else {
    RenderAll(frame, out);
    known_ = true;
  }
}

void TerminalRenderer::RenderAll(const CellBuffer& frame, std::string& out) {
  // The clear happens in the terminal's default colours; every shown cell is then sent
  // in its own colour, so what the terminal showed before does not matter.
  out += "\x1b[0m\x1b[2J\x1b[H";
  colourKnown_ = false;
  for (int row = 1; row <= shownRows_; ++row) {
    if (shownColumns_ > 0) SendRun(frame, row, 1, shownColumns_, out);
  }
}

void TerminalRenderer::RenderChanges(const CellBuffer& frame, std::string& out) {
  for (int row = 1; row <= shownRows_; ++row) {
    const auto cells = frame.Row(row);
    int column = 1;
    while (column <= shownColumns_) {
      if (cells[column - 1] == ShownCell(row, column)) {
        ++column;
        continue;
      }
      const int first = column;
      int last = column;
      for (int next = column + 1; next <= shownColumns_ && next - last - 1 <= kMaxRewrittenGap;
           ++next) {
        if (!(cells[next - 1] == ShownCell(row, next))) last = next;
      }
      SendRun(frame, row, first, last, out);
      column = last + 1;
    }
  }
}

void TerminalRenderer::SendRun(const CellBuffer& frame, int row, int first, int last,
                               std::string& out) {
  const auto cells = frame.Row(row);
  AppendCursorMove(out, row, first);
  for (int column = first; column <= last; ++column) {
    const Cell cell = cells[column - 1];
    if (!colourKnown_ || cell.colour != colour_) {
      out += ColourCode(cell.colour);
      colour_ = cell.colour;
      colourKnown_ = true;
    }
    out.append(glyphs_->Glyph(cell.byte));
    ShownCell(row, column) = cell;
  }
}

}  // namespace korvelt
