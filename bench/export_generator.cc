/*
 * Builds a synthetic message export in memory and streams it to a callback in large blocks.
 * GenerateExport keeps one composer for the whole run: it appends randomly shaped messages while
 * plenty of bytes remain, then messages of a set size that use up the rest exactly. Inside the
 * composer a header fixes the area, the area selects the mix of body line kinds, and each line is
 * put together in a shared buffer before it is copied out with its terminator. Every choice draws
 * from one random sequence, so adding, dropping or reordering a draw changes the bytes that follow
 * it.
 */
#include "export_generator.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "prng.h"

namespace korvelt {
namespace {

constexpr std::string_view kAreaMarker = "\xC4 Area:";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxLine = 79;  // terminator apart; keeps every echoed line on one row
constexpr std::size_t kMaxLineWithEnd = kMaxLine + kLineEnd.size();
constexpr std::size_t kMinBodyLines = 5;
constexpr std::size_t kMaxBodyLines = 80;
constexpr std::size_t kTypicalLineWithEnd = 52;
// With fewer bytes left than this the last messages are planned to fill the size exactly; a
// natural message is always smaller, so the tail never starts below one planned message.
constexpr std::uint64_t kTailStart = 16384;
// A planned message gets one to two of these; its body then always fits kMaxBodyLines lines.
constexpr std::uint64_t kTailPiece = 3000;

// The marker line is padded by an unsigned subtraction from kMaxLine, so a name may have at most
// 70 bytes: 7 for the marker, two blanks, and the name must not pass 79.
constexpr std::string_view kAreas[] = {
    "ALL@WW", "ALL@EU", "AMSAT", "KEPS",  "DX",    "NEWS",  "PACKET", "HAMNET",
    "WX",     "CONTEST", "TECH", "SALE",  "ARES",  "QST",   "LINUX",  "SWAP",
};
// Areas whose bodies are mostly orbital element sets.
constexpr std::string_view kElementAreas[] = {"AMSAT", "KEPS"};

// A prefix that ends in a digit, such as HB9, already carries its number; AppendCallSign adds a
// digit to the others.
constexpr std::string_view kPrefixes[] = {
    "PA", "PE", "PD", "PI", "ON", "DL", "DK", "DB", "G",  "M",  "F",  "OH", "SM",
    "OZ", "LA", "K",  "W",  "N",  "VE", "JA", "I",  "EA", "HB9", "OE", "SP", "OK",
};

constexpr std::string_view kSubjects[] = {
    "Keplerian elements",   "DX news",           "Weekly bulletin",    "Net meeting tonight",
    "New BBS software",     "Propagation forecast", "For sale: TNC",   "Wanted: 2m antenna",
    "Solar data",           "Club meeting",      "Contest results",    "Forwarding changes",
    "Node outage",          "Repeater news",     "Satellite passes",   "Emergency exercise",
    "Linux AX.25 tips",     "QSL info",          "Beacon report",      "Band plan update",
};

constexpr std::string_view kWords[] = {
    "the",      "and",       "for",        "with",     "from",      "this",     "that",
    "will",     "are",       "is",         "on",       "in",        "at",       "of",
    "to",       "a",         "be",         "new",      "node",      "BBS",      "packet",
    "radio",    "forward",   "forwarding", "frequency", "MHz",      "kHz",      "baud",
    "antenna",  "beacon",    "repeater",   "digipeater", "satellite", "orbit",  "pass",
    "elements", "uplink",    "downlink",   "mode",     "net",       "meeting",  "club",
    "station",  "contest",   "QSL",        "QSO",      "QRV",       "QRT",      "73",
    "de",       "sysop",     "mailbox",    "route",    "link",      "kernel",   "AX.25",
    "TNC",      "KISS",      "modem",      "VHF",      "UHF",       "HF",       "band",
    "propagation", "solar",  "flux",       "index",    "sunspot",   "aurora",   "weather",
    "report",   "tonight",   "tomorrow",   "Saturday", "Sunday",    "UTC",      "local",
    "please",   "thanks",    "info",       "via",      "all",       "stations", "emergency",
    "exercise", "power",     "supply",     "coax",     "SWR",       "tuner",    "dipole",
    "yagi",     "gain",      "dB",         "watts",    "software",  "update",   "version",
    "release",  "bug",       "fixed",      "list",     "members",   "agenda",   "minutes",
};

// Accented letters of code page 437 (0x80-0xA5); a literal is split where a hex digit follows.
constexpr std::string_view kAccentedWords[] = {
    "caf\x82",  "\x82t\x82",   "M\x81nchen", "K\x94ln",     "Z\x81rich",   "G\x94teborg",
    "Espa\xA4" "a", "se\xA4" "or", "d\x82j\x85", "na\x8Bve", "\x8Frhus",   "Malm\x94",
    "fran\x87" "ais", "gr\x81n", "B\x84r",     "\x9A" "ber",  "r\x82seau",   "Andr\x82",
    "a\xA4o",   "\x90" "cole",  "J\x84ger",   "\x8E" "rger", "S\x9Bren",   "fa\x87on",
};

constexpr std::string_view kSatellites[] = {
    "ISS (ZARYA)", "AO-7", "AO-27", "AO-73", "AO-91", "SO-50", "FO-29", "RS-44", "IO-117",
};

constexpr char kPunctuation[] = {'.', ',', ':', '!', '?'};
constexpr char kRuleBytes[] = {'-', '=', '\xCD', '\xC4'};

// February has 28 days in every year, so the dates never show a 29th of February.
constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Takes the array by reference, so a pointer passed by mistake does not compile.
template <class T, std::size_t N>
constexpr std::size_t CountOf(const T (&)[N]) {
  return N;
}

enum class LineKind { kEmpty, kProse, kIndented, kQuote, kTable, kBox, kRule, kElements };

struct KindWeight {
  LineKind kind;
  std::uint32_t weight;  // out of 100
};

// The weights of a table must add up to 100, since PickKind rolls 0 to 99 against them; a smaller
// sum would turn the missing share into prose.
constexpr KindWeight kOrdinaryBody[] = {
    {LineKind::kEmpty, 10}, {LineKind::kProse, 66}, {LineKind::kIndented, 5},
    {LineKind::kQuote, 5},  {LineKind::kTable, 6},  {LineKind::kBox, 4},
    {LineKind::kRule, 4},
};
constexpr KindWeight kElementBody[] = {
    {LineKind::kEmpty, 5}, {LineKind::kElements, 60}, {LineKind::kProse, 30},
    {LineKind::kRule, 5},
};

// Composes messages one after another; the date and the random state run on across messages.
class MessageComposer {
 public:
  // The lines are composed in one buffer; the reserve is well above the longest of them before
  // cutting, so it does not grow during a run.
  explicit MessageComposer(std::uint64_t seed) : random_(seed) { line_.reserve(256); }

