// CRC-16 of long blocks by carry-less multiplication where the processor has
// it (crc_fold.h), modulo P(x) = x^16 + x^15 + x^2 + 1.
#include "codecs/crc16.h"
#include "codecs/crc_fold.h"

namespace codecs {

#ifdef VORDEL_CRC_FOLD
namespace {

[[gnu::target("pclmul,sse2")]] std::uint16_t foldedCrc(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  unsigned char rest[16];
  crcfold::fold<0x18005, 16>(crc, bytes, count, rest);
  return crc16Update(crc16Update(0, rest, sizeof rest), bytes, count);
}

}  // namespace

std::uint16_t crc16Block(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  if (count >= crcfold::FoldFrom && crcfold::canFold()) return foldedCrc(crc, bytes, count);
  return crc16Update(crc, bytes, count);
}
#else
std::uint16_t crc16Block(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  return crc16Update(crc, bytes, count);
}
#endif

}  // namespace codecs
