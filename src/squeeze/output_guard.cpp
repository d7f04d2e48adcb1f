// The output rules shared by the squeezing and unsqueezing copies.
#include "squeeze/output_guard.h"

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/file_entry.h"
#include "catalogue/paths.h"
#include "catalogue/tag_state.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

char destinationDriveLetter(const Catalogue& catalogue, std::string_view destination) {
  if (destination.size() >= 2 && destination[1] == ':') return destination[0];
  return catalogue.loggedLetter();
}

Report noSpaceOn(const Catalogue& catalogue, std::string_view destination, bool concurrentDos) {
  char letter = destinationDriveLetter(catalogue, destination);
  std::int64_t freeK = driveFreeK(upper(letter) - 'A', concurrentDos);
  return {Message::InsufficientSpace, letter, static_cast<long long>(freeK)};
}

void reportNotCopied(std::string_view path) { warn(Message::NotCopied, path); }

bool refusedAsOwnInput(std::string_view output, dos::Handle input) {
  if (!dos::isOpenFile(input, output)) return false;
  reportNotCopied(output);
  return true;
}

Stop makeRoomFor(const Catalogue& catalogue, std::string_view output, std::string_view destination, std::int64_t size,
                 bool concurrentDos) {
  const std::int64_t free = driveFreeK(upper(destinationDriveLetter(catalogue, destination)) - 'A', concurrentDos) * 1024;
  if (free >= size) return {};
  const std::optional<dos::DirEntry> old = existingEntry(output);
  if (!old || free + static_cast<std::int64_t>(old->size) < size) return noSpaceOn(catalogue, destination, concurrentDos);
  if ((old->attributes & dos::AttrReadOnly) != 0) dos::setAttributes(output, 0);
  if (!dos::deleteFile(output)) return Report{Message::CantErase, output};
  return {};
}

Stop passOnUnchanged(CopyContext context, FileEntry& entry, std::string_view destination, std::string_view name,
                     bool loggedFlag) {
  if (loggedFlag) {
    tagEntry(context.catalogue, context.store, entry, TagUntagQuietly);
    return {};
  }
  // The destination as typed may still reach the logged directory under
  // another spelling (another drive letter over the same folder): the copy
  // engine checks that only when the flag is set, so check it here.
  std::string path(destination);
  joinPath(path, name);
  if (dos::sameFile(path, name)) {
    reportNotCopied(path);
    return {};
  }
  return copyEntry(context, entry, path, false).stop;
}
