// CRC-16 of long blocks by carry-less multiplication, where the processor
// has it: the block is folded sixteen bytes at a time into one 128-bit
// remainder of the same CRC, which the table then finishes.
//
// With the first two bytes taken as XORed with the CRC so far, the CRC of
// the block is that of its polynomial M(x) (first bit highest) modulo
// P(x) = x^16 + x^15 + x^2 + 1. For the first 16 bytes A and the rest B
// of L bytes, A x^(8L) is congruent to A x^128 mod P placed where the next
// 16 bytes of B stand: the two 64-bit halves of A, each times its power of
// x mod P, XORed into them, leave a block 16 bytes shorter with the same
// remainder. Bytes are stored lowest bit first, so every operand is bit
// reversed and the products come out one place lower, which the powers
// make up for by being one lower themselves.
#include "codecs/crc16.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORDEL_CRC16_FOLD 1
#endif

namespace codecs {

#ifdef VORDEL_CRC16_FOLD
namespace {

// x^n mod P, as a polynomial of degree below 16 (x^k at bit k).
constexpr std::uint64_t powerModP(int n) {
  std::uint32_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  return r;
}

// A polynomial of degree below 64 in the reflected order of the data.
constexpr std::uint64_t reversed64(std::uint64_t value) {
  std::uint64_t out = 0;
  for (int bit = 0; bit < 64; ++bit)
    if (value >> bit & 1) out |= std::uint64_t{1} << (63 - bit);
  return out;
}

// The powers that move a 16-byte piece on by places bits: its first half
// stands 64 places further from the end than its second; minus one each.
constexpr std::uint64_t firstHalfPower(int places) { return reversed64(powerModP(places + 64 - 1)); }
constexpr std::uint64_t secondHalfPower(int places) { return reversed64(powerModP(places - 1)); }

// Blocks shorter than this go by the table; longer ones are folded in four
// pieces side by side, 64 bytes on at a time, so that the multiplications
// do not wait on each other, and the four are folded into one at the end.
constexpr std::size_t FoldFrom = 128;
constexpr int Lanes = 4;

template <int Places>
[[gnu::target("pclmul,sse2")]] inline __m128i powers() {
  constexpr std::uint64_t first = firstHalfPower(Places);
  constexpr std::uint64_t second = secondHalfPower(Places);
  return _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
}

[[gnu::target("pclmul,sse2")]] inline __m128i moveOn(__m128i piece, __m128i power, __m128i next) {
  const __m128i first = _mm_clmulepi64_si128(piece, power, 0x00);
  const __m128i second = _mm_clmulepi64_si128(piece, power, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

[[gnu::target("pclmul,sse2")]] inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

[[gnu::target("pclmul,sse2")]] std::uint16_t foldedCrc(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  const __m128i byLanes = powers<128 * Lanes>();
  const __m128i byOne = powers<128>();
  __m128i lane[Lanes];
  for (int k = 0; k < Lanes; ++k) lane[k] = load(bytes + 16 * k);
  lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(crc));
  bytes += 16 * Lanes;
  count -= 16 * Lanes;
  for (; count >= 16 * Lanes; count -= 16 * Lanes, bytes += 16 * Lanes)
    for (int k = 0; k < Lanes; ++k) lane[k] = moveOn(lane[k], byLanes, load(bytes + 16 * k));
  __m128i folded = lane[0];
  for (int k = 1; k < Lanes; ++k) folded = moveOn(folded, byOne, lane[k]);
  for (; count >= 16; count -= 16, bytes += 16) folded = moveOn(folded, byOne, load(bytes));
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), folded);
  return crc16Update(crc16Update(0, rest, sizeof rest), bytes, count);
}

bool canFold() {
  static const bool usable = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return usable;
}

}  // namespace

std::uint16_t crc16Block(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  if (count >= FoldFrom && canFold()) return foldedCrc(crc, bytes, count);
  return crc16Update(crc, bytes, count);
}
#else
std::uint16_t crc16Block(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  return crc16Update(crc, bytes, count);
}
#endif

}  // namespace codecs
