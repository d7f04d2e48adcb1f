// The terminal key decoder: CSI (ESC [) and SS3 (ESC O) sequences of the
// xterm, vt220, rxvt and Linux console families.
#include "platform/host/key_decoder.h"

namespace dos {

namespace {

constexpr unsigned char Esc = 0x1B;
constexpr unsigned char Del = 0x7F;
constexpr unsigned char Backspace = 0x08;

KeyDecoder::Keys none() { return {}; }

KeyDecoder::Keys plain(int key) {
  KeyDecoder::Keys keys;
  keys.key[0] = key;
  keys.count = 1;
  return keys;
}

KeyDecoder::Keys extended(std::uint8_t code) {
  KeyDecoder::Keys keys;
  keys.key[0] = 0;
  keys.key[1] = code;
  keys.count = 2;
  return keys;
}

// A final byte shared by both forms: arrows, Home, End, and F1 to F4.
int letterCode(unsigned char final) {
  switch (final) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return scan::F1 + 1;
    case 'R': return scan::F1 + 2;
    case 'S': return scan::F1 + 3;
    default: return -1;
  }
}

// ESC [ n ~ : the vt220 editing keys and function keys.
int tildeCode(int number) {
  switch (number) {
    case 1: case 7: return scan::Home;
    case 2: return scan::Insert;
    case 3: return scan::Delete;
    case 4: case 8: return scan::End;
    case 5: return scan::PageUp;
    case 6: return scan::PageDown;
    case 11: case 12: case 13: case 14: case 15: return scan::F1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::F1 + 5 + (number - 17);
    default: return -1;
  }
}

bool isParameterByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool isFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

int KeyDecoder::firstParameter() const {
  int number = 0;
  bool any = false;
  for (std::size_t i = 0; i < parameterCount_; ++i) {
    const char ch = parameters_[i];
    if (ch < '0' || ch > '9') break;
    number = number * 10 + (ch - '0');
    any = true;
    if (number > 1000) return -1;
  }
  return any ? number : -1;
}

KeyDecoder::Keys KeyDecoder::finishCsi(unsigned char final) {
  state_ = State::Ground;
  const bool privateForm = parameterCount_ > 0 && (parameters_[0] < '0' || parameters_[0] > ';');
  if (privateForm) return none();
  int code = -1;
  if (final == '~') {
    code = tildeCode(firstParameter());
  } else {
    code = letterCode(final);
  }
  return code < 0 ? none() : extended(static_cast<std::uint8_t>(code));
}

KeyDecoder::Keys KeyDecoder::finishSs3(unsigned char final) {
  state_ = State::Ground;
  const int code = letterCode(final);
  if (code >= 0) return extended(static_cast<std::uint8_t>(code));
  // The numeric keypad in application mode sends its characters this way.
  if (final >= 'p' && final <= 'y') return plain('0' + (final - 'p'));
  switch (final) {
    case 'M': return plain('\r');
    case 'j': return plain('*');
    case 'k': return plain('+');
    case 'l': return plain(',');
    case 'm': return plain('-');
    case 'n': return plain('.');
    case 'o': return plain('/');
    case 'X': return plain('=');
    default: return none();
  }
}

KeyDecoder::Keys KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::Ground:
      if (byte == Esc) {
        state_ = State::Escape;
        return none();
      }
      return plain(byte == Del ? Backspace : byte);

    case State::Escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        parameterCount_ = 0;
        return none();
      }
      if (byte == Esc) return plain(Esc);   // the first Esc was alone; the second may start a sequence
      if (byte >= 0x20 && byte < 0x7F) {
        // Alt with a key: ESC and the key, swallowed as one sequence.
        state_ = State::Ground;
        return none();
      }
      {
        // A control key right after a lone Esc: both are keys.
        state_ = State::Ground;
        Keys keys = plain(Esc);
        const Keys next = feed(byte);
        for (int i = 0; i < next.count; ++i) keys.key[static_cast<std::size_t>(keys.count++)] = next.key[static_cast<std::size_t>(i)];
        return keys;
      }

    case State::Csi:
      if (parameterCount_ == 0 && byte == '[') {
        state_ = State::CsiBracket;
        return none();
      }
      if (isParameterByte(byte)) {
        if (parameterCount_ < MaxParameters) parameters_[parameterCount_] = static_cast<char>(byte);
        ++parameterCount_;
        return none();
      }
      if (isFinalByte(byte)) {
        if (parameterCount_ > MaxParameters) {
          state_ = State::Ground;   // too long to be a key: dropped whole
          return none();
        }
        return finishCsi(byte);
      }
      state_ = State::Ground;   // a byte no sequence holds ends it, unread
      return none();

    case State::CsiBracket:
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') return extended(static_cast<std::uint8_t>(scan::F1 + (byte - 'A')));
      return none();

    case State::Ss3:
      if (isParameterByte(byte)) {
        if (parameterCount_ < MaxParameters) parameters_[parameterCount_] = static_cast<char>(byte);
        ++parameterCount_;
        return none();
      }
      if (isFinalByte(byte)) return finishSs3(byte);
      state_ = State::Ground;
      return none();
  }
  return none();
}

KeyDecoder::Keys KeyDecoder::timeout() {
  const bool loneEsc = state_ == State::Escape;
  state_ = State::Ground;
  return loneEsc ? plain(Esc) : none();
}

}  // namespace dos
