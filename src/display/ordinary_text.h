// The search for the console's control bytes (kConsoleControls), which act instead of showing
// their glyph, in a text. Text whose only control bytes are tabs, the most common line after
// those without any, is expanded into the cells it makes in one go.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/byte_lanes.h"    // HasByteBelowBlank, the quicker first look for most texts
#include "display/cell_buffer.h"  // kScreenColumns

namespace korvelt {

/// The length of the text's longest prefix without a control byte.
std::size_t OrdinaryPrefix(std::string_view text);

/// True when the text holds a control byte.
bool HasControlByte(std::string_view text);

/// Room that ExpandTabs needs at `out`.
inline constexpr std::size_t kExpandedRoom = 2 * kScreenColumns;

/// The cells that a text of at most 80 bytes makes when it is written from the column and its
/// only control bytes are tabs: each tab as the blanks up to the next tab stop (column 9, 17,
/// ..., 81), at least one. Writes them to `out` and gives their number; -1 when the text holds
/// another control byte or its cells do not all fit into the row, up to column 80.
int ExpandTabs(std::string_view text, int column, char* out);

}  // namespace korvelt
