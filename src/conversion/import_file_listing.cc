/*
 * Writes the closing directory listing through a TextConsole. ListImportFiles writes the current
 * directory first, so that line stands even when the search throws. WriteListingEntries then sets
 * out one ListingCell after another and ends with the free space.
 */
#include "conversion/import_file_listing.h"

#include "display/cell_buffer.h"

namespace korvelt {
namespace {

constexpr std::string_view kImportDirectory = "\\temp";
constexpr std::size_t kCellWidth = 18;
constexpr std::size_t kNameWidth = 8;
constexpr std::size_t kExtensionWidth = 4;  // the period and up to three characters

std::string PaddedTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string ListingCell(const DosDirEntry& entry) {
  std::string cell = PaddedTo(entry.name, kNameWidth);
  std::string extension;
  if (!entry.extension.empty()) extension.append(".").append(entry.extension);
  cell += PaddedTo(std::move(extension), kExtensionWidth);
  cell += entry.isDirectory ? "<DIR> " : "      ";
  return cell;
}

void WriteListingEntries(TextConsole& console, const std::vector<DosDirEntry>& entries,
                         std::uint64_t freeBytes) {
  std::size_t used = 0;
  for (const DosDirEntry& entry : entries) {
    console.WriteText(ListingCell(entry), false);
    used += kCellWidth;
    // After three cells the next would end at 72 and still fits 80 columns; after four it would
    // end at 90, so the line ends here.
    if (used + kCellWidth >= static_cast<std::size_t>(kScreenColumns)) {
      console.WriteText("", true);
      used = 0;
    }
  }
  // Ends a part-filled line; when the last cell has just filled one, as a fourth does, this leaves
  // a blank line.
  console.WriteText("", true);
  std::string freeLine = " ";
  freeLine.append(std::to_string(freeBytes)).append(" Bytes free");
  console.WriteText(freeLine, true);
}

void ListImportFiles(TextConsole& console, const DosDrive& drive) {
  console.WriteText(drive.CurrentDirectory(), true);
  const std::vector<DosDirEntry> entries = drive.Search(kImportDirectory, "FBB");
  // The space where the import files grow, which need not be the drive root's.
  WriteListingEntries(console, entries, drive.FreeBytes(kImportDirectory));
}

}  // namespace korvelt
