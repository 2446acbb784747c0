// The activity files behind a path: plain and gzipped files, zips with their
// gzipped members and index, folders, and what is damaged or too large, on
// files made here with zlib and libarchive's writer.
#include "companion/rides/sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/rides/unpack.h"
#include "tests/companion/rides/kit/export_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::companion {
namespace {

using testkit::gzip;
using testkit::TempDir;
using testkit::write_file;
using testkit::write_zip;

// `n` bytes that do not repeat soon, so that they neither compress to
// nothing nor look like anything but themselves.
std::string bytes_of(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : out) {
    // A linear congruential generator: unsigned arithmetic wraps, so a seed gives the same bytes
    // in each run. The shift takes higher bits, because the lowest ones of such a generator repeat
    // after a few steps. Lower-case letters cannot form a zip or gzip signature, and with 26 of
    // them deflate still leaves more than half the size.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return out;
}

// Where the data of the member `name` begins in the zip's bytes: after its
// local header (30 bytes, then the name and the extra field).
std::size_t member_data(const std::string& zip, const std::string& name) {
  // The search goes on one byte after a header of another name, and the name check also passes
  // over the same four bytes where they turn up inside packed data.
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
       at = zip.find("PK\x03\x04", at + 1)) {
    const auto u16 = [&](std::size_t i) {
      // Zip numbers are little-endian. The casts keep a byte of 0x80 or more from turning
      // negative.
      return static_cast<unsigned char>(zip[i]) | static_cast<unsigned char>(zip[i + 1]) << 8;
    };
    const std::size_t name_length = u16(at + 26), extra = u16(at + 28);
    // For "b.fit" without an extra field the data begin 30 + 5 = 35 bytes after the signature.
    if (zip.compare(at + 30, name_length, name) == 0) return at + 30 + name_length + extra;
  }
  ADD_FAILURE() << name << " is not in the zip";
  return 0;
}

// What the files of a path give: each file's name, member, bytes, error and
// gear, and the path's own error at the end.
struct Got {
  std::string name, member, bytes, error, gear;
};
std::vector<Got> read_every(ActivityFiles& files) {
  std::vector<Got> got;
  // Reads one file to its end before going to the next. file_status is asked after the last piece,
  // because damage or too large a size may show only while the bytes are read. Bytes given before
  // an error are kept, so tests can check how much came out.
  while (files.next()) {
    Got g{files.name(), files.member(), "", "", ""};
    // An empty piece ends a file whether it went well or not; the status tells which.
    for (std::string_view piece; !(piece = files.read()).empty();) g.bytes += piece;
    g.error = files.file_status().reason();
    // entry() is null for a file that the index does not name, and the gear then stays empty.
    if (files.entry()) g.gear = files.entry()->gear;
    got.push_back(std::move(g));
  }
  return got;
}

TEST(ActivitySources, AFileIsItselfAndGzipIsUnpackedWhateverItsName) {
  TempDir dir;
  const std::string ride = bytes_of(200000, 1), other = bytes_of(70000, 2);
  // Gzip is known by its first two bytes, 1F 8B, so 1F followed by something else leaves the file
  // as it is. Zeros after a gzip member are padding and add nothing to the content. An empty file
  // still counts as one file and is no error.
  const struct {
    const char* what;
    std::string file;
    std::string content;
  } kCases[] = {
      {"plain", ride, ride},
      {"gzip", gzip(ride), ride},
      {"two gzip members, as cat a.gz b.gz makes", gzip(ride) + gzip(other), ride + other},
      {"a gzip member and the zeros of a padded copy", gzip(other) + std::string(512, '\0'), other},
      {"one byte", "x", "x"},
      {"gzip's first byte alone", "\x1F not gzip", "\x1F not gzip"},
      {"nothing", "", ""},
  };
  for (const auto& c : kCases) {
    const std::string path = dir.file("ride.fit");  // the name says nothing of gzip
    write_file(path, c.file);
    ActivityFiles files(path);
    EXPECT_EQ(files.status().reason(), "") << c.what;
    EXPECT_EQ(files.total(), 1u) << c.what;
    const std::vector<Got> got = read_every(files);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].name, path) << c.what;
    EXPECT_EQ(got[0].error, "") << c.what;
    // EXPECT_TRUE on a comparison keeps hundreds of thousands of bytes out of a failure message.
    EXPECT_TRUE(got[0].bytes == c.content) << c.what;
  }
}

