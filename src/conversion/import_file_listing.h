// The closing listing: the current directory, the FBB files and directories of "\temp" in
// cells of 18 characters, four to a line, and the free space where they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/text_console.h"
#include "platform/dos_drive.h"

namespace korvelt {

/// "IMPORT01.FBB      " or "OLD     .FBB<DIR> ".
std::string ListingCell(const DosDirEntry& entry);

/// Writes the listing at the cursor with WriteText. Throws DosFailure("File not found") when
/// no entry matches; the current-directory line is then already written.
void ListImportFiles(TextConsole& console, const DosDrive& drive);

/// The lines after the current-directory line, for a known set of entries and free space.
void WriteListingEntries(TextConsole& console, const std::vector<DosDirEntry>& entries,
                         std::uint64_t freeBytes);

}  // namespace korvelt
