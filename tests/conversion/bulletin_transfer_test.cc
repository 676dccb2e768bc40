/*
 * Runs BulletinTransfer over exports held in memory and compares what comes out: the import file's
 * bytes, the outcomes, the failures and the simulated console. The first tests state exact results
 * for small exports. Several later ones transfer the same long export twice under two screens and
 * demand equal results, so that neither way of copying or echoing can drift from the other. The
 * helpers set the import file and the SB line before the first call to TransferBulletin, because
 * its records are written with both.
 */
#include "conversion/bulletin_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/import_record.h"
#include "display/display_operations.h"
#include "platform/dos_failure.h"
#include "support/console_state.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using Outcome = BulletinTransfer::Outcome;

// The look-alike cases below show what makes a marker: a line that begins with the byte 0xC4, a
// blank and Area: in exactly this case. ALL is free text, since a line that ends at the colon also
// counts.
const std::string kMarker = "\xC4 Area: ALL";
// Three lines, the number the transfer passes over by count after a marker. The subject is the
// line after them, and one more line is passed over before the body.
const std::string kHeaders = "h1\r\nh2\r\nh3\r\n";
const std::string kSb = "SB dignet @ NLD < NOCALL";

/// Runs `calls` transfers over the export, stopping early when the export ends, and gives the
/// import file's bytes and the outcomes.
struct TransferResult {
  std::string written;
  std::vector<Outcome> outcomes;
};

TransferResult Transfer(std::string_view exportBytes, int calls) {
  testing::TempDrive drive;
  const auto path = drive / "IMPORT01.FBB";
  TransferResult result;
  {
    ExportReader reader(testing::MemoryInput(exportBytes));
    TextConsole console;
    DeferredDisplay display(console);
    BulletinTransfer transfer(reader, display, nullptr);
    OutputFile file(
        FileDescriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
        "\\TEMP\\IMPORT01.FBB");
    transfer.SetImportFile(&file);
    transfer.SetSbLine(kSb);
    for (int i = 0; i < calls; ++i) {
      result.outcomes.push_back(transfer.TransferBulletin());
      if (result.outcomes.back() == Outcome::kExportEnded) break;
    }
    // The file is closed before it is read back, so the comparison is made on the finished bytes.
    file.Close();
  }
  result.written = testing::ReadFile(path);
  return result;
}

struct TransferCase {
  const char* name;
  std::string exportBytes;
  int calls;
  std::string written;
  std::vector<Outcome> outcomes;
};

TEST(BulletinTransferTest, Records) {
  const Outcome W = Outcome::kRecordWritten;
  const Outcome E = Outcome::kExportEnded;
  // The title is the subject line less its first 8 bytes, whatever they are. Subject:Hello gives
  // Hello, and in the case made of markers the fifth line, 0xC4 Area: ALLX, gives ALLX, because
  // the 0xC4, a blank, Area: and a blank are 8 bytes. When the data end early, the result depends
  // on how far the bulletin got: nothing is written before the subject has been read, but a record
  // completed with /EX after it.
  const TransferCase cases[] = {
      {"a message ended by the next marker",
       kMarker + "\r\n" + kHeaders + "Subject:Hello\r\nsep\r\nbody 1\r\n\r\nbody 3\r\n" + kMarker + "\r\n",
       1, kSb + "\r\nHello\r\nbody 1\r\n\r\nbody 3\r\n/EX\r\n", {W}},
      {"the last message is completed with /EX when the data end in its body",
       kMarker + "\r\n" + kHeaders + "Subject:Hi\r\nsep\r\nlast body line", 2,
       kSb + "\r\nHi\r\nlast body line\r\n/EX\r\n", {E}},
      {"the data end at the line after the subject: SB, title, /EX",
       kMarker + "\r\n" + kHeaders + "Subject:Hi\r\n", 1, kSb + "\r\nHi\r\n/EX\r\n", {E}},
      {"the data end in the header lines: nothing of the bulletin",
       kMarker + "\r\nh1\r\nh2\r\n", 1, "", {E}},
      {"the data end at the subject line: nothing", kMarker + "\r\n" + kHeaders, 1, "", {E}},
      {"a subject of 8 bytes gives an empty title; 9 bytes a title of one byte",
       kMarker + "\r\n" + kHeaders + "Subject:\r\nsep\r\n" + kMarker + "\r\n" + kHeaders +
           "Subject:X\r\nsep\r\n" + kMarker + "\r\n",
       2, kSb + "\r\n\r\n/EX\r\n" + kSb + "\r\nX\r\n/EX\r\n", {W, W}},
      {"two lines before the first marker give two lone /EX records",
       "junk\r\nmore junk\r\n" + kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\nb\r\n" + kMarker,
       3, "/EX\r\n/EX\r\n" + kSb + "\r\nT\r\nb\r\n/EX\r\n", {W, W, W}},
      {"no marker at all: one /EX per line, then the end", "a\r\nb\r\n", 5,
       "/EX\r\n/EX\r\n", {W, W, E}},
      {"header lines, subject and the line after it are counted, not inspected",
       kMarker + "\r\n" + kMarker + "\r\n" + kMarker + "\r\n" + kMarker + "\r\n" + kMarker + "X\r\n" +
           kMarker + "\r\nbody\r\n" + kMarker + "\r\n",
       1, kSb + "\r\nALLX\r\nbody\r\n/EX\r\n", {W}},
      {"marker look-alikes are body lines",
       kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\n \xC4 Area:\r\n\xC4 area:\r\nArea:\r\n\xC4 Area\r\n" +
           "\xC4 Area:\r\n",
       1, kSb + "\r\nT\r\n \xC4 Area:\r\n\xC4 area:\r\nArea:\r\n\xC4 Area\r\n/EX\r\n", {W}},
      {"the next marker right after the line after the subject",
       kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\n" + kMarker + "\r\n", 1,
       kSb + "\r\nT\r\n/EX\r\n", {W}},
      {"a body line cut by Ctrl-Z is written, then the record completed",
       kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\nbo\x1A" "dy\r\n", 1,
       kSb + "\r\nT\r\nbo\r\n/EX\r\n", {E}},
  };
  for (const TransferCase& c : cases) {
    const TransferResult result = Transfer(c.exportBytes, c.calls);
    EXPECT_EQ(result.written, c.written) << c.name;
    EXPECT_EQ(result.outcomes, c.outcomes) << c.name;
  }
}

