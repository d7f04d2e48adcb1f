// A small model of the screen of a VT100-style terminal, for reading what a
// user sees after the program's output has reached the terminal: the text of
// every row, which cells are in reverse video, and where the cursor stands.
//
//     terminal_test::Screen screen(24, 80);
//     screen.feed(result.output);
//     EXPECT_EQ(screen.row(0), "VORDEL 3 - Version 1.020  08/24/87");
//     EXPECT_EQ(screen.problems(), "");
//
// It knows exactly what the program may send: printable characters, CR, LF,
// BS, TAB and BEL, and the sequences ESC [ H (cursor home or to a row and
// column), ESC [ J / ESC [ 2 J (erase), ESC [ K (erase in line) and ESC [ m
// with 0 or 7 (reverse video off and on). Anything else is written down in
// problems(), so that a stray control byte or an unknown sequence, which a
// real terminal would act on in its own way, fails the test that shows it.
// A line feed only moves down (the program's output goes out unprocessed,
// so a missing CR shows as a staircase); the bottom row scrolls up. Writing
// into the last column leaves the cursor there until the next character,
// which then wraps to the next row, as the VT100 does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace terminal_test {

class Screen {
 public:
  Screen(int rows, int cols);

  void feed(std::string_view bytes);

  // The text of a row, without its trailing blanks.
  std::string row(int index) const;
  // Every row, each followed by a line feed; blank rows at the bottom left out.
  std::string text() const;
  // A row's reverse-video cells as '^' under them, blanks elsewhere, trimmed.
  std::string reverse(int index) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // Rows that scrolled off the top since the last erase of the whole screen.
  int scrolled() const { return scrolled_; }
  // Everything the model met that a VT100 would not simply print, one item
  // a line (e.g. "unknown sequence ESC [ 5 n", "control byte 0x0b").
  std::string problems() const { return problems_; }

 private:
  struct Cell {
    char ch = ' ';
    bool reverse = false;
  };
  void put(char ch);
  void lineFeed();
  void sequence(char final, std::string_view parameters);
  void eraseScreen(int mode);
  std::vector<int> numbers(std::string_view parameters) const;

  int rows_, cols_;
  std::vector<std::vector<Cell>> cells_;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool pendingWrap_ = false;
  bool reverseOn_ = false;
  int scrolled_ = 0;
  std::string problems_;
  // A sequence that has begun but not ended yet (feed may get it in pieces).
  enum class State { Text, Escape, Csi } state_ = State::Text;
  std::string parameters_;
};

}  // namespace terminal_test