TEST(ActivitySources, DamagedGzipIsReported) {
  TempDir dir;
  const std::string ride = bytes_of(100000, 3);
  std::string flipped = gzip(ride);
  // Bytes 20 to 39 lie behind the 10-byte header that zlib writes, so the file is still taken for
  // gzip and fails in its compressed data.
  for (std::size_t i = 20; i < 40; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  std::string bad_sum = gzip(ride);
  // The trailer is four bytes of CRC-32 and four of length, so size - 6 is the third byte of the
  // CRC. The data unpack to their end before this is noticed.
  bad_sum[bad_sum.size() - 6] ^= 1;  // the CRC-32 in the trailer
  const struct {
    const char* what;
    std::string file;
    std::string error;
  } kCases[] = {
      {"changed data", flipped, "damaged: its gzip data cannot be unpacked: "},
      {"a wrong check sum", bad_sum,
       "damaged: its gzip data cannot be unpacked: incorrect data check"},
      {"cut short", gzip(ride).substr(0, 5000),
       "truncated: its gzip data ends before its stream does"},
      {"something else after it", gzip(ride) + "PK this is not gzip",
       "damaged: what follows its gzip data is not gzip"},
  };
  for (const auto& c : kCases) {
    const std::string path = dir.file("ride.gpx.gz");
    write_file(path, c.file);
    ActivityFiles files(path);
    const std::vector<Got> got = read_every(files);
    ASSERT_EQ(got.size(), 1u) << c.what;
    // Compared by prefix, since for changed data the rest of the message is zlib's own and depends
    // on where it gives up.
    EXPECT_TRUE(got[0].error.starts_with(c.error)) << c.what << ": " << got[0].error;
  }
}

// Strava's index, its columns in its order (fewer of them), one name with
// a comma, one activity entered by hand without a file.
constexpr const char* kStravaIndex =
    "Activity ID,Activity Date,Activity Name,Activity Type,Activity Description,Elapsed Time,"
    "Distance,Activity Gear,Filename\r\n"
    "101,\"May 3, 2024, 7:00:00 AM\",\"Morning Ride, windy\",Ride,,3600,30.1,Canyon "
    "Endurace,activities/101.fit.gz\r\n"
    "102,\"May 4, 2024, 7:00:00 AM\",Commute,Ride,,1800,9.0,,activities/102.gpx\r\n"
    "103,\"May 5, 2024, 7:00:00 AM\",Hill repeats,Ride,,2700,20.0,Brompton,"
    "activities/103.tcx.gz\r\n"
    "104,\"May 6, 2024, 7:00:00 AM\",Rollers,Ride,,1200,10.0,Brompton,\r\n";

TEST(ActivitySources, AZipGivesItsActivitiesUnpackedWithTheIndexsGear) {
  TempDir dir;
  const std::string fit = bytes_of(150000, 4), gpx = bytes_of(90000, 5), tcx = bytes_of(3000, 6);
  const std::string path = dir.file("export.zip");
  // Of these eight entries three are activities. The index, the folder entry, the photo, the JSON
  // file and the macOS copy under __MACOSX have to be left out of total() as well as of the
  // reading.
  write_zip(path, {{"activities.csv", kStravaIndex},
                   {"activities/", "", true},
                   {"activities/101.fit.gz", gzip(fit)},
                   {"activities/102.gpx", gpx},
                   {"activities/103.tcx.gz", gzip(tcx)},
                   {"media/photo.JPG", bytes_of(5000, 7)},
                   {"profile.json", "{}"},
                   {"__MACOSX/activities/._101.fit.gz", "mac"}});
  ActivityFiles files(path);
  ASSERT_EQ(files.status().reason(), "");
  EXPECT_EQ(files.index_status().reason(), "");
  EXPECT_EQ(files.total(), 3u);
  // The index is there before the first next(). Its four rows give three entries, as the one
  // entered by hand has no file name to be found by.
  ASSERT_EQ(files.index().size(), 3u);
  const ExportEntry& first = files.index().at("activities/101.fit.gz");
  EXPECT_EQ(first.name, "Morning Ride, windy");
  EXPECT_EQ(first.date, "May 3, 2024, 7:00:00 AM");
  EXPECT_EQ(first.type, "Ride");
  EXPECT_EQ(first.id, "101");
  const std::vector<Got> got = read_every(files);
  EXPECT_EQ(files.status().reason(), "");
  ASSERT_EQ(got.size(), 3u);
  const struct {
    const char* member;
    const std::string& bytes;
    const char* gear;
  } kWant[] = {{"activities/101.fit.gz", fit, "Canyon Endurace"},
               {"activities/102.gpx", gpx, ""},
               {"activities/103.tcx.gz", tcx, "Brompton"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].member, kWant[i].member);
    // The name keeps its .gz ending although the bytes come out unpacked.
    EXPECT_EQ(got[i].name, path + ":" + kWant[i].member);
    EXPECT_EQ(got[i].error, "") << i;
    EXPECT_TRUE(got[i].bytes == kWant[i].bytes) << i;
    EXPECT_EQ(got[i].gear, kWant[i].gear) << i;
  }
}

