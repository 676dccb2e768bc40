/*
 * Checks the layout of a file listing at two levels: the text of one cell, and the console rows
 * after whole listings are drawn. The second level builds entries, replays the drawing calls on a
 * fresh TextConsole and reads its cells back as strings, so each case starts from the same screen.
 */
#include "conversion/import_file_listing.h"

#include <gtest/gtest.h>

#include "display/display_operations.h"
#include "display/golden.h"
#include "display/plain_screen.h"

namespace korvelt {
namespace {

// Names run IMPORT01, IMPORT02 and so on; a count above 9 would give names longer than eight
// characters.
std::vector<DosDirEntry> Files(int count) {
  std::vector<DosDirEntry> entries;
  for (int i = 1; i <= count; ++i) entries.push_back({"IMPORT0" + std::to_string(i), "FBB", false});
  return entries;
}

/// The echo window's rows 5-10 after a listing written from its top.
std::vector<std::string> ListingRows(const std::vector<DosDirEntry>& entries) {
  TextConsole console;
  DrawFrame(console, "NOCALL", " @ NLD");
  ShowFileName(console, "01");
  ClearWindow(console);
  console.WriteText("C:\\", true);
  WriteListingEntries(console, entries, 1234567);
  std::vector<std::string> rows;
  for (int row = kEchoTop; row <= kEchoTop + 5; ++row) rows.push_back(golden::RowText(console.cells(), row));
  return rows;
}

TEST(ImportFileListingTest, CellsFourToALine) {
  // Each cell is 18 characters, so four take 72 columns: the name is padded to 8 before the dot,
  // and an entry without an extension gets blanks instead of a dot.
  const std::string cell = "IMPORT01.FBB      ";
  EXPECT_EQ(ListingCell({"IMPORT01", "FBB", false}), cell);
  EXPECT_EQ(ListingCell({"OLD", "FBB", true}), "OLD     .FBB<DIR> ");
  EXPECT_EQ(ListingCell({"NOEXT", "", false}), "NOEXT             ");

  // Four entries fill a line; its line end and the one after the last cell leave an empty line.
  EXPECT_EQ(ListingRows(Files(4)),
            (std::vector<std::string>{"C:\\",
                                      "IMPORT01.FBB      IMPORT02.FBB      IMPORT03.FBB      IMPORT04.FBB",
                                      "", " 1234567 Bytes free", "", ""}));
  // The fifth entry starts a second line, which is not full, so the free-bytes row follows with no
  // empty line between.
  EXPECT_EQ(ListingRows(Files(5)),
            (std::vector<std::string>{"C:\\",
                                      "IMPORT01.FBB      IMPORT02.FBB      IMPORT03.FBB      IMPORT04.FBB",
                                      "IMPORT05.FBB", " 1234567 Bytes free", "", ""}));
  EXPECT_EQ(ListingRows({{"IMPORT01", "FBB", false}, {"OLD", "FBB", true}}),
            (std::vector<std::string>{"C:\\", "IMPORT01.FBB      OLD     .FBB<DIR>", " 1234567 Bytes free", "",
                                      "", ""}));
}

}  // namespace
}  // namespace korvelt
