// A number is read in one forward pass over the text. The digits are collected as text and
// handed to strtod, which rounds exactly, so the result is the double nearest to the number
// written, however many digits it has. Exponents too large for a double give infinity (or 0
// when too small), never an overflow of a counter.
#include "conversion/text_value.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/byte_rules.h"
#include "platform/dos_failure.h"

namespace korvelt {
namespace {

// Beyond this the exponent's value no longer matters: 10 to the power of it is outside a double
// for any mantissa a string can hold.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

bool IsDecimalBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int DigitValue(char c) {
  c = AsciiUpper(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// What the reading of the number found, for the suffix rule.
struct Reading {
  double value = 0;
  bool hasDigits = false;
  bool hasPointOrExponent = false;
  std::size_t end = 0;  // index of the first character that does not belong to the number
};

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return index_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[index_]; }
  void Advance() { ++index_; }
  std::size_t index() const { return index_; }
  // Decimal numbers ignore blanks, tabs, line feeds and carriage returns wherever they stand.
  void SkipDecimalBlanks() {
    while (!AtEnd() && IsDecimalBlank(text_[index_])) ++index_;
  }
  bool Take(char wanted) {
    if (AtEnd() || AsciiUpper(text_[index_]) != wanted) return false;
    ++index_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t index_ = 0;
};

// Octal digits regrouped as hexadecimal ones, so that strtod rounds them like any hex number.
std::string OctalAsHex(std::string_view octal) {
  std::string hex;
  hex.reserve(octal.size() * 3 / 4 + 1);
  unsigned bits = 0;
  int bitCount = static_cast<int>((octal.size() * 3) % 4);
  // The first hex digit takes the leftover high bits.
  if (bitCount == 0) bitCount = 4;
  int wanted = bitCount;
  bitCount = 0;
  for (char c : octal) {
    for (int shift = 2; shift >= 0; --shift) {
      bits = (bits << 1) | ((static_cast<unsigned>(c - '0') >> shift) & 1u);
      if (++bitCount == wanted) {
        hex += "0123456789ABCDEF"[bits];
        bits = 0;
        bitCount = 0;
        wanted = 4;
      }
    }
  }
  return hex;
}

// "&H" hexadecimal, "&O" or a bare "&" octal; the cursor stands just after the "&".
Reading ReadBased(Cursor& cursor) {
  int base = 8;
  if (cursor.Take('H')) {
    base = 16;
  } else {
    cursor.Take('O');
  }
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  std::string digits;
  while (!cursor.AtEnd() && DigitValue(cursor.Peek()) < base) {
    digits += cursor.Peek();
    cursor.Advance();
  }
  Reading reading;
  reading.hasDigits = !digits.empty();
  reading.end = cursor.index();
  if (digits.empty()) return reading;
  std::string hex = "0x" + (base == 16 ? digits : OctalAsHex(digits));
  reading.value = std::strtod(hex.c_str(), nullptr);
  if (negative) reading.value = -reading.value;
  return reading;
}

// The exponent's digits, saturated: the cursor stands just after the "E" or "D".
std::int64_t ReadExponent(Cursor& cursor) {
  cursor.SkipDecimalBlanks();
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  std::int64_t exponent = 0;
  for (cursor.SkipDecimalBlanks(); cursor.Peek() >= '0' && cursor.Peek() <= '9';
       cursor.SkipDecimalBlanks()) {
    if (exponent < kExponentLimit) exponent = exponent * 10 + (cursor.Peek() - '0');
    cursor.Advance();
  }
  return negative ? -exponent : exponent;
}

Reading ReadDecimal(Cursor& cursor) {
  Reading reading;
  cursor.SkipDecimalBlanks();
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  // The significant digits (leading zeros dropped) and the power of ten of the first of them.
  std::string significant;
  std::int64_t pointShift = 0;
  bool seenPoint = false;
  for (cursor.SkipDecimalBlanks(); !cursor.AtEnd(); cursor.SkipDecimalBlanks()) {
    char c = cursor.Peek();
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      reading.hasDigits = true;
      if (!significant.empty() || c != '0') {
        significant += c;
        if (!seenPoint) ++pointShift;
      } else if (seenPoint) {
        --pointShift;
      }
    } else {
      break;
    }
    cursor.Advance();
  }
  std::int64_t exponent = 0;
  bool hasExponentLetter = cursor.Take('E') || cursor.Take('D');
  if (hasExponentLetter) exponent = ReadExponent(cursor);
  reading.hasPointOrExponent = seenPoint || hasExponentLetter;
  reading.end = cursor.index();
  if (significant.empty()) return reading;

  // The value is 0.<significant> times 10 to the power below. pointShift is bounded by the
  // text's length and exponent by kExponentLimit, so the sum cannot overflow; beyond the clamp
  // the result is infinity or 0 anyway. The mantissa goes to strtod as a whole number, because
  // the decimal point strtod expects depends on the locale.
  while (significant.back() == '0') significant.pop_back();
  std::int64_t power = pointShift + exponent;
  if (power > 100'000) power = 100'000;
  if (power < -100'000) power = -100'000;
  power -= static_cast<std::int64_t>(significant.size());
  std::string number = (negative ? "-" : "") + significant + "e" + std::to_string(power);
  reading.value = std::strtod(number.c_str(), nullptr);
  if (reading.value == 0) reading.value = 0;  // an underflow gives no negative zero
  return reading;
}

// The "%" and "&" suffixes demand a whole number written without point or exponent that fits.
void CheckSuffix(const Reading& reading, char suffix) {
  double low = 0;
  double high = 0;
  if (suffix == '%') {
    low = -32768.0;
    high = 32767.0;
  } else if (suffix == '&') {
    low = -2147483648.0;
    high = 2147483647.0;
  } else {
    return;
  }
  if (!reading.hasDigits || reading.hasPointOrExponent || reading.value < low ||
      reading.value > high) {
    throw DosFailure("Type mismatch");
  }
}

}  // namespace

double TextValue(std::string_view text) {
  Cursor cursor(text);
  while (cursor.Peek() == ' ' || cursor.Peek() == '\t' || cursor.Peek() == '\n') cursor.Advance();
  Reading reading;
  if (cursor.Take('&')) {
    reading = ReadBased(cursor);
  } else {
    reading = ReadDecimal(cursor);
  }
  if (reading.end < text.size()) CheckSuffix(reading, text[reading.end]);
  return reading.value;
}

}  // namespace korvelt