TEST(ActivitySources, TheIndexsColumnsAreFoundByTheirNames) {
  TempDir dir;
  const struct {
    const char* what;
    std::string csv;
    std::string gear;  // of activities/1.gpx
    std::string error;
  } kCases[] = {
      {"short names, any case", "GEAR,file,Name\nTrek 520,activities/1.gpx,Tour\n", "Trek 520", ""},
      {"Activity Gear before Gear", "Gear,Activity Gear,Filename\nold,new,activities/1.gpx\n",
       "new", ""},
      {"blanks around a name", " Filename , Activity Gear\nactivities/1.gpx,Fixie\n", "Fixie", ""},
      {"no file column", "Activity ID,Activity Gear\n1,Fixie\n", "",
       "activities.csv: no Filename column"},
      {"a quote never closed", "Filename,Gear\nactivities/1.gpx,Fixie\nactivities/2.gpx,\"Bro\n",
       "Fixie", "activities.csv: not valid CSV: a quoted field is not closed (line 3)"},
  };
  for (const auto& c : kCases) {
    const std::string path = dir.file("export.zip");
    write_zip(path, {{"activities.csv", c.csv}, {"activities/1.gpx", "<gpx/>"}});
    ActivityFiles files(path);
    // A faulty index is reported here, apart from the files: the activity is still found and read
    // below, at worst without gear.
    EXPECT_EQ(files.index_status().reason(), c.error) << c.what;
    const std::vector<Got> got = read_every(files);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].gear, c.gear) << c.what;
    EXPECT_EQ(got[0].bytes, "<gpx/>") << c.what;
  }
}

TEST(ActivitySources, AZipThatHoldsEverythingInOneFolderHasItsIndexThere) {
  TempDir dir;
  const std::string path = dir.file("export.zip");
  // The index says activities/1.gpx and the member is export_5/activities/1.gpx, so the lookup has
  // to be relative to the folder that holds the index. The member's own name keeps that folder.
  write_zip(path, {{"export_5/activities.csv", "Filename,Gear\nactivities/1.gpx,Tandem\n"},
                   {"export_5/activities/1.gpx", "<gpx/>"}});
  ActivityFiles files(path);
  const std::vector<Got> got = read_every(files);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].member, "export_5/activities/1.gpx");
  EXPECT_EQ(got[0].gear, "Tandem");
}

// `zip` with 40 bytes from `at` on changed.
std::string changed(std::string zip, std::size_t at) {
  // XOR with a value other than zero is certain to change each byte, which writing a fixed value
  // over it would not be.
  for (std::size_t i = at; i < at + 40 && i < zip.size(); ++i)
    zip[i] = static_cast<char>(zip[i] ^ 0x33);
  return zip;
}

