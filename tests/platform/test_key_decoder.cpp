// The terminal key decoder: the escape sequences of special keys become
// the DOS extended pair, a lone Esc is 1Bh, and nothing of a sequence,
// known or not, ever arrives as letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/key_decoder.h"

namespace {

// Feeds bytes one at a time; a '|' in the input stands for a pause long
// enough to end a pending sequence, as is the end of the input.
std::vector<int> decode(std::string_view input) {
  dos::KeyDecoder decoder;
  std::vector<int> keys;
  auto take = [&](const dos::KeyDecoder::Keys& got) {
    for (int i = 0; i < got.count; ++i) keys.push_back(got.key[static_cast<std::size_t>(i)]);
  };
  for (char ch : input) {
    if (ch == '|') {
      take(decoder.timeout());
    } else {
      take(decoder.feed(static_cast<unsigned char>(ch)));
    }
  }
  if (decoder.pending()) take(decoder.timeout());
  return keys;
}

using Keys = std::vector<int>;

struct Case {
  const char* input;
  Keys expected;
};

const Case SpecialKeys[] = {
    {"\x1b[A", {0, 0x48}},   {"\x1b[B", {0, 0x50}},   {"\x1b[C", {0, 0x4D}},   {"\x1b[D", {0, 0x4B}},
    {"\x1bOA", {0, 0x48}},   {"\x1bOD", {0, 0x4B}},   {"\x1b[H", {0, 0x47}},   {"\x1b[F", {0, 0x4F}},
    {"\x1bOH", {0, 0x47}},   {"\x1bOF", {0, 0x4F}},   {"\x1b[1~", {0, 0x47}},  {"\x1b[4~", {0, 0x4F}},
    {"\x1b[7~", {0, 0x47}},  {"\x1b[8~", {0, 0x4F}},  {"\x1b[2~", {0, 0x52}},  {"\x1b[3~", {0, 0x53}},
    {"\x1b[5~", {0, 0x49}},  {"\x1b[6~", {0, 0x51}},  {"\x1bOP", {0, 0x3B}},   {"\x1bOS", {0, 0x3E}},
    {"\x1b[11~", {0, 0x3B}}, {"\x1b[15~", {0, 0x3F}}, {"\x1b[17~", {0, 0x40}}, {"\x1b[21~", {0, 0x44}},
    {"\x1b[[A", {0, 0x3B}},  {"\x1b[[E", {0, 0x3F}},
    // Modifiers change nothing: Ctrl-Up is Up, Shift-F3 is F3.
    {"\x1b[1;5A", {0, 0x48}}, {"\x1b[1;2R", {0, 0x3D}}, {"\x1b[3;5~", {0, 0x53}}, {"\x1bO5P", {0, 0x3B}},
};

const Case PlainKeys[] = {
    {"a", {'a'}},
    {"\r", {0x0D}},
    {"\x7f", {0x08}},   // the Backspace most terminals send
    {"\x08", {0x08}},
    {"\x03\x13\x11\x1a\x18", {0x03, 0x13, 0x11, 0x1A, 0x18}},
    {"\xe9", {0xE9}},
    {"\x1bOp\x1bOy\x1bOM", {'0', '9', 0x0D}},   // keypad in application mode
};

const Case EscapeAlone[] = {
    {"\x1b", {0x1B}},
    {"\x1b|x", {0x1B, 'x'}},
    {"\x1b\x1b[A", {0x1B, 0, 0x48}},
    {"\x1b\r", {0x1B, 0x0D}},
    {"\x1b\x1b", {0x1B, 0x1B}},
};

// Sequences nobody maps to a DOS key vanish whole.
const Case Swallowed[] = {
    {"\x1b[", {}},
    {"\x1b[1;|A", {'A'}},          // a pause ends the sequence; what follows later is typed
    {"\x1bO", {}},
    {"\x1b[99~", {}},
    {"\x1b[23~", {}},              // F11
    {"\x1b[?1;2c", {}},            // a terminal's answer to an enquiry
    {"\x1b[200~", {}},             // start of a bracketed paste
    {"\x1b[Z", {}},                // Shift-Tab
    {"\x1bx", {}},                 // Alt-x
    {"\x1b[[Z", {}},
    {"\x1b[1234567890123456789012A", {}},
    {"\x1b[12\x01", {}},           // broken off by a byte no sequence holds
};

void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    std::string shown;
    for (char ch : std::string_view(c->input)) shown += ch == '\x1b' ? std::string("ESC") : std::string(1, ch);
    EXPECT_EQ(decode(c->input), c->expected) << shown;
  }
}

TEST(KeyDecoder, SpecialKeysBecomeExtendedPairs) { check(std::begin(SpecialKeys), std::end(SpecialKeys)); }
TEST(KeyDecoder, PlainBytesAreKeys) { check(std::begin(PlainKeys), std::end(PlainKeys)); }
TEST(KeyDecoder, LoneEscapeIsKnownByThePauseAfterIt) { check(std::begin(EscapeAlone), std::end(EscapeAlone)); }
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) { check(std::begin(Swallowed), std::end(Swallowed)); }

TEST(KeyDecoder, SequenceLeavesNoStateBehind) {
  EXPECT_EQ(decode("\x1b[Ax\x1b[99~y\x1bOBz"), (Keys{0, 0x48, 'x', 'y', 0, 0x50, 'z'}));
}

}  // namespace