// The line that TransferBulletin examines for a marker stays visible through syncLine. The first
// call finds x there, which is no marker; the second finds the marker ONE and copies a body that
// the marker TWO ends.
TEST(BulletinTransferTest, LookAheadLineKeepsTheFirstMarker) {
  ExportReader reader(testing::MemoryInput("x\r\n" + kMarker + " ONE\r\n" + kHeaders +
                                           "Subject:T\r\nsep\r\n" + kMarker + " TWO\r\n"));
  TextConsole console;
  DeferredDisplay display(console);
  BulletinTransfer transfer(reader, display, nullptr);
  // Before the first read the look-ahead is seven blanks, as long as 0xC4, a blank and Area:
  // together.
  EXPECT_EQ(transfer.syncLine(), "       ");
  OutputFile file(FileDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC)), "\\NUL");
  transfer.SetImportFile(&file);
  transfer.SetSbLine(kSb);
  (void)transfer.TransferBulletin();
  EXPECT_EQ(transfer.syncLine(), "x");
  (void)transfer.TransferBulletin();
  // The marker that ended the body went nowhere; the look-ahead keeps the first one.
  EXPECT_EQ(transfer.syncLine(), kMarker + " ONE");
}

// With no SetImportFile call, the first line to be written fails with the DOS text for a bad file
// number, instead of the record being dropped in silence.
TEST(BulletinTransferTest, NoImportFileFailsAtTheFirstLine) {
  ExportReader reader(testing::MemoryInput(kMarker + "\r\n" + kHeaders + "Subject:T\r\n"));
  TextConsole console;
  DeferredDisplay display(console);
  BulletinTransfer transfer(reader, display, nullptr);
  transfer.SetSbLine(kSb);
  try {
    (void)transfer.TransferBulletin();
    FAIL() << "no failure";
  } catch (const DosFailure& failure) {
    EXPECT_EQ(failure.text(), "Bad file number");
  }
}

}  // namespace
}  // namespace korvelt