  /// Appends a message of the size its random shape gives.
  void AppendMessage(std::string& out) {
    // The header comes first because it sets elementArea_, which decides the kinds of the body
    // lines.
    AppendHeader(out);
    const std::size_t lines = random_.Between(kMinBodyLines, kMaxBodyLines);
    for (std::size_t i = 0; i < lines; ++i) AppendBodyLine(out, 0, kMaxLine);
  }

  /// Appends a message of exactly `size` bytes: room for the header and 5 to 80 body lines.
  void AppendMessageOfSize(std::string& out, std::uint64_t size) {
    const std::size_t start = out.size();
    AppendHeader(out);
    // The header varies in length but takes at most 250 bytes with the present tables, so this
    // cannot wrap for sizes from kMinExportSize up: 512 leaves at least 262 bytes for the body.
    // Longer subjects or areas would eat into that margin.
    std::size_t left = size - (out.size() - start);
    // The fewest lines that can hold the rest at 81 bytes each, rounded up; a smaller number would
    // leave bytes over after the last line.
    const std::size_t fewest =
        std::max(kMinBodyLines, (left + kMaxLineWithEnd - 1) / kMaxLineWithEnd);
    const std::size_t most = std::min(kMaxBodyLines, left / kLineEnd.size());
    // Aims at the typical line length within what is possible. With 3133 bytes left the limits are
    // 39 and 80 lines, and 3133 / 52 gives 60. The clamp needs fewest <= most, which holds for the
    // piece sizes GenerateExport asks for.
    const std::size_t lines = std::clamp(left / kTypicalLineWithEnd, fewest, most);
    for (std::size_t after = lines - 1;; --after) {
      // Leave room for the lines still to come: each takes 2 to 81 bytes.
      const std::size_t reserved = after * kMaxLineWithEnd + kLineEnd.size();
      // The lower bound is what remains if all later lines were full; the upper bound below is
      // what remains if they were all empty. For the last line both become left - 2, which makes
      // the size exact. With 150 bytes and two lines left, the first gets 67 to 79 bytes; if it
      // takes 70, 72 are used with the terminator and the last line must have 76.
      const std::size_t low = left > reserved ? left - reserved : 0;
      const std::size_t high =
          std::min(kMaxLine, left - after * kLineEnd.size() - kLineEnd.size());
      const std::size_t before = out.size();
      AppendBodyLine(out, low, high);
      left -= out.size() - before;
      if (after == 0) break;
    }
  }

