// Tag states of the entries and the two running totals of tagged sizes.
//
// The totals change only by adding and subtracting as entries are tagged
// and untagged; they are never recomputed from the catalogue.
#include "catalogue/tag_state.h"

#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "console/console.h"

namespace {

void printTotals(const Catalogue& catalogue) {
  consolePrint("  Tagged files = %6lldK (%6lldK).", static_cast<long long>(catalogue.taggedK2),
               static_cast<long long>(catalogue.taggedK1));
}

}  // namespace

void tagEntry(Catalogue& catalogue, RecordStore& store, FileEntry& entry, int mode) {
  if (entry.isDirectory() && mode < TagShowTotals) return;
  const std::int64_t k2 = sizeInK(entry.size, 2);
  const std::int64_t k1 = sizeInK(entry.size, 1);
  const bool tagged = entry.tagState == 1;
  if (mode == TagTag && !tagged) {
    catalogue.taggedK2 += k2;
    catalogue.taggedK1 += k1;
  }
  if ((mode == TagUntag || mode == TagDone || mode == TagUntagQuietly) && tagged) {
    catalogue.taggedK2 -= k2;
    catalogue.taggedK1 -= k1;
  }
  if (mode == TagUntag || mode == TagTag || mode == TagShowTotals) printTotals(catalogue);
  switch (mode) {
    case TagUntag:
    case TagUntagQuietly:
      entry.tagState = 0;
      break;
    case TagTag:
      entry.tagState = 1;
      break;
    case TagDone:
      entry.tagState = tagged ? 2 : 0;
      break;
    default:
      break;
  }
  store.putRecord(entry);
}

