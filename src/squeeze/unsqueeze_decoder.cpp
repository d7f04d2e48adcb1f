// The unsqueezing copy's helpers: the decoded stream into the output file
// through the output region, and the stored name's last component.
#include "squeeze/unsqueeze_decoder.h"

#include "catalogue/stored_names.h"
#include "fileops/transfer_buffer.h"

// The whole stream into the file, a piece the size of the output region at
// a time: the same bytes and stopping point as nextUnsqueezedByte called
// until it ends, without a call per byte.
int decodeToFile(TransferBuffer& transfer, codecs::SqDecoder& decoder, dos::Handle out, std::uint16_t checksum) {
  std::uint32_t sum = 0;
  const bool written = drainToFile(transfer, decoder, out, [&sum](const unsigned char* block, std::size_t count) {
    // A piece holds less than 64 K bytes of at most 255 each: no overflow.
    std::uint32_t blockSum = 0;
    for (std::size_t i = 0; i < count; ++i) blockSum += block[i];
    sum += blockSum;
  });
  if (!written) return 2;
  return static_cast<std::uint16_t>(sum) == checksum ? 0 : 1;
}

std::string_view storedNameTail(const char* storedName) {
  if (storedName == nullptr) return {};
  std::string_view name(storedName);
  std::size_t cut = name.find_last_of("\\/:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return name;
}

std::string storedFileName(const char* storedName) { return hostFileName(storedNameTail(storedName)); }

std::string hostFileName(std::string_view stored) {
  // Cleaned first: a byte with bit 7 set stands for its low bits in a host
  // name, so "\xAE" is a dot and "\xC3ON" the console.
  std::string name = cleanedFileName(stored);
  if (name == "." || name == "..") return {};
  // A stored name that is a device (CON, NUL or PRN, with any extension)
  // would send the data to the console, nowhere or the printer instead of
  // into a file: such a header is as unusable as an empty name.
  std::string_view stem = std::string_view(name).substr(0, name.find('.'));
  for (std::string_view device : {"CON", "NUL", "PRN"}) {
    bool same = stem.size() == device.size();
    for (std::size_t i = 0; same && i < stem.size(); ++i)
      same = (stem[i] & ~0x20) == device[i];
    if (same) return {};
  }
  return name;
}