 private:
  void AppendHeader(std::string& out) {
    const std::string_view area = random_.Pick(kAreas);
    // Compared by text, so an area counts as an element area only if it is spelled the same in
    // both tables.
    elementArea_ = std::find(std::begin(kElementAreas), std::end(kElementAreas), area) !=
                   std::end(kElementAreas);

    line_.assign(kAreaMarker);
    line_ += ' ';
    line_ += area;
    line_ += ' ';
    line_.append(kMaxLine - line_.size(), '\xC4');
    EndLine(out);

    line_.assign("From: ");
    AppendCallSign();
    EndLine(out);

    line_.assign("To: ");
    // Seven in ten go to ALL, two to the area's name and one to SYSOP.
    const std::uint32_t to = random_.Below(10);
    line_ += to < 7 ? std::string_view("ALL") : to < 9 ? area : std::string_view("SYSOP");
    EndLine(out);

    line_.assign("Date: ");
    AppendDate();
    EndLine(out);

    line_.assign("Subject:");
    // One subject in fifty stays empty, without even a blank after the colon.
    if (random_.Below(50) != 0) AppendSubject();
    EndLine(out);

    // EndLine leaves the buffer as it is, so without this an empty spare line would repeat the
    // subject. Half of the spare lines are empty, three in ten are rules of \xC4 and two in ten
    // are dashes.
    line_.clear();
    const std::uint32_t spare = random_.Below(10);
    if (spare >= 5) line_.assign(kMaxLine, spare < 8 ? '\xC4' : '-');
    EndLine(out);
  }

  // Composes a line of its natural kind and length, then fits it into [low, high] bytes.
  void AppendBodyLine(std::string& out, std::size_t low, std::size_t high) {
    line_.clear();
    switch (PickKind()) {
      case LineKind::kEmpty:
        break;
      case LineKind::kProse:
        AppendProse(ProseLength());
        break;
      case LineKind::kIndented:
        line_ += '\t';
        AppendProse(ProseLength());
        break;
      case LineKind::kQuote:
        line_ += "> ";
        AppendProse(ProseLength());
        break;
      case LineKind::kTable:
        AppendTableRow(random_.Between(30, kMaxLine));
        break;
      case LineKind::kBox:
        AppendBoxEdge(random_.Between(20, kMaxLine));
        break;
      case LineKind::kRule: {
        // One draw after the other: as two arguments of one call their order would be the
        // compiler's choice.
        const std::size_t length = random_.Between(20, kMaxLine);
        line_.assign(length, random_.Pick(kRuleBytes));
        break;
      }
      case LineKind::kElements:
        AppendElementLine();
        break;
    }
    // Bounds from AppendMessageOfSize overrule the natural shape: a short line, even an empty one,
    // is continued with prose, and a long one is cut. For AppendMessage the bounds are 0 and 79,
    // so only a line over the limit would change.
    if (line_.size() < low) AppendProse(low);
    if (line_.size() > high) line_.resize(high);
    EndLine(out);
  }

  LineKind PickKind() {
    const auto pick = [this](const auto& table) {
      // Walks the table, taking each weight off the roll until it falls inside one. In an ordinary
      // body 78 becomes 68 after kEmpty and 2 after kProse, which is below 5 and gives kIndented.
      std::uint32_t roll = random_.Below(100);
      for (const KindWeight& entry : table) {
        if (roll < entry.weight) return entry.kind;
        roll -= entry.weight;
      }
      return LineKind::kProse;
    };
    return elementArea_ ? pick(kElementBody) : pick(kOrdinaryBody);
  }

  std::size_t ProseLength() {
    // About one line in seven is short, like the end of a paragraph.
    return random_.Below(100) < 15 ? random_.Between(1, 39) : random_.Between(40, kMaxLine);
  }

  // Words, numbers and call signs up to `length` bytes; the last token is cut at the limit.
  void AppendProse(std::size_t length) {
    // The length counts what the line already holds, such as a tab or a quote mark. If that is
    // already longer, the loop is skipped and the resize cuts it: a quote of length 1 is just ">".
    while (line_.size() < length) {
      // No separator at the start of a line or after a blank or tab, so a prefix is not followed
      // by a second gap. One separator in fifty is a tab.
      if (!line_.empty() && line_.back() != ' ' && line_.back() != '\t')
        line_ += random_.Below(50) == 0 ? '\t' : ' ';
      AppendToken();
    }
    line_.resize(length);
  }

