// What companion/rides/sources.cpp tells of the files behind a path (the
// rules are in sources.h): which may be activities, which are zips, their
// names for messages; and the bytes of a file read whole, or into a file
// without a name. For sources.cpp alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "companion/rides/unpack.h"
#include "companion/rides/zip_members.h"
#include "runtime/owned.h"
#include "runtime/status.h"

namespace cz::companion {

// Whether the file at `path` (inside an export, folders split by "/") may
// be an activity.
bool maybe_activity(std::string_view path);

// Whether the file at `path` inside a zip or folder is a zip, as Garmin's
// export holds its activities, by its name.
bool zip_name(std::string_view path);

// How deep zips inside zips are read; a zip deeper down is a file.
inline constexpr std::size_t kInnerZips = 2;

// A zip begins with a member's local header, or (empty) with the end of its
// central directory; one after a self-extracting program ends with that
// record, its comment after it. `size` is the file's.
bool is_zip(int fd, off_t size);

// A status whose reason is fit for a message: its control characters shown
// by their numbers (shown(), entry/messages.h), so that a member's name
// cannot steer the terminal it is shown on.
Status shown(const Status& status);

// Reads the whole of what `bytes` holds, unpacked, into *out.
Status read_all(ByteStream& bytes, std::uint64_t limit, std::string* out);

// The bytes of `from` in *out, a file without a name in $TMPDIR (or /tmp).
Status spool(Unpacked& from, UniqueFd* out);

// The activity files among the members of `zip`, read to its end.
std::size_t count_activities(ZipMembers& zip);

}  // namespace cz::companion
