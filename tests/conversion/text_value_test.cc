/*
 * Checks TextValue, which reads the number at the front of a text and returns it as a double.
 * Tables pair a text with its expected value, and one shared helper runs them. Text that holds no
 * number gives 0 rather than a failure. The last test covers texts that do fail, where a % or &
 * suffix does not suit what stands before it and a DosFailure is thrown.
 */
#include "conversion/text_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/dos_failure.h"

namespace korvelt {
namespace {

struct ValueCase {
  std::string text;
  double value;
};

// Takes a pointer pair so that tables of different lengths can share it. The comparison has no
// tolerance, so a result one bit off fails, except that 0 and -0 count as equal. A failing case
// does not stop the cases after it.
void ExpectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    double value = 0;
    EXPECT_NO_THROW(value = TextValue(c->text)) << "text: " << c->text;
    EXPECT_EQ(value, c->value) << "text: \"" << c->text << "\"";
  }
}

TEST(TextValueTest, Decimal) {
  const ValueCase cases[] = {
      {"", 0},
      {"5", 5},
      {"05", 5},
      {"-5", -5},
      {"+12", 12},
      {".5", 0.5},
      {"1.", 1},
      {"1.25", 1.25},
      {"1.2.3", 1.2},  // a second point ends the number
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"-.", 0},
      {"X5", 0},
      {"5X7", 5},
      {"12-3", 12},  // a sign after the digits ends the number
      {"12+3", 12},
      {"--5", 0},
      {"-0", 0},
  };
  ExpectValues(std::begin(cases), std::end(cases));
  // The table cannot see this, because -0.0 == 0.0 holds and its row for "-0" passes either way.
  EXPECT_FALSE(std::signbit(TextValue("-0"))) << "no negative zero";
}

TEST(TextValueTest, BlanksInsideDecimalNumbers) {
  const ValueCase cases[] = {
      {"  7", 7},
      {"\t\n7", 7},
      {"\r7", 7},          // a carriage return is ignored inside a decimal number
      {"1 2", 12},
      {"- 1\t2\r\n.5", -12.5},
      {" 1 E 2", 100},
      {"1E - 2", 0.01},
      {"5 %", 5},
      {"5 -3", 5},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

TEST(TextValueTest, Exponents) {
  const ValueCase cases[] = {
      {"1E2", 100},
      {"1e2", 100},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"2.5E+1", 25},
      {"1E", 1},   // the letter alone multiplies by 1
      {"1E+", 1},
      {"1E-", 1},
      {"E5", 0},
      {"1E2E3", 100},
      {"1E2.5", 100},
      {"1E999", HUGE_VAL},
      {"-1E999", -HUGE_VAL},
      {"1E-999", 0},
      {"1E99999999999999999999999999", HUGE_VAL},  // the exponent's counter saturates
      {"1E-99999999999999999999999999", 0},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

// In the long rows the digits and the exponent have to be combined before the range is judged. A 1
// with 500 zeros is far beyond a double by itself, yet with E-500 it is exactly 1.
TEST(TextValueTest, DecimalIsTheNearestDouble) {
  const ValueCase cases[] = {
      {"0.1", 0.1},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1 rounds to even
      {"1.7976931348623157E308", 1.7976931348623157e308},
      {"4.9E-324", 4.9e-324},
      {"0.000000000000000000000000000001", 1e-30},
      {std::string(400, '0') + "12.5" + std::string(400, '0'), 12.5},
      {"0." + std::string(500, '0') + "1E501", 1},
      {"1" + std::string(500, '0') + "E-500", 1},
      {"1" + std::string(400, '0'), HUGE_VAL},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

TEST(TextValueTest, HexadecimalAndOctal) {
  const ValueCase cases[] = {
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HFFFF", 65535},
      {"&H-A", -10},
      {"&H+A", 10},
      {"&H", 0},
      {"&HG", 0},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&-7", -7},
      {"&7", 7},
      {"&8", 0},   // not an octal digit
      {"&78", 7},
      {"&", 0},
      {"&H 5", 0},  // no blanks are passed over here
      {"&H1.5", 1},
      {"  &H10", 16},
      {"&O" + std::string(21, '7'), 9223372036854775808.0},  // 2^63 - 1 rounds to 2^63
      {"&H10000000000000001", 18446744073709551616.0},  // rounds like a decimal does
      {"&H" + std::string(300, 'F'), HUGE_VAL},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

TEST(TextValueTest, AcceptedSuffixes) {
  const ValueCase cases[] = {
      {"5#", 5},       {"5!", 5},          {"1.5#", 1.5},     {"1E2!", 100},
      {"#", 0},        {"5%", 5},          {"-32768%", -32768}, {"32767%", 32767},
      {"&H7FFF%", 32767}, {"5&", 5},       {"2147483647&", 2147483647.0},
      {"-2147483648&", -2147483648.0},     {"&H7FFFFFFF&", 2147483647.0},
      {"&7 %", 7},     // a blank ends an octal number, so the "%" is not its suffix
      {"5X%", 5},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

// The suffix % needs a whole number from -32768 to 32767, and & one from -2147483648 to
// 2147483647. A point or an exponent is refused even when the value is whole, as in 5.% or 1E2%,
// and so is a suffix with no digits before it. &H8000% is 32768 and does not wrap round to -32768.
TEST(TextValueTest, IntegerSuffixesThatDoNotFitAreTypeMismatch) {
  for (std::string_view text :
       {"%", "-%", "+%", ".%", "E%", "D%", "&%", "&&", "&H%", "5.%", "1.5%", "1E2%", "32768%",
        "-32769%", "&H8000%", "2147483648&", "-2147483649&", "1.0&", "&H80000000&", "\r&H5",
        "99999999999999999999999999%"}) {
    try {
      TextValue(text);
      ADD_FAILURE() << "no failure for: " << text;
    } catch (const DosFailure& failure) {
      EXPECT_EQ(failure.text(), "Type mismatch") << "text: " << text;
    }
  }
}

}  // namespace
}  // namespace korvelt