namespace korvelt {
namespace {

/// A screen that shows no echo, so body lines go out in bulk.
class UnechoedScreen : public ScreenOutput {
 public:
  void StreamText(std::string_view) override {}
  void StreamLineEnd() override {}
  void Bell() override {}
  void Tick() override {}
  void Flush() override {}
  void ShowFinalScreen() override {}
  void Close() override {}
  // False is what allows the bulk copy; the derived screens answer true, so that the transfer has
  // to echo its lines.
  bool ShowsEchoedLines() const override { return false; }
};

// Transfers the whole export and gives the import file's bytes, with a failure recorded in them.
// The screen may be null, as in the tests above.
std::string TransferAll(std::string_view exportBytes, ScreenOutput* screen) {
  testing::TempDrive drive;
  const auto path = drive / "OUT";
  {
    ExportReader reader(testing::MemoryInput(exportBytes));
    TextConsole console;
    DeferredDisplay display(console);
    BulletinTransfer transfer(reader, display, screen);
    OutputFile file(
        FileDescriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)), "\\OUT");
    transfer.SetImportFile(&file);
    transfer.SetSbLine(kSb);
    try {
      while (transfer.TransferBulletin() == Outcome::kRecordWritten) {
      }
    } catch (const DosFailure& failure) {
      // A failure becomes the last line of the output, so two runs compare equal just when they
      // fail alike after the same records.
      file.WriteLine("failed: " + failure.Describe());
    }
    file.Close();
  }
  return testing::ReadFile(path);
}

TEST(BulletinTransferTest, BulkCopyGivesTheSameBytesAsLineByLine) {
  // Exports built from the bytes that matter to the line rules, in runs long enough to cross
  // the scan's 64-byte chunks and the reader's blocks.
  const std::string pieces[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\xC4", kMarker + "\r\n",
                                "text", "\t", std::string(70, 'x'), "\x1A", std::string(32767, 'L')};
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    // A linear congruential step modulo 2 to the 64th. The low bits of such a sequence repeat
    // after short periods, so the top 31 bits are used.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>(seed >> 33);
  };
  UnechoedScreen unechoed;
  for (int round = 0; round < 300; ++round) {
    // The export opens with a whole header, so that the random pieces start out as body lines.
    std::string bytes = kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\n";
    const std::size_t count = next() % 400;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t pick = next() % 100;
      // Of 100 picks, 40 give CR LF and 56 give text, a tab or 70 x, so bodies are mostly plain
      // lines. Three more give one of the first six pieces, among them a lone CR, a lone LF and a
      // NUL.
      if (pick < 40) {
        bytes += "\r\n";
      } else if (pick < 96) {
        bytes += pieces[6 + next() % 3];
      } else if (pick < 99) {
        bytes += pieces[next() % 6];
      } else {
        // The rare pick. One time in 20 it adds 32767 bytes, as many as a line may have, and half
        // of those get one byte more, which makes the transfer fail. Otherwise Ctrl-Z can come up,
        // about once in a thousand pieces overall, since it ends the data and leaves the rest of
        // the export unread.
        bytes += next() % 20 == 0 ? pieces[10] + (next() % 2 ? "L" : "") : pieces[next() % 10];
      }
    }
    ASSERT_EQ(TransferAll(bytes, &unechoed), TransferAll(bytes, nullptr)) << "round " << round;
  }
  // Runs across the reader's block boundary.
  std::string big;
  while (big.size() < 3 * ExportReader::kBlockSize) big += kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\n" + std::string(next() % 300, 'b') + "\r\nline\r\n";
  EXPECT_EQ(TransferAll(big, &unechoed), TransferAll(big, nullptr));
}

/// A screen that shows the echo and, when asked, settles the display at every tick, so that
/// it keeps hardly a line back.
class LookingScreen : public UnechoedScreen {
 public:
  LookingScreen(DeferredDisplay& display, bool lookEveryLine)
      : display_(display), lookEveryLine_(lookEveryLine) {}
  // Settling at each tick leaves hardly anything kept back, which makes this the reference for the
  // deferred echo.
  void Tick() override {
    if (lookEveryLine_) display_.Settle();
  }
  bool ShowsEchoedLines() const override { return true; }

 private:
  DeferredDisplay& display_;
  bool lookEveryLine_;
};

/// The console after a run's worth of bulletins with the status row updated before each, as
/// the run does it: every cell with its colour, and the cursor.
std::string EchoedScreen(std::string_view exportBytes, bool lookEveryLine, bool withBid = false,
                         const std::string& sbLine = kSb) {
  ExportReader reader(testing::MemoryInput(exportBytes));
  TextConsole console;
  DeferredDisplay display(console);
  DrawFrame(console, "NOCALL", " @ NLD");
  LookingScreen screen(display, lookEveryLine);
  {
    BulletinTransfer transfer(reader, display, &screen);
    transfer.SetWithBid(withBid);
    OutputFile file(FileDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC)), "\\NUL");
    transfer.SetImportFile(&file);
    transfer.SetSbLine(sbLine);
    for (std::uint64_t bulletin = 1;; ++bulletin) {
      TextConsole& now = display.console();
      // The status row is drawn between saving and restoring the echo row, so that the echo of the
      // next bulletin goes on where the last one stopped.
      const int row = SaveEchoRow(now);
      ShowFileName(now, "01");
      ShowBulletinNumber(now, bulletin);
      (void)RestoreEchoRow(now, row);
      if (transfer.TransferBulletin() == Outcome::kExportEnded) break;
    }
  }
  return testing::ConsoleState(display.console());
}

