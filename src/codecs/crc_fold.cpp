// The CRCs of long blocks by carry-less multiplication, where the processor
// has it: the block is folded sixteen bytes at a time into one 128-bit
// remainder of the same CRC, which the table then finishes. The CRC-16 of
// ARC members and the CRC-32 of ZIP members fold alike; only their
// polynomials differ.
//
// With the first bytes taken as XORed with the CRC so far, the CRC of the
// block is that of its polynomial M(x) (first bit highest) modulo P(x). For
// the first 16 bytes A and the rest B of L bytes, A x^(8L) is congruent to
// A x^128 mod P placed where the next 16 bytes of B stand: the two 64-bit
// halves of A, each times its power of x mod P, XORed into them, leave a
// block 16 bytes shorter with the same remainder. Bytes are stored lowest
// bit first, so every operand is bit reversed and the products come out one
// place lower, which the powers make up for by being one lower themselves.
#include "codecs/crc16.h"
#include "codecs/crc32.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORDEL_CRC_FOLD 1
#endif

namespace codecs {

namespace {

#ifdef VORDEL_CRC_FOLD

// Blocks shorter than this go by the table; longer ones are folded in four
// pieces side by side, 64 bytes on at a time, so that the multiplications
// do not wait on each other, and the four are folded into one at the end.
constexpr std::size_t FoldFrom = 128;

// x^n mod P, for P of degree Width given with its top bit (x^k at bit k).
template <std::uint64_t P, int Width>
constexpr std::uint64_t powerModP(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r >> Width & 1) r ^= P;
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
template <std::uint64_t P, int Width, int Places>
[[gnu::target("pclmul,sse2")]] inline __m128i powers() {
  constexpr std::uint64_t first = reversed64(powerModP<P, Width>(Places + 64 - 1));
  constexpr std::uint64_t second = reversed64(powerModP<P, Width>(Places - 1));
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

// Folds count (at least FoldFrom) bytes, the CRC so far XORed into the
// first of them, down to the 16 bytes of rest and fewer than 16 left over:
// the CRC is then that of rest from 0, continued over the bytes left, which
// bytes and count are moved on to.
template <std::uint64_t P, int Width>
[[gnu::target("pclmul,sse2")]] inline void fold(std::uint32_t crc, const unsigned char*& bytes, std::size_t& count,
                                                unsigned char (&rest)[16]) {
  constexpr int Lanes = 4;
  const __m128i byLanes = powers<P, Width, 128 * Lanes>();
  const __m128i byOne = powers<P, Width, 128>();
  __m128i lane[Lanes];
  for (int k = 0; k < Lanes; ++k) lane[k] = load(bytes + 16 * k);
  lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
  bytes += 16 * Lanes;
  count -= 16 * Lanes;
  for (; count >= 16 * Lanes; count -= 16 * Lanes, bytes += 16 * Lanes)
    for (int k = 0; k < Lanes; ++k) lane[k] = moveOn(lane[k], byLanes, load(bytes + 16 * k));
  __m128i folded = lane[0];
  for (int k = 1; k < Lanes; ++k) folded = moveOn(folded, byOne, lane[k]);
  for (; count >= 16; count -= 16, bytes += 16) folded = moveOn(folded, byOne, load(bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), folded);
}

bool canFold() {
  static const bool usable = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return usable;
}

#endif

// The CRC of a block from crc, by the fold where it can, else by table, the
// table update of the same CRC.
template <std::uint64_t P, int Width, typename Crc>
Crc blockCrc(Crc crc, const unsigned char* bytes, std::size_t count,
             Crc (*table)(Crc, const unsigned char*, std::size_t)) {
#ifdef VORDEL_CRC_FOLD
  if (count >= FoldFrom && canFold()) {
    unsigned char rest[16];
    fold<P, Width>(crc, bytes, count, rest);
    return table(table(0, rest, sizeof rest), bytes, count);
  }
#endif
  return table(crc, bytes, count);
}

}  // namespace

// P(x) = x^16 + x^15 + x^2 + 1.
std::uint16_t crc16Block(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  return blockCrc<0x18005, 16>(crc, bytes, count, crc16Update);
}

// P(x) = 0x104C11DB7, the polynomial 0xEDB88320 reflected.
std::uint32_t crc32Block(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  return blockCrc<0x104C11DB7, 32>(crc, bytes, count, crc32Update);
}

}  // namespace codecs
