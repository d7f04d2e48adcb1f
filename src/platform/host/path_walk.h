// Internal to the platform layer: the walk that turns the components of a
// DOS path into host names beneath a drive's root.
//
// The walk goes one component at a time from a directory known to hold no
// link (the drive's root in its canonical form, or a current directory the
// walk itself once found). A typed component is looked up in its
// directory's listing as DOS names are; the listing's entry type tells a
// plain entry from one that may be a link at no cost. An entry that may be
// a link is opened with O_PATH | O_NOFOLLOW (the one open of that
// component) and, when it is one, read with readlinkat; the walk goes on
// from its target, whose components are host names. A link is followed
// only while its target stays inside the drive's folder: a relative one
// may not climb above the root, an absolute one must name a place inside
// the folder. At most MaxLinks links are followed, so a loop ends.
//
//     std::optional<ResolvedPath> path = walkBeneath("/srv/c", {"sub"}, {"..", "FOO.TXT"});
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/paths.h"

namespace dos::host {

// As many links as the host itself follows in one path.
inline constexpr int MaxLinks = 40;

// root: the drive's canonical host folder; start: the host names below it
// where the walk begins; typed: the components as typed ("." and ".."
// included). Answers drive -1 (the caller sets it); empty as resolvePath.
std::optional<ResolvedPath> walkBeneath(const std::string& root, std::vector<std::string> start,
                                        const std::vector<std::string_view>& typed);

// The names of a host path, without empty ones ("/a//b" gives a, b).
std::vector<std::string> splitHostPath(std::string_view path);
// root plus components, joined with '/'.
std::string joinComponents(const std::string& root, const std::vector<std::string>& components);

}  // namespace dos::host
