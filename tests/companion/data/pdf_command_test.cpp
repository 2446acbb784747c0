// cadenzo pdf PRINTER_FILE PDF_FILE, the real program: a saved printer
// stream laid out as pages, paths taken from where cadenzo was started, and
// what it says when it cannot read or write.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/report/pdf_kit.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;

class PdfCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::poppler_available()) GTEST_SKIP() << "poppler-utils is not installed";
    testkit::write_file(start.file("PRINTER.TXT"), testkit::golden_bytes("prtlog_8.txt"));
  }
  // cadenzo run from `start`, its data directory elsewhere.
  testkit::ProcessResult run(std::vector<std::string> args) {
    testkit::ScopedCwd cwd(start.path());
    return testkit::run_process(testkit::cadenzo_in(data.path(), std::move(args)));
  }

  testkit::TempDir start, data;
};

TEST_F(PdfCommand, LaysOutASavedPrinterStreamFromWhereItWasStarted) {
  const auto r = run({"pdf", "PRINTER.TXT", "log.pdf"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testkit::pdf_page_count(start.file("log.pdf")), 2);
  EXPECT_TRUE(fs::is_empty(data.path()));
  // Once more over the same file: replaced, not added to.
  ASSERT_EQ(run({"pdf", "PRINTER.TXT", "log.pdf"}).code, 0);
  EXPECT_EQ(testkit::pdf_page_count(start.file("log.pdf")), 2);
}

TEST_F(PdfCommand, ThePaperIsTheOptionsElseThatOfPapersize) {
  const struct {
    std::vector<std::string> env;  // for env(1)
    std::vector<std::string> paper;
    std::string size;
  } cases[] = {
      {{"PAPERSIZE=a4"}, {}, "595.276 x 841.89 pts (A4)"},
      {{"PAPERSIZE=A4"}, {"--paper", "letter"}, "612 x 792 pts (letter)"},
      {{"-u", "PAPERSIZE"}, {"--paper=a4"}, "595.276 x 841.89 pts (A4)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"env"};
    args.insert(args.end(), c.env.begin(), c.env.end());
    args.push_back(testkit::cadenzo_binary());
    args.push_back("pdf");
    args.insert(args.end(), c.paper.begin(), c.paper.end());
    args.insert(args.end(), {start.file("PRINTER.TXT"), start.file("log.pdf")});
    const auto r = testkit::run_process(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testkit::pdfinfo_field(start.file("log.pdf"), "Page size"), c.size) << c.env[0];
  }
  const auto r = run({"pdf", "--paper", "legal", "PRINTER.TXT", "legal.pdf"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "cadenzo pdf: --paper: the paper must be letter or a4\nTry 'cadenzo pdf --help'.\n");
  EXPECT_FALSE(fs::exists(start.file("legal.pdf")));
}

TEST_F(PdfCommand, SaysWhatItCannotReadOrWrite) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;  // the whole of it, or a part for a bad command line
  } cases[] = {
      {{"pdf", "missing.prn", "out.pdf"},
       1,
       "cadenzo pdf: cannot read 'missing.prn': No such file or directory\n"},
      {{"pdf", ".", "out.pdf"}, 1, "cadenzo pdf: cannot read '.': Is a directory\n"},
      {{"pdf", "PRINTER.TXT", "nodir/out.pdf"},
       1,
       "cadenzo pdf: cannot write 'nodir/out.pdf': No such file or directory\n"},
      {{"pdf", "PRINTER.TXT"}, 2, "PDF_FILE is required"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back();
    if (c.code == 2) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.args.back();
    }
  }
  EXPECT_EQ(testkit::file_names(start.path()), std::vector<std::string>{"PRINTER.TXT"});
}

}  // namespace
}  // namespace cz