TEST(BulletinTransferTest, EchoKeptBackGivesTheScreenOfAnEchoLineByLine) {
  // Bodies of plain lines with now and then a line that wraps, rings, moves the cursor up, holds
  // a NUL or a lone LF, over several of the reader's blocks, so that lines kept back outlive
  // their block, and lines that span two blocks come from the reader's own line buffer.
  const std::string odd[] = {std::string(100, 'w'), "ring\x07", "up\x1E\x1Eup", "home\x0Bhome",
                             "ff\x0C", "nul\0nul", "lf\nlf", "\ttab\tbed\t", std::string(2000, 'q')};
  std::uint64_t seed = 4242;
  auto next = [&seed](std::uint64_t below) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % below;
  };
  for (int round = 0; round < 4; ++round) {
    std::string bytes;
    while (bytes.size() < 3 * ExportReader::kBlockSize + next(1000)) {
      bytes += kMarker + "\r\n" + kHeaders + "Subject:Title " + std::to_string(next(1000)) + "\r\nsep\r\n";
      // The first two rounds have up to 39 lines to a bulletin, the last two up to 3, so that
      // titles and SB lines make up a larger part of the echo.
      for (auto lines = next(round < 2 ? 40 : 4); lines > 0; --lines) {
        if (next(30) == 0) {
          bytes += odd[next(std::size(odd))];
        } else {
          const auto length = next(81);  // drawn before the letter, whatever the compiler's order
          bytes += std::string(length, static_cast<char>('a' + next(26)));
        }
        bytes += "\r\n";
      }
    }
    EXPECT_EQ(EchoedScreen(bytes, false), EchoedScreen(bytes, true)) << "round " << round;
  }
}

TEST(BulletinTransferTest, EchoTicksForEveryBulletinAndEveryLineReadAlone) {
  // Lines that start with '/' are read one by one: a long body of them still gives the screen
  // its chances to draw.
  struct TickCounter : UnechoedScreen {
    void Tick() override { ++ticks; }
    bool ShowsEchoedLines() const override { return true; }
    int ticks = 0;
  };
  std::string bytes;
  for (int bulletin = 0; bulletin < 50; ++bulletin) {
    bytes += kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\nbody\r\n";
  }
  bytes += kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\n";
  for (int line = 0; line < 1000; ++line) bytes += "/x\r\n";
  TickCounter screen;
  (void)TransferAll(bytes, &screen);
  // There are 51 bulletins, 50 short ones and the long one, and 1000 lines read alone. More ticks
  // are allowed, fewer are not.
  EXPECT_GE(screen.ticks, 51 + 1000);
}

TEST(BulletinTransferTest, SbLineThatRingsOrMovesUpIsEchoedByItsRules) {
  std::string bytes;
  for (int bulletin = 0; bulletin < 30; ++bulletin) {
    bytes += kMarker + "\r\n" + kHeaders + "Subject:T\r\nsep\r\nbody\r\n";
  }
  for (const std::string& sbLine : {kSb + "\x1E\x1E", kSb + "\x07", kSb + "\x0B"}) {
    EXPECT_EQ(EchoedScreen(bytes, false, false, sbLine), EchoedScreen(bytes, true, false, sbLine));
  }
}

TEST(BulletinTransferTest, EchoKeepsEachSbLineWithItsOwnBid) {
  // Short bulletins, so that many SB lines with their BIDs are kept back at once.
  std::string bytes;
  for (int bulletin = 0; bulletin < 400; ++bulletin) {
    // The number in the third header line makes the headers of no two bulletins alike, so an SB
    // line echoed with another bulletin's BID can show as a difference.
    bytes += kMarker + "\r\nh1\r\nh2\r\nh3 " + std::to_string(bulletin) + "\r\nSubject:T\r\nsep\r\n";
    if (bulletin % 3 == 0) bytes += "body\r\n";
  }
  const std::string kept = EchoedScreen(bytes, false, true);
  EXPECT_EQ(kept, EchoedScreen(bytes, true, true));
  EXPECT_NE(kept, EchoedScreen(bytes, false, false));  // the BIDs show
}

}  // namespace
}  // namespace korvelt
