// The errors the file services cannot post end the program: exit code 255
// and a report naming the service, the file, the code and its text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "runtime/program.h"
#include "tests/runtime/files/test_file.h"
#include "tests/testkit/files/fault_vfs.h"

namespace cz::testkit {
namespace {

TEST(Fatal, FailedAutomaticOpenEndsTheProgram) {
  const struct {
    const char* what;
    std::function<void()> spoil, use;
    const char* report;
  } kCases[] = {
      {"set on a vanished file", [] { unlink("SAMPLE.DAT"); }, [] { set(SAMPLE_BYNAME); },
       "cadenzo: SET SAMPLE.DAT: error 2 FILE NOT FOUND"},
      {"add without a key file", [] { unlink("SAMPLE.K02"); }, [] { add(SAMPLE); },
       "cadenzo: ADD SAMPLE.DAT: error 46 KEY FILE MUST BE REBUILT"},
      {"cache on a damaged file", [] { write_file("SAMPLE.DAT", "junk"); },
       [] { cache(SAMPLE_BYNAME, 0.25); }, "cadenzo: CACHE SAMPLE.DAT: error 36 INVALID DATA FILE"},
  };
  for (const auto& c : kCases) {
    DataDir dir;  // SAMPLE created, not yet opened
    c.spoil();
    EXPECT_EQ(report_of(c.use), c.report) << c.what;
  }
}

TEST(Fatal, ReadFailureEndsTheProgram) {
  const struct {
    const char* service;
    std::function<void()> read;
  } kReads[] = {
      {"NEXT", [] { next(SAMPLE); }},     {"PREVIOUS", [] { previous(SAMPLE); }},
      {"EOF", [] { (void)eof(SAMPLE); }}, {"BOF", [] { (void)bof(SAMPLE); }},
      {"SKIP", [] { skip(SAMPLE, 2); }},  {"GET", [] { get(SAMPLE, 3); }},
  };
  FaultVfs& vfs = FaultVfs::instance();
  for (const auto& r : kReads) {
    DataDir dir;
    populate(300);
    close(SAMPLE);
    files_testing::use_vfs(FaultVfs::kName);
    open(SAMPLE);
    ASSERT_EQ(errorcode(), 0);
    set(SAMPLE_BYWEIGHT);
    vfs.fail_reads_of("SAMPLE.DAT");
    EXPECT_EQ(report_of(r.read),
              std::string("cadenzo: ") + r.service + " SAMPLE.DAT: error 90 FILE SYSTEM ERROR");
    vfs.reset();
  }
}

TEST(Fatal, DamageFoundWhileReadingEndsTheProgram) {
  const struct {
    const char* what;
    std::function<void()> damage;
    const char* report;
  } kCases[] = {
      // Another tool stored a character code page 437 does not have, past
      // the CHECK constraints, in a field no key is on.
      {"a foreign character",
       [] {
         sql("SAMPLE.DAT",
             "PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET CODE = '\u20ac'");
       },
       "cadenzo: NEXT SAMPLE.DAT: error 36 INVALID DATA FILE"},
      // Pages past the schema overwritten: open reads none of them.
      {"garbage pages",
       [] {
         std::string b = file_bytes("SAMPLE.DAT");
         for (std::size_t i = 4 * 4096; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
         write_file("SAMPLE.DAT", b);
       },
       "cadenzo: NEXT SAMPLE.DAT: error 36 INVALID DATA FILE"},
      // A key entry whose record is gone, put there by a tool that then put
      // the key file's stamp back: open trusts the key file, the read finds
      // the entry alone.
      {"a key entry without a record",
       [] {
         sql("SAMPLE.K01",
             "CREATE TEMP TABLE s AS SELECT STAMP FROM META; "
             "INSERT INTO KEY VALUES (x'00', 5000); UPDATE META SET STAMP = (SELECT STAMP FROM s)");
       },
       "cadenzo: NEXT SAMPLE.DAT: error 46 KEY FILE MUST BE REBUILT"},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    populate(1000);
    close(SAMPLE);
    c.damage();
    std::string report = report_of([] {
      open(SAMPLE);
      // Rebuilding fixes what only the key files say; the rest stays broken.
      if (errorcode() != 0) build(SAMPLE);
      set(SAMPLE_BYNAME);
      for (int i = 0; i < 2000; ++i) next(SAMPLE);
    });
    EXPECT_EQ(report, c.report) << c.what;
  }
}

}  // namespace
}  // namespace cz::testkit
