// The terminal key decoder on any bytes, with the reader's timeout at
// chosen places.
//
// Input: the first four bytes are a mask; after byte i of the rest the
// reader times out when bit (i mod 32) of the mask is set, and always at
// the end.
//
// Checked: at most three keys come from one byte, each 0..255; a 0 key is
// followed by a scan code of a special key, or ends the keys (a NUL typed);
// a byte that arrives while no sequence is pending is its own key (DEL as
// 08h) unless it is Esc; no letter ever comes out of a pending sequence;
// after a timeout nothing is pending.
#include <algorithm>
#include <array>

#include "fuzz_support.h"
#include "platform/host/key_decoder.h"

namespace {

bool isScanCode(int code) {
  namespace scan = dos::scan;
  if (code >= scan::F1 && code < scan::F1 + 10) return true;
  constexpr std::array<int, 10> keys = {scan::Home, scan::Up,   scan::PageUp,   scan::Left,   scan::Right,
                                        scan::End,  scan::Down, scan::PageDown, scan::Insert, scan::Delete};
  return std::find(keys.begin(), keys.end(), code) != keys.end();
}

bool isLetter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

void checkKeys(const dos::KeyDecoder::Keys& keys, bool wasPending) {
  FUZZ_CHECK(keys.count >= 0 && keys.count <= 3, "%d keys", keys.count);
  for (int i = 0; i < keys.count; ++i) {
    const int key = keys.key[static_cast<std::size_t>(i)];
    FUZZ_CHECK(key >= 0 && key <= 255, "key %d", key);
    if (key == 0 && i + 1 < keys.count) {
      const int code = keys.key[static_cast<std::size_t>(i + 1)];
      FUZZ_CHECK(isScanCode(code), "an extended key with the scan code %02X", code);
      ++i;
      continue;
    }
    FUZZ_CHECK(!wasPending || !isLetter(key), "the letter %c came out of a sequence", key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t mask = fuzz::get32(data);
  dos::KeyDecoder decoder;
  for (std::size_t i = 4; i < size; ++i) {
    const unsigned char byte = data[i];
    const bool wasPending = decoder.pending();
    const dos::KeyDecoder::Keys keys = decoder.feed(byte);
    checkKeys(keys, wasPending);
    if (!wasPending && byte != 0x1B) {
      const int expected = byte == 0x7F ? 0x08 : byte;
      FUZZ_CHECK(keys.count == 1 && keys.key[0] == expected, "the byte %02X gave %d keys, the first %02X", byte,
                 keys.count, keys.key[0]);
    }
    if ((mask >> ((i - 4) % 32)) & 1) {
      const bool before = decoder.pending();
      checkKeys(decoder.timeout(), before);
      FUZZ_CHECK(!decoder.pending(), "a sequence is pending after a timeout");
    }
  }
  const bool before = decoder.pending();
  checkKeys(decoder.timeout(), before);
  FUZZ_CHECK(!decoder.pending(), "a sequence is pending after a timeout");
  return 0;
}
