// Size rounding of the listing and the totals.
#include "catalogue/file_entry.h"

std::int64_t sizeInK(std::int64_t size, int unit) {
  const std::int64_t unitBytes = static_cast<std::int64_t>(unit) * 1024;
  std::int64_t k = (size / unitBytes) * unit;
  if (size % unitBytes != 0) k += unit;
  return k;
}