TEST(ActivitySources, ADamagedMemberIsReportedAndTheRestReadWhereLibarchiveCan) {
  TempDir dir;
  const std::string a = bytes_of(30000, 8), b = bytes_of(80000, 9), c = bytes_of(20000, 10);
  const std::string stored_path = dir.file("stored.zip"), deflated_path = dir.file("deflated.zip");
  // The same members are written both ways because damage shows differently. Stored data pass
  // through as they are and are caught by the check sum at the member's end, while deflated data
  // may already fail to inflate. The last member is gzipped, so its unpacking is tested after a
  // damaged neighbour.
  write_zip(stored_path, {{"a.gpx", a}, {"b.fit", b}, {"c.tcx", gzip(c)}}, true);
  write_zip(deflated_path, {{"a.gpx", a}, {"b.fit", b}, {"c.tcx", gzip(c)}});
  const std::string stored = testkit::file_bytes(stored_path);
  const std::string deflated = testkit::file_bytes(deflated_path);
  // rfind searches backwards from b's data and so finds the local header directly before them.
  const std::size_t b_header = deflated.rfind("PK\x03\x04", member_data(deflated, "b.fit"));
  // The length of errors is the number of files that must come out. With b's header changed the
  // reading ends after a. Cut 2000 bytes into b's data, the zip still gives b with an error, but c
  // is gone.
  const struct {
    const char* what;
    std::string zip;
    std::vector<std::string> errors;  // "damaged: ..." as a prefix
    std::string error;                // of the zip as a whole, a prefix
  } kCases[] = {
      {"stored data changed: its check sum",
       changed(stored, member_data(stored, "b.fit") + 100),
       {"", "damaged: ZIP bad CRC", ""},
       ""},
      {"deflated data changed",
       changed(deflated, member_data(deflated, "b.fit") + 100),
       {"", "damaged: ", ""},
       ""},
      {"a member's local header changed",
       changed(deflated, b_header),
       {""},
       "damaged: the zip cannot be read past a.gpx: "},
      {"cut short",
       deflated.substr(0, member_data(deflated, "b.fit") + 2000),
       {"", "damaged: "},
       "damaged: the zip cannot be read past b.fit: "},
  };
  for (const auto& k : kCases) {
    const std::string path = dir.file("damaged.zip");
    write_file(path, k.zip);
    ActivityFiles files(path);
    const std::vector<Got> got = read_every(files);
    // Damage is met on the way through the zip, so its status is asked after the reading.
    EXPECT_TRUE(files.status().reason().starts_with(k.error))
        << k.what << ": " << files.status().reason();
    ASSERT_EQ(got.size(), k.errors.size()) << k.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(got[i].error.starts_with(k.errors[i]))
          << k.what << " " << i << ": " << got[i].error;
      // An empty prefix fits any text, so an undamaged file needs the exact checks. b is always
      // the damaged one, which leaves a at 0 and c at 2.
      if (k.errors[i].empty()) {
        EXPECT_EQ(got[i].error, "") << k.what << " " << i;
        EXPECT_TRUE(got[i].bytes == (i == 0 ? a : c)) << k.what << " " << i;
      }
    }
    EXPECT_EQ(got[0].name, path + ":a.gpx");
  }
}

