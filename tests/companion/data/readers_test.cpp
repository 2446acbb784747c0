// The commands that only read, export, summary and check without --repair:
// whatever state the key files are in, they read the files as they are,
// say nothing of rebuilding, and leave the data directory byte for byte as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/companion/data/data_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

TEST(Readers, WriteNothingAndReadTheFilesAsTheyAre) {
  const struct {
    const char* what;
    void (*make)(const TempDir& dir);
    int check_code;
  } kStates[] = {
      {"sound", [](const TempDir&) {}, 0},
      {"LOG.K01 missing", [](const TempDir& d) { std::filesystem::remove(d.file("LOG.K01")); }, 1},
      {"LOG.K01 stale, an entry gone",
       [](const TempDir& d) { other_tool(d.file("LOG.K01"), "DELETE FROM KEY WHERE POS = 3"); }, 1},
      {"BIKE.K02 of another data file",
       [](const TempDir& d) { other_tool(d.file("BIKE.K02"), "UPDATE META SET FILE_ID = x'00'"); },
       1},
      {"LOG.DAT without its view",
       [](const TempDir& d) { other_tool(d.file("LOG.DAT"), "DROP VIEW rides"); }, 1},
  };
  for (const auto& state : kStates) {
    TempDir dir;
    fill(dir.path());
    state.make(dir);
    const auto before = directory_bytes(dir.path());
    for (const char* name : {"LOG", "BIKE"}) {
      const Ran r = cadenzo(dir.path(), {"export", name});
      EXPECT_EQ(r.code, 0) << state.what << ": " << r.err;
      EXPECT_EQ(r.err, "") << state.what;
      EXPECT_EQ(r.out, file_bytes(fixture(std::string(name) + ".csv"))) << state.what;
    }
    Ran r = cadenzo(dir.path(), {"summary", "--csv"});
    EXPECT_EQ(r.err, "") << state.what;
    EXPECT_NE(r.out.find("\r\ntotal,,,,5,10000033.33,"), std::string::npos) << state.what << "\n"
                                                                            << r.out;
    r = cadenzo(dir.path(), {"check"});
    EXPECT_EQ(r.code, state.check_code) << state.what << ": " << r.err;
    EXPECT_EQ(r.err.find("cadenzo check: rebuilding"), std::string::npos)
        << state.what << ": " << r.err;
    EXPECT_EQ(directory_bytes(dir.path()), before) << state.what;
  }
}

}  // namespace
}  // namespace cz::testkit
