// The activity files behind a path a rider names: a file as it is, a file
// compressed with gzip, a zip (the bulk export of Strava, Garmin Connect and
// other sites: activities/*.fit.gz, *.gpx.gz, *.tcx.gz and plain ones, with
// an activities.csv index), or a folder (such an export unpacked), each
// activity file handed out in turn as its unpacked bytes, piece by piece.
//
//   the path is            told by                          activity files
//   a folder               the file system                  every file below it, at any
//                                                           depth, in byte order of their
//                                                           paths
//   a zip                  its first bytes PK\3\4 (PK\5\6:  every file member, in the
//                          empty), or an end-of-central-    order of the archive
//                          directory record at its end
//                          (a zip after a self-extractor)
//   any other file         -                                itself
//
// A file or member whose content begins with gzip's 1F 8B is unpacked as it
// is read (several gzip members one after the other too, as gzip writes
// them), whatever its name says; anything else comes as it is, and its
// reader tells what it is. Zips are read with libarchive, gzip with zlib.
//
// Passed over, as plainly not activities, are folders and, by their names
// (any letter case, a ".gz" at the end taken off first): the index and other
// tables and texts (.csv, .json, .txt, .md, .html, .htm, .pdf), pictures and
// films (.jpg, .jpeg, .png, .gif, .heic, .heif, .webp, .bmp, .tif, .tiff,
// .mp4, .mov, .m4v, .avi, .3gp, .mkv, .webm), and hidden files (a name that
// begins with ".", as the "._" copies in a zip made on a Mac do; below a
// folder, hidden folders too). Every other file is handed out, so that a
// file of an unknown kind is reported by its reader rather than left out
// unseen. A zip inside the zip or folder (by its name, .zip: Garmin's
// export holds its activities in such) is read in its place, each of its
// activity files handed out as "export.zip:inner.zip:123.fit", and so is a
// zip inside that one; deeper ones are handed out as files. A zip inside a
// zip is unpacked into a file without a name in $TMPDIR (or /tmp) while it
// is read; total() grows by its activity files once it is opened.
//
// Nothing is read without end: a file whose unpacked bytes pass the limit
// (kUnpackLimit, 1 GiB) is refused when it passes it, or before a byte of it
// is read when its zip entry gives a larger size; the zip's own compressed
// bytes of a gzipped member are held to the limit too. A damaged member or
// gzip stream is reported with its name, and the files after it are still
// read: libarchive finds each member by the zip's central directory. A
// damaged member header, or a zip cut short, ends the reading there.
//
// The index, activities.csv at the top of the zip or folder (or in the one
// folder a zip holds everything in), is read into a map from each activity
// file's path, as its "Filename" column gives it, to the line's gear, name,
// type, date and id. Its columns are found by their header's name, in any
// letter case, blanks around it left out; where an index has more than one,
// the first name here wins: "Filename", "File Name", "File"; "Activity Gear",
// "Gear"; "Activity Name", "Name", "Title"; "Activity Type", "Type", "Sport";
// "Activity Date", "Date", "Start Time"; "Activity ID", "ID" (Strava's bulk
// export has the first of each). A line without a file (an activity entered
// by hand) is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/status.h"

namespace cz::companion {

// No file is unpacked past this.
inline constexpr std::uint64_t kUnpackLimit = std::uint64_t{1} << 30;  // 1 GiB

// One line of an export's index: what the site knew of the activity. Each
// text is as the index has it (UTF-8 for Strava), empty when it has none.
struct ExportEntry {
  std::string id, date, name, type, gear;
};

// The index by the activity file's path inside the export
// ("activities/123.fit.gz"), with the prefix of the folder that holds
// activities.csv when that is not the top.
using ExportIndex = std::map<std::string, ExportEntry>;

// The activity files of one path, handed out one after the other.
//
//   ActivityFiles files(path);
//   if (!files.status().ok()) { ...the path cannot be read at all... }
//   while (files.next()) {
//     for (std::string_view piece; !(piece = files.read()).empty();) ...feed piece...
//     if (!files.file_status().ok()) { ...what was read of it is not to be used... }
//   }
//   if (!files.status().ok()) { ...the files after the last one could not be read... }
class ActivityFiles {
 public:
  // Opens `path` and counts its activity files (for a zip, from its
  // directory, without unpacking any), reading the index on the way.
  // `called` is the path as the messages name it (as the rider typed it);
  // the path itself when empty.
  explicit ActivityFiles(const std::string& path, std::uint64_t limit = kUnpackLimit,
                         const std::string& called = {});
  ~ActivityFiles();
  ActivityFiles(const ActivityFiles&) = delete;
  ActivityFiles& operator=(const ActivityFiles&) = delete;

  // Ok while all is well; else what stops the reading: the path cannot be
  // opened or read, or a zip is damaged beyond the file next() last gave.
  const Status& status() const;
  // Whether the path is a zip or a folder, whose files were not each named
  // by the rider.
  bool from_export() const;
  // How many activity files next() hands out when nothing is damaged, as
  // far as is known: a zip inside counts as one until it is opened.
  std::size_t total() const;
  // The export's index; empty without one.
  const ExportIndex& index() const;
  // What is wrong with the index ("activities.csv: not valid CSV: ... (line
  // 12)", "activities.csv: no Filename column"); ok when it is sound or
  // there is none. The activity files are handed out all the same.
  const Status& index_status() const;

  // Moves to the next activity file; false when there is none left or the
  // rest cannot be read (status() says which).
  bool next();

  // The current file, once next() has given true:
  // its name for messages: the path, "export.zip:activities/123.fit.gz" for a
  // member, "export/activities/123.fit.gz" in a folder (each with the path
  // as called); control characters shown by number (entry's shown()).
  const std::string& name() const;
  // Its path inside the export as the index names it
  // ("activities/123.fit.gz"); the path itself for a file named alone.
  const std::string& member() const;
  // Its line in the index, or null.
  const ExportEntry* entry() const;
  // The next piece of its unpacked bytes, valid until the next call; empty
  // at its end, or when it cannot be read on.
  std::string_view read();
  // Once read() has given empty: ok when the file was read to its end; else
  // what is wrong ("cannot be opened: Permission denied", "damaged: ZIP bad
  // CRC ...", "damaged: its gzip data cannot be unpacked: invalid block
  // type", "refused: it unpacks to more than 1 GiB"), and what read() gave
  // of it is not to be trusted.
  const Status& file_status() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cz::companion
