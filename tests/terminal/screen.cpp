// The VT100 screen model: see screen.h.
#include "terminal/screen.h"

#include <cstdio>

namespace terminal_test {

namespace {

constexpr char Esc = '\x1b';
constexpr int TabWidth = 8;

std::string describe(char byte) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned char>(byte));
  return text;
}

}  // namespace

Screen::Screen(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(cols))) {}

// The state and the collected parameters are members, so a sequence may be split between two
// calls. For ESC [ 12;5H the Csi state gathers "12;5", and H, the first byte that is no digit,
// semicolon or question mark, ends it and goes to sequence().
void Screen::feed(std::string_view bytes) {
  for (char byte : bytes) {
    switch (state_) {
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          parameters_.clear();
        } else {
          // The byte after ESC is used up with it and doesn't reach the screen; problems_ keeps
          // the record.
          problems_ += "unknown sequence ESC " + std::string(1, byte) + "\n";
          state_ = State::Text;
        }
        continue;
      case State::Csi:
        if ((byte >= '0' && byte <= '9') || byte == ';' || byte == '?') {
          parameters_ += byte;
        } else {
          sequence(byte, parameters_);
          state_ = State::Text;
        }
        continue;
      case State::Text:
        break;
    }
    switch (byte) {
      case Esc:
        state_ = State::Escape;
        break;
      case '\r':
        cursorColumn_ = 0;
        pendingWrap_ = false;
        break;
      case '\n':
        lineFeed();
        break;
      case '\b':
        // While a wrap is pending the cursor still stands in the last column, so a backspace only
        // cancels the wrap and doesn't move.
        if (cursorColumn_ > 0 && !pendingWrap_) --cursorColumn_;
        pendingWrap_ = false;
        break;
      case '\t':
        if (!pendingWrap_) {
          // On to the next multiple of 8: columns 0 to 7 give 8, column 8 gives 16. From column 75
          // of 80 the stop would be 80, so it is held at 79.
          cursorColumn_ = (cursorColumn_ / TabWidth + 1) * TabWidth;
          if (cursorColumn_ > cols_ - 1) cursorColumn_ = cols_ - 1;
        }
        break;
      case '\a':
        break;
      default:
        // The casts matter where char is signed: a byte such as 0xE9 would be negative there and
        // count as below 0x20 rather than above 0x7e.
        if (static_cast<unsigned char>(byte) < 0x20 || static_cast<unsigned char>(byte) >= 0x7f) {
          problems_ += "control byte " + describe(byte) + "\n";
        } else {
          put(byte);
        }
        break;
    }
  }
}

// The wrap is put off: a character in the last column leaves the cursor there, and only the next
// one moves to a new line. Eighty characters and then CR LF on an 80-column screen thus advance
// one line, not two.
void Screen::put(char ch) {
  if (pendingWrap_) {
    cursorColumn_ = 0;
    lineFeed();
  }
  Cell& cell = cells_[static_cast<std::size_t>(cursorRow_)][static_cast<std::size_t>(cursorColumn_)];
  cell.ch = ch;
  cell.reverse = reverseOn_;
  if (cursorColumn_ == cols_ - 1) {
    pendingWrap_ = true;
  } else {
    ++cursorColumn_;
  }
}

// The column stays as it is; put() sets it to 0 itself when it wraps. On the bottom row the top
// row is dropped and a new one added below, so cells_ keeps rows_ rows, and scrolled_ counts the
// loss.
void Screen::lineFeed() {
  pendingWrap_ = false;
  if (cursorRow_ < rows_ - 1) {
    ++cursorRow_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(cols_));
  ++scrolled_;
}

// Starting with one 0 means values[0] exists even for empty parameters. "12;5" gives 12 and 5,
// ";5" gives 0 and 5; a question mark is passed over.
std::vector<int> Screen::numbers(std::string_view parameters) const {
  std::vector<int> values{0};
  for (char ch : parameters) {
    if (ch == ';') {
      values.push_back(0);
    } else if (ch >= '0' && ch <= '9') {
      values.back() = values.back() * 10 + (ch - '0');
    }
  }
  return values;
}

// Mode 2 clears all rows, other modes from the cursor's cell to the end of the screen. The cursor
// doesn't move. A full clear also starts the count of scrolled lines again.
void Screen::eraseScreen(int mode) {
  const int firstRow = mode == 2 ? 0 : cursorRow_;
  for (int r = firstRow; r < rows_; ++r) {
    const int firstColumn = (mode != 2 && r == cursorRow_) ? cursorColumn_ : 0;
    for (int c = firstColumn; c < cols_; ++c) cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = Cell{};
  }
  if (mode == 2) scrolled_ = 0;
}

void Screen::sequence(char final, std::string_view parameters) {
  const bool privateForm = !parameters.empty() && parameters.front() == '?';
  const std::vector<int> values = numbers(parameters);
  auto unknown = [&] { problems_ += "unknown sequence ESC [ " + std::string(parameters) + " " + std::string(1, final) + "\n"; };
  if (privateForm) {
    unknown();
    return;
  }
  switch (final) {
    case 'H': {
      // Positions count from 1, and a missing or zero one means 1. On 24 rows "30;5" is held at
      // the bottom: row index 23, column index 4.
      const int row = values.size() > 0 && values[0] > 0 ? values[0] : 1;
      const int column = values.size() > 1 && values[1] > 0 ? values[1] : 1;
      cursorRow_ = row > rows_ ? rows_ - 1 : row - 1;
      cursorColumn_ = column > cols_ ? cols_ - 1 : column - 1;
      pendingWrap_ = false;
      break;
    }
    case 'J':
      if (values[0] == 0 || values[0] == 2) {
        eraseScreen(values[0]);
      } else {
        unknown();
      }
      break;
    case 'K':
      for (int c = cursorColumn_; c < cols_; ++c) cells_[static_cast<std::size_t>(cursorRow_)][static_cast<std::size_t>(c)] = Cell{};
      break;
    case 'm':
      // ESC [ m without parameters arrives as a single 0 and so turns reverse off. Several values
      // apply in order.
      for (int value : values) {
        if (value == 0) {
          reverseOn_ = false;
        } else if (value == 7) {
          reverseOn_ = true;
        } else {
          unknown();
        }
      }
      break;
    default:
      unknown();
      break;
  }
}

// Trailing blanks are cut, reversed ones too. The index counts from 0 and isn't checked, so it
// must be below rows_.
std::string Screen::row(int index) const {
  std::string text;
  for (const Cell& cell : cells_[static_cast<std::size_t>(index)]) text += cell.ch;
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Empty rows at the bottom are left out, while those above the last filled row remain as bare line
// ends, so line numbers still match screen rows.
std::string Screen::text() const {
  int last = rows_ - 1;
  while (last >= 0 && row(last).empty()) --last;
  std::string text;
  for (int r = 0; r <= last; ++r) text += row(r) + "\n";
  return text;
}

// One mark for each column, so a mark's place in the string is its column. Reversed blanks count
// here, which can make the result longer than row() of the same index.
std::string Screen::reverse(int index) const {
  std::string marks;
  for (const Cell& cell : cells_[static_cast<std::size_t>(index)]) marks += cell.reverse ? '^' : ' ';
  const std::size_t end = marks.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : marks.substr(0, end + 1);
}

}  // namespace terminal_test