TEST(ActivitySources, NothingIsUnpackedPastTheLimit) {
  TempDir dir;
  // More than one piece of 64 KiB: a file refused only once it passes the
  // limit has given some of its bytes before.
  constexpr std::uint64_t kLimit = 100000;
  // One byte over the limit has to be refused, and exactly the limit has to pass.
  const std::string big = bytes_of(kLimit + 1, 11), small = bytes_of(kLimit, 12);
  const std::string zip = dir.file("export.zip");
  write_zip(zip, {{"big.gpx", big}, {"big.fit.gz", gzip(big)}, {"small.gpx.gz", gzip(small)}});
  const struct {
    const char* what;
    std::string file;  // written to a file; empty for the zip
    std::vector<std::string> errors;
  } kCases[] = {
      {"a file", big, {"refused: it unpacks to more than 100000 bytes"}},
      {"gzip", gzip(big), {"refused: it unpacks to more than 100000 bytes"}},
      {"the limit itself", gzip(small), {""}},
      {"zip members",
       "",
       {"refused: it unpacks to more than 100000 bytes",
        "refused: it unpacks to more than 100000 bytes", ""}},
  };
  for (const auto& c : kCases) {
    std::string path = zip;
    if (!c.file.empty()) {
      path = dir.file("ride");
      write_file(path, c.file);
    }
    ActivityFiles files(path, kLimit);
    const std::vector<Got> got = read_every(files);
    ASSERT_EQ(got.size(), c.errors.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].error, c.errors[i]) << c.what << " " << i;
      // Some bytes may come out before the refusal, but not more than one 64 KiB piece beyond the
      // limit.
      EXPECT_LE(got[i].bytes.size(), kLimit + 64 * 1024) << c.what << " " << i;
    }
    // The zip's entry gives the size: not a byte of it is read.
    if (path == zip) {
      // This holds for big.gpx at the front. The entry of big.fit.gz gives its gzipped size, which
      // is below the limit, so it proves too large only while it is unpacked.
      EXPECT_EQ(got[0].bytes, "");
    }
  }
  // A round limit is written with its unit, where 100000 above was given in bytes.
  EXPECT_EQ(refused_text(kUnpackLimit), "refused: it unpacks to more than 1 GiB");
}

TEST(ActivitySources, AFolderGivesItsFilesInOrderWithoutWhatIsPlainlyNoActivity) {
  TempDir dir;
  const std::string top = dir.file("export");
  namespace fs = std::filesystem;
  fs::create_directories(top + "/activities/2023");
  fs::create_directories(top + "/media");
  fs::create_directories(top + "/.git");
  write_file(top + "/activities.csv", "Filename,Gear\nactivities/9.gpx,Gravel\n");
  write_file(top + "/activities/9.gpx", "nine");
  write_file(top + "/activities/10.fit.gz", gzip("ten"));
  write_file(top + "/activities/2023/1.tcx", "one");
  write_file(top + "/activities/notes.TXT", "notes");
  write_file(top + "/activities/unknown.bin", "?");
  write_file(top + "/media/1.jpeg", "jpeg");
  write_file(top + "/.git/HEAD", "ref");
  write_file(top + "/.DS_Store", "mac");
  ActivityFiles files(top);
  ASSERT_EQ(files.status().reason(), "");
  // Nine files are written and four remain. The index, the text file, the picture and the two
  // hidden ones drop out, and .TXT shows that the case of an ending does not matter. An unknown
  // ending such as .bin is no reason to leave a file out.
  EXPECT_EQ(files.total(), 4u);
  const std::vector<Got> got = read_every(files);
  // The order is that of the names as text, not as numbers: 10 comes before 2023, and 2023 before
  // 9.
  const struct {
    const char* member;
    const char* bytes;
    const char* gear;
  } kWant[] = {{"activities/10.fit.gz", "ten", ""},
               {"activities/2023/1.tcx", "one", ""},
               {"activities/9.gpx", "nine", "Gravel"},
               {"activities/unknown.bin", "?", ""}};
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].member, kWant[i].member);
    // A file in a folder is named by its path with a slash, where a zip member follows a colon.
    EXPECT_EQ(got[i].name, top + "/" + kWant[i].member);
    EXPECT_EQ(got[i].bytes, kWant[i].bytes);
    EXPECT_EQ(got[i].gear, kWant[i].gear);
    EXPECT_EQ(got[i].error, "");
  }
}