  void AppendToken() {
    const std::uint32_t roll = random_.Below(100);
    if (roll < 62) {
      line_ += random_.Pick(kWords);
    } else if (roll < 70) {
      // Half of the numbers are below 100, the others below 100000, so that short ones are common.
      AppendNumber(random_.Below(random_.Below(2) == 0 ? 100 : 100000));
    } else if (roll < 77) {
      AppendCallSign();
    } else if (roll < 82) {
      line_ += random_.Pick(kAccentedWords);
    } else if (roll < 94) {
      line_ += random_.Pick(kWords);
      line_ += random_.Pick(kPunctuation);
    } else {
      // A number with three decimals, such as 145.275 or 433.920.
      AppendNumber(random_.Below(2) == 0 ? random_.Between(144, 146) : random_.Between(430, 439));
      line_ += '.';
      AppendDigits(3);
    }
  }

  // Cells between vertical bars, each cell filled up with blanks to its width.
  void AppendTableRow(std::size_t length) {
    line_ += '\xB3';
    while (line_.size() < length) {
      // A cell is at least 8 bytes wide, and its blank plus the longest call sign takes 7, so the
      // contents never overrun the width and the padding is never negative.
      const std::size_t cellEnd = line_.size() + random_.Between(8, 16);
      line_ += ' ';
      if (random_.Below(2) == 0) {
        AppendCallSign();
      } else {
        AppendNumber(random_.Below(10000));
      }
      if (line_.size() < cellEnd) line_.append(cellEnd - line_.size(), ' ');
      line_ += " \xB3";
    }
    // The last cell usually passes the limit and is cut, so a row need not end in a bar.
    line_.resize(length);
  }

  void AppendBoxEdge(std::size_t length) {
    // Each entry holds the left end byte, then the right one.
    static constexpr std::string_view kCorners[] = {"\xDA\xBF", "\xC3\xB4", "\xC0\xD9"};
    const std::string_view corners = random_.Pick(kCorners);
    line_ += corners[0];
    // Needs a length of at least 2, or the subtraction wraps; the caller passes 20 or more.
    line_.append(length - 2, '\xC4');
    line_ += corners[1];
  }

  // A satellite name or one of the two lines of an element set, blanks where the format has them.
  void AppendElementLine() {
    const std::uint32_t roll = random_.Below(5);
    if (roll == 0) {
      line_ += random_.Pick(kSatellites);
      return;
    }
    // Always five digits, which keeps the columns fixed: both numbered forms below come to 69
    // bytes. Each line draws its own number, so neighbouring lines do not share one.
    const std::uint32_t catalog = random_.Between(10000, 59999);
    if (roll <= 2) {
      line_ += "1 ";
      AppendNumber(catalog);
      line_ += "U ";
      AppendDigits(5);
      line_ += "A   ";
      AppendDigits(5);
      line_ += '.';
      AppendDigits(8);
      line_ += "  .";
      AppendDigits(8);
      line_ += "  00000-0  ";
      AppendDigits(5);
      line_ += "-3 0  ";
      AppendDigits(4);
    } else {
      line_ += "2 ";
      AppendNumber(catalog);
      for (int field = 0; field < 2; ++field) {
        line_ += ' ';
        AppendDigits(3);
        line_ += '.';
        AppendDigits(4);
      }
      line_ += ' ';
      AppendDigits(7);
      for (int field = 0; field < 2; ++field) {
        line_ += ' ';
        AppendDigits(3);
        line_ += '.';
        AppendDigits(4);
      }
      line_ += ' ';
      AppendDigits(2);
      line_ += '.';
      AppendDigits(14);
    }
  }

  void AppendCallSign() {
    const std::string_view prefix = random_.Pick(kPrefixes);
    line_ += prefix;
    if (prefix.back() < '0' || prefix.back() > '9')
      line_ += static_cast<char>('0' + random_.Below(10));
    // One to three letters, so a call sign has three to six bytes.
    for (std::uint32_t n = random_.Between(1, 3); n > 0; --n)
      line_ += static_cast<char>('A' + random_.Below(26));
  }

