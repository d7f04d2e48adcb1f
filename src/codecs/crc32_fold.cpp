// CRC-32 of long blocks by carry-less multiplication where the processor has
// it (crc_fold.h), modulo P(x) = x^32 + x^26 + x^23 + ... + 1 (0x04C11DB7,
// 0xEDB88320 reflected).
#include "codecs/crc32.h"
#include "codecs/crc_fold.h"

namespace codecs {

#ifdef VORDEL_CRC_FOLD
namespace {

[[gnu::target("pclmul,sse2")]] std::uint32_t foldedCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  unsigned char rest[16];
  crcfold::fold<0x104C11DB7, 32>(crc, bytes, count, rest);
  return crc32Update(crc32Update(0, rest, sizeof rest), bytes, count);
}

}  // namespace

std::uint32_t crc32Block(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  if (count >= crcfold::FoldFrom && crcfold::canFold()) return foldedCrc(crc, bytes, count);
  return crc32Update(crc, bytes, count);
}
#else
std::uint32_t crc32Block(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  return crc32Update(crc, bytes, count);
}
#endif

}  // namespace codecs