// Garmin's export holds the activity files in zips inside its zip.
TEST(ActivitySources, AZipInsideTheZipOrFolderIsReadToo) {
  TempDir dir;
  const std::string a = bytes_of(20000, 13), b = bytes_of(30000, 14);
  const std::string part = dir.file("part.zip");
  write_zip(part, {{"123_a.fit", a}, {"notes.txt", "x"}, {"123_b.fit.gz", gzip(b)}});
  const std::string inner = "DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip";
  const std::string zip = dir.file("export.zip");
  write_zip(zip, {{"DI_CONNECT/summary.json", "{}"}, {inner, testkit::file_bytes(part)}});
  std::filesystem::create_directories(dir.file("export/DI_CONNECT/DI-Connect-Uploaded-Files"));
  std::filesystem::copy_file(part, dir.file("export/" + inner));
  // The same inner zip is reached once through a zip and once through a folder, and has to give
  // the same two files.
  for (const std::string& path : {zip, dir.file("export")}) {
    ActivityFiles files(path);
    EXPECT_EQ(files.total(), 1u) << path;  // the zip inside, not yet opened
    const std::vector<Got> got = read_every(files);
    EXPECT_EQ(files.status().reason(), "") << path;
    // Once opened, the inner zip is replaced in the count by its activities, 1 - 1 + 2 = 2, with
    // notes.txt left out. A total shown as progress can therefore change during the reading.
    EXPECT_EQ(files.total(), 2u) << path;
    ASSERT_EQ(got.size(), 2u) << path;
    // Only the step to the inner zip differs between the two; from there on a colon is used in
    // both. member() gives the name within the innermost zip.
    const std::string outer = path == zip ? zip + ":" + inner : path + "/" + inner;
    EXPECT_EQ(got[0].name, outer + ":123_a.fit");
    EXPECT_EQ(got[0].member, "123_a.fit");
    EXPECT_TRUE(got[0].bytes == a);
    EXPECT_EQ(got[1].name, outer + ":123_b.fit.gz");
    EXPECT_TRUE(got[1].bytes == b);
    EXPECT_EQ(got[1].error, "");
  }

  // A zip inside that is no zip is a file that cannot be read; one more than
  // two deep is handed out as a file.
  write_zip(dir.file("level1.zip"), {{"2.zip", testkit::file_bytes(zip)}});
  // level1.zip holds the export from above as 2.zip, so three zips lie inside one another below
  // deep.zip.
  write_zip(dir.file("deep.zip"),
            {{"1.zip", testkit::file_bytes(dir.file("level1.zip"))}, {"bad.zip", "PK nothing"}});
  ActivityFiles files(dir.file("deep.zip"));
  const std::vector<Got> got = read_every(files);
  ASSERT_EQ(got.size(), 2u);
  // 1.zip and 2.zip are opened, and the zip inside them would be the third level. It comes out
  // unopened, its bytes equal to part.zip.
  EXPECT_EQ(got[0].name, dir.file("deep.zip") + ":1.zip:2.zip:" + inner);

  EXPECT_EQ(got[0].error, "");
  EXPECT_TRUE(got[0].bytes == testkit::file_bytes(part));
  EXPECT_EQ(got[1].name, dir.file("deep.zip") + ":bad.zip");
  // An inner zip that cannot be opened keeps its place in the list as a file with an error.
  EXPECT_TRUE(got[1].error.starts_with("cannot be read as a zip: ")) << got[1].error;
}

TEST(ActivitySources, APathThatCannotBeReadAndTheNamesOfMembers) {
  TempDir dir;
  // The failure is kept in status() and next() is false at once, so a loop over the files does
  // nothing. A caller that does not ask for the status would take this for an empty export.
  ActivityFiles missing(dir.file("nowhere.zip"));
  EXPECT_EQ(missing.status().reason(), "cannot be opened: No such file or directory");
  EXPECT_EQ(missing.total(), 0u);
  EXPECT_FALSE(missing.next());

  // The tests run in the "C" locale, where libarchive would give no name.
  const std::string path = dir.file("export.zip");
  // ESC ]0; up to BEL is the sequence that sets a terminal's title, so such a name printed as it
  // is would act on the terminal. Control characters are therefore written as U+ and four hex
  // digits, while the umlaut and the dash of the second name stay as they are.
  write_zip(path, {{"activities/\x1b]0;owned\x07.gpx", "<gpx/>"},
                   {"activities/K\xC3\xB6ln \xE2\x80\x93 Bonn.gpx", "<gpx/>"}});
  ActivityFiles files(path);
  const std::vector<Got> got = read_every(files);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, path + ":activities/U+001B]0;ownedU+0007.gpx");
  EXPECT_EQ(got[1].name, path + ":activities/K\xC3\xB6ln \xE2\x80\x93 Bonn.gpx");
}

}  // namespace
}  // namespace cz::companion