  void AppendSubject() {
    line_ += ' ';
    line_ += random_.Pick(kSubjects);
    switch (random_.Below(4)) {
      case 0:
        line_ += " #";
        AppendNumber(random_.Between(1, 999));
        break;
      case 1:
        line_ += " week ";
        AppendNumber(random_.Between(1, 52));
        break;
      default:
        break;
    }
  }

  // "dd-mm-yy hh:mm", a little later than the previous message.
  void AppendDate() {
    // Carries from minutes to hours to days. From 01-12-26 23:50 a step of 30 gives minute 80,
    // then hour 24 and minute 20, and so 02-12-26 00:20. One step is at most three hours, so the
    // day rises by one at most.
    minute_ += random_.Between(1, 180);
    hour_ += minute_ / 60;
    minute_ %= 60;
    day_ += hour_ / 24;
    hour_ %= 24;
    while (day_ > kDaysInMonth[month_ - 1]) {
      day_ -= kDaysInMonth[month_ - 1];
      if (++month_ > 12) {
        month_ = 1;
        // Kept to two digits, as AppendTwoDigits can only write 0 to 99.
        year_ = (year_ + 1) % 100;
      }
    }
    for (const int value : {day_, month_, year_}) {
      AppendTwoDigits(value);
      line_ += '-';
    }
    // Turns the dash after the year into the blank before the time.
    line_.back() = ' ';
    AppendTwoDigits(hour_);
    line_ += ':';
    AppendTwoDigits(minute_);
  }

  void AppendTwoDigits(int value) {
    line_ += static_cast<char>('0' + value / 10);
    line_ += static_cast<char>('0' + value % 10);
  }

  void AppendDigits(int count) {
    for (int i = 0; i < count; ++i) line_ += static_cast<char>('0' + random_.Below(10));
  }

  void AppendNumber(std::uint32_t value) {
    // A 32-bit value has at most ten digits, so to_chars cannot run out of room. It writes no
    // terminating zero; the end comes from result.ptr.
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    line_.append(digits, result.ptr);
  }

  // Copies the line without clearing it; whoever composes the next line must assign or clear
  // first.
  void EndLine(std::string& out) {
    out += line_;
    out += kLineEnd;
  }

  Prng random_;
  std::string line_;
  // Set by AppendHeader and read by PickKind for each body line of that message.
  bool elementArea_ = false;
  // The clock before the first message, which is therefore dated 1 to 180 minutes after midnight.
  int year_ = 26, month_ = 12, day_ = 1, hour_ = 0, minute_ = 0;
};

// AppendDate indexes the table with month_ - 1, from 0 to 11.
static_assert(CountOf(kAreas) > 0 && CountOf(kDaysInMonth) == 12);

}  // namespace

bool GenerateExport(std::uint64_t size, std::uint64_t seed, const ExportSink& sink) {
  if (size < kMinExportSize)
    throw std::invalid_argument("an export needs at least " + std::to_string(kMinExportSize) +
                                " bytes");
  MessageComposer composer(seed);
  std::string block;
  // A block is handed over as soon as it reaches kExportBlockSize, so it passes that by less than
  // one message; the extra room covers it and the buffer is not reallocated.
  block.reserve(kExportBlockSize + kTailStart);
  std::uint64_t left = size;
  // Called after each message with the block's size from before it. Books the new bytes and hands
  // over a full block; the buffer is then reused, so the sink's view holds only during the call.
  // Gives false when the sink wants no more.
  const auto appended = [&](std::size_t before) {
    left -= block.size() - before;
    if (block.size() < kExportBlockSize) return true;
    const bool more = sink(block);
    block.clear();
    return more;
  };

  while (left >= kTailStart) {
    const std::size_t before = block.size();
    composer.AppendMessage(block);
    if (!appended(before)) return false;
  }
  // The tail: pieces of kTailPiece to twice that, the last one taking the remainder.
  const std::uint64_t pieces = std::max<std::uint64_t>(1, left / kTailPiece);
  // Rounded down, so the last piece takes the remainder: 10000 bytes make three pieces of 3333,
  // 3333 and 3334. Below 3000 bytes there is a single piece.
  const std::uint64_t piece = left / pieces;
  for (std::uint64_t i = pieces; i > 0; --i) {
    const std::size_t before = block.size();
    composer.AppendMessageOfSize(block, i == 1 ? left : piece);
    if (!appended(before)) return false;
  }
  // The sink never gets an empty block: if the last message filled one, it has already been passed
  // on. A refusal of this last block also gives false, although all bytes were handed over.
  return block.empty() || sink(block);
}

}  // namespace korvelt
