/*
 * Tests how the output screen is chosen, from the pure decision up to the object that is created.
 * DecideScreen is fed made-up facts, while ChooseScreenOutput gets a real pseudo terminal or pipe,
 * with TERM set through a scoped guard where the result hangs on it. Messages go into a pipe that
 * stands in for standard error and is drained after the choice, so both the screen's type and the
 * exact text can be compared. One further test checks the glyph table built for a Latin-1 locale.
 */
#include "conversion/screen_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "display/glyph_table.h"
#include "display/plain_screen.h"
#include "display/terminal_screen.h"
#include "platform/character_set.h"
#include "support/character_sets.h"
#include "support/pseudo_terminal.h"

namespace korvelt {
namespace {

// Standard error as a pipe, read back after the choice.
class ErrorPipe {
 public:
  ErrorPipe() { ok_ = pipe(fds_) == 0; }
  // After Drain, or when pipe() failed, a descriptor here is -1; close then just returns an error,
  // and no descriptor opened later under the old number gets closed by mistake.
  ~ErrorPipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  bool ok() const { return ok_; }
  int writeEnd() const { return fds_[1]; }
  // Can be called once, after everything has been written: it gives up the write end, and
  // writeEnd() returns -1 from then on.
  std::string Drain() {
    // read reports end of file only when no write end is open, so without this close the loop
    // below would block once the pipe is empty.
    close(fds_[1]);
    fds_[1] = -1;
    std::string text;
    char buffer[512];
    // Stops at end of file (0) and on an error (-1) alike, and appends just the bytes that were
    // read, since they carry no terminating NUL.
    for (ssize_t got; (got = read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

// The environment of the choice, set for one test and put back afterwards.
class ScopedEnvironment {
 public:
  // A null value removes the variable for the scope, which differs from setting it to an empty
  // string. The name pointer is kept, not copied, so it must outlive the object; the tests pass
  // literals.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change because setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* previous = getenv(name)) saved_ = previous;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // An empty optional means the variable did not exist before, so it is removed again, not left
    // as an empty string.
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a value set in between.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(ScreenChoiceTest, KnownTerminalsShowTheScreenInTheLocalesCharacterSet) {
  // Sizes are given as rows, then columns, but messages print columns first: {23, 80} appears as
  // 80x23.
  const TerminalSize big{25, 80};
  const std::string plain = "; writing plain output";
  const struct {
    OutputFacts facts;
    bool live;
    bool utf8;
    std::string why;
  } cases[] = {
      {{true, big, "xterm", true, "UTF-8"}, true, true, ""},
      {{true, big, "linux", true, "ISO-8859-1"}, true, false, ""},
      {{true, big, "vt100", true, "ANSI_X3.4-1968"}, true, false, ""},
      {{false, {}, "xterm", true, "UTF-8"}, false, true, ""},
      {{true, big, "dumb", true, "UTF-8"}, false, true, ""},
      {{true, big, std::nullopt, false, "UTF-8"}, false, true, "korvelt: TERM is not set" + plain},
      {{true, big, "", false, "UTF-8"}, false, true, "korvelt: TERM is not set" + plain},
      {{true, big, "teletype-9", false, "UTF-8"}, false, true,
       "korvelt: terminal type teletype-9 is not known" + plain},
      {{true, {23, 80}, "xterm", true, "UTF-8"}, true, true,
       "korvelt: terminal is 80x23, screen cut to fit (needs 80x24)"},
      {{true, {20, 60}, "xterm", true, "ISO-8859-1"}, true, false,
       "korvelt: terminal is 60x20, screen cut to fit (needs 80x24)"},
      // A console written cell by cell needs no TERM, only a window that is large enough.
      {{false, big, std::nullopt, false, "", true}, true, true, ""},
      {{false, {30, 120}, "dumb", false, "", true}, true, true, ""},
      {{false, {20, 70}, std::nullopt, false, "", true}, false, true,
       "korvelt: console window is 70x20, needs at least 80x24" + plain},
  };
  for (const auto& c : cases) {
    // Shows an unset type as "(unset)", so that case can be told from the one with an empty type.
    SCOPED_TRACE(c.facts.type.value_or("(unset)") + " " + c.facts.characterSet);
    const ScreenDecision decision = DecideScreen(c.facts);
    EXPECT_EQ(decision.live, c.live);
    // The character set is compared just for live screens; in the other cases the table's utf8
    // value has no effect.
    if (c.live) {
      EXPECT_EQ(decision.utf8, c.utf8);
    }
    EXPECT_EQ(decision.why, c.why);
  }
}

TEST(ScreenChoiceTest, Latin1GlyphsComeFromIconvWithStandIns) {
  if (!testing::CanConvertTo("ISO-8859-1")) GTEST_SKIP() << "iconv has no ISO-8859-1 converter here";
  CharacterSetConverter converter("ISO-8859-1");
  const GlyphTable table = GlyphTable::Converted(
      [&converter](std::string_view utf8) { return converter.Convert(utf8); });
  EXPECT_EQ(table.Glyph(0x82), "\xe9");  // é
  EXPECT_EQ(table.Glyph(0x81), "\xfc");  // ü
  EXPECT_EQ(table.Glyph(0x14), "\xb6");  // ¶
  EXPECT_EQ(table.Glyph(0xE1), "\xdf");  // ß for the Greek beta
  EXPECT_EQ(table.Glyph(0xC4), "-");
  EXPECT_EQ(table.Glyph(0xBA), "|");
  EXPECT_EQ(table.Glyph(0xC9), "+");
  EXPECT_EQ(table.Glyph(0xDB), "?");
  EXPECT_EQ(table.Glyph(0x01), "?");
}

// The limits are inclusive: 24 rows by 80 columns gives no message, while 25 by 79 does, since one
// short dimension is enough.
TEST(ScreenChoiceTest, TerminalOfAnySizeIsShownLiveAndOneBelow80By24SaysSo) {
  const ScopedEnvironment term("TERM", "xterm");
  const struct {
    int rows;
    int columns;
    bool live;
    const char* why;
  } cases[] = {
      {25, 80, true, ""},
      {24, 80, true, ""},
      {60, 200, true, ""},
      {20, 60, true,
       "korvelt: terminal is 60x20, screen cut to fit (needs 80x24)\n"},
      {25, 79, true,
       "korvelt: terminal is 79x25, screen cut to fit (needs 80x24)\n"},
      {23, 80, true,
       "korvelt: terminal is 80x23, screen cut to fit (needs 80x24)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    testing::PseudoTerminal pty;
    ErrorPipe errors;
    ASSERT_TRUE(pty.ok() && errors.ok());
    // The size has to be in place before the choice, which reports it in the message.
    ASSERT_TRUE(pty.SetSize(c.rows, c.columns));
    TextConsole console;
    DeferredDisplay display(console);
    Diagnostics diagnostics(errors.writeEnd());
    // Diagnostics and the last argument share one pipe, so Drain collects whatever either route
    // writes.
    const auto screen = ChooseScreenOutput(display, diagnostics, pty.terminal(), errors.writeEnd());
    // The two casts together pin the type: exactly one of them must succeed, and a null screen
    // would fail the check.
    EXPECT_EQ(dynamic_cast<TerminalScreen*>(screen.get()) != nullptr, c.live);
    EXPECT_EQ(dynamic_cast<PlainScreen*>(screen.get()) != nullptr, !c.live);
    EXPECT_EQ(errors.Drain(), c.why);
  }
}

TEST(ScreenChoiceTest, DumbTerminalGetsThePlainOutputSilently) {
  const ScopedEnvironment term("TERM", "dumb");
  testing::PseudoTerminal pty;
  ErrorPipe errors;
  ASSERT_TRUE(pty.ok() && errors.ok());
  // The window is large enough, so the size cannot be what leads to plain output here.
  ASSERT_TRUE(pty.SetSize(25, 80));
  TextConsole console;
  DeferredDisplay display(console);
  Diagnostics diagnostics(errors.writeEnd());
  const auto screen = ChooseScreenOutput(display, diagnostics, pty.terminal(), errors.writeEnd());
  EXPECT_NE(dynamic_cast<PlainScreen*>(screen.get()), nullptr);
  EXPECT_EQ(errors.Drain(), "");
}

// TERM is left as the test run has it, because output that is not a terminal is plain whatever the
// type says.
TEST(ScreenChoiceTest, PipeGetsThePlainOutputSilently) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ErrorPipe errors;
  TextConsole console;
  DeferredDisplay display(console);
  Diagnostics diagnostics(errors.writeEnd());
  const auto screen = ChooseScreenOutput(display, diagnostics, out[1], errors.writeEnd());
  EXPECT_NE(dynamic_cast<PlainScreen*>(screen.get()), nullptr);
  EXPECT_EQ(errors.Drain(), "");
  close(out[0]);
  close(out[1]);
}

}  // namespace
}  // namespace korvelt
