// Turns the bytes a terminal sends into DOS keys. Plain bytes are keys as
// they stand (DEL, which most terminals send for Backspace, becomes 08h).
// The escape sequences of the special keys become the DOS extended pair,
// 0 and the scan code; a sequence this decoder does not know is swallowed
// whole, so no part of one ever arrives as letters. A lone Esc can only be
// told from the start of a sequence by time: the reader calls timeout()
// when no byte followed within a short wait.
//
//     KeyDecoder decoder;
//     KeyDecoder::Keys keys = decoder.feed(byte);
//     while (decoder.pending()) keys = byteArrived ? decoder.feed(next) : decoder.timeout();
#pragma once

#include <array>
#include <cstdint>

namespace dos {

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t F1 = 0x3B;   // F1..F10 are 3Bh..44h
inline constexpr std::uint8_t Home = 0x47;
inline constexpr std::uint8_t Up = 0x48;
inline constexpr std::uint8_t PageUp = 0x49;
inline constexpr std::uint8_t Left = 0x4B;
inline constexpr std::uint8_t Right = 0x4D;
inline constexpr std::uint8_t End = 0x4F;
inline constexpr std::uint8_t Down = 0x50;
inline constexpr std::uint8_t PageDown = 0x51;
inline constexpr std::uint8_t Insert = 0x52;
inline constexpr std::uint8_t Delete = 0x53;
}  // namespace scan

class KeyDecoder {
 public:
  // The keys one byte completes: none, one, or two (an extended pair, or
  // a lone Esc followed by the key that ended it).
  struct Keys {
    std::array<int, 3> key{};
    int count = 0;
  };

  Keys feed(unsigned char byte);
  // No further byte came: a lone Esc is the key 1Bh; a sequence that
  // stopped half way is dropped.
  Keys timeout();
  // True while the bytes so far may still be part of a sequence.
  bool pending() const { return state_ != State::Ground; }

 private:
  enum class State {
    Ground,      // waiting for a key
    Escape,      // after ESC
    Csi,         // after ESC [ : parameters, then a final byte
    CsiBracket,  // after ESC [ [ : one final byte (Linux console F1..F5)
    Ss3,         // after ESC O : parameters, then a final byte
  };
  static constexpr std::size_t MaxParameters = 16;

  Keys finishCsi(unsigned char final);
  Keys finishSs3(unsigned char final);
  int firstParameter() const;

  State state_ = State::Ground;
  std::array<char, MaxParameters> parameters_{};
  std::size_t parameterCount_ = 0;
};

}  // namespace dos
