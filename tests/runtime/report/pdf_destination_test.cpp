// The pdf: destination of the standard printer: after each printout the
// PDF holds every printout of the run, complete; a PDF that cannot be
// written brings up the critical-error box like any printer failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "entry/printer_destination.h"
#include "runtime/errors.h"
#include "runtime/program.h"
#include "runtime/report/report.h"
#include "runtime/settings.h"
#include "tests/testkit/report/pdf_kit.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;

// Printouts of one page each, ending with a form feed: X on line 1 in
// column 1 (the first kind) or column 2 (the second), END on line 4.
extern const Report kListing;
const Structure kCr{&kListing, "\r"};
const Structure kFooter{&kListing, "\rEND\r\n\f"};
const Report kListing{3, {}, {}, &kCr, &kFooter};
const Structure kFirstForm{&kListing, "\rX\r\n"};
const Structure kSecondForm{&kListing, "\r X\r\n"};
const BlankForm kFirst{testkit::kCrTitle, kFirstForm, kCr};
const BlankForm kSecond{testkit::kCrTitle, kSecondForm, kCr};

// A printout of 59 lines and no form feed, as the empty log book and the
// registration form are: T on line 1, the rest line feeds.
const Report kTallListing{0};
const std::string kTallText = "\rT" + std::string(58, '\n');
const Structure kTallForm{&kTallListing, kTallText};
const Structure kTallClosing{&kTallListing, "\r"};
const BlankForm kTall{testkit::kCrTitle, kTallForm, kTallClosing};

using testkit::Ending;
using testkit::PrintHarness;
using testkit::RenderedPage;

class PdfDestination : public ::testing::Test {
 protected:
  PdfDestination() : pdf_(h.dir.file("out/run.pdf")) {
    set_printer_destination(parse_printer_destination(std::string(kPdfMark) + pdf_));
  }
  void SetUp() override {
    if (!testkit::poppler_available()) GTEST_SKIP() << "poppler-utils is not installed";
  }
  Ending print(const BlankForm& form = kFirst) {
    return h.run([&] { run_blank_form(form); });
  }
  // Which printout each page of the PDF shows: 1 or 2 (0: neither), after
  // the cell its X is in.
  std::vector<int> pages() const {
    std::vector<int> kinds;
    for (int p = 1; p <= testkit::pdf_page_count(pdf_); ++p) {
      const RenderedPage page(pdf_, p);
      EXPECT_GT(page.ink(4, 1), 0) << "page " << p;
      const bool first = page.ink(1, 1) > 0, second = page.ink(1, 2) > 0;
      kinds.push_back(first && !second ? 1 : second && !first ? 2 : 0);
    }
    return kinds;
  }
  std::vector<std::string> beside() const { return testkit::file_names(h.dir.file("out")); }

  PrintHarness h;
  const std::string pdf_;
};

TEST_F(PdfDestination, EachPrintoutRewritesThePdfWithEveryPrintoutOfTheRun) {
  fs::create_directory(h.dir.file("out"));
  testkit::write_file(pdf_, "a file of an earlier run, not even a PDF");
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(print().kind, Ending::kReturned);
    EXPECT_EQ(testkit::pdf_page_count(pdf_), n) << "after printout " << n;
    EXPECT_EQ(beside(), std::vector<std::string>{"run.pdf"}) << "no temporary file stays";
  }
  EXPECT_EQ(h.keys.prompts, 0);
  // A program that starts again begins a new PDF.
  reset_report_state();
  ASSERT_EQ(print().kind, Ending::kReturned);
  EXPECT_EQ(testkit::pdf_page_count(pdf_), 1);
}

TEST_F(PdfDestination, TheRunsPrintoutsAreLaidOutInOrder) {
  fs::create_directory(h.dir.file("out"));
  ASSERT_EQ(print(kSecond).kind, Ending::kReturned);
  set_printer_destination(
      PrinterDestination::file(h.printer_file()));  // one to a file between: not in the PDF
  ASSERT_EQ(print(kSecond).kind, Ending::kReturned);
  set_printer_destination(parse_printer_destination(std::string(kPdfMark) + pdf_));
  ASSERT_EQ(print(kFirst).kind, Ending::kReturned);
  ASSERT_EQ(print(kSecond).kind, Ending::kReturned);
  EXPECT_EQ(pages(), (std::vector<int>{2, 1, 2}));
  EXPECT_FALSE(h.printed().empty());
}

TEST_F(PdfDestination, EachPrintoutStartsOnAPageOfItsOwnOnTheChosenPaper) {
  fs::create_directory(h.dir.file("out"));
  set_paper_size(PaperSize::kA4);
  ASSERT_EQ(print(kTall).kind, Ending::kReturned);
  ASSERT_EQ(print(kFirst).kind, Ending::kReturned);
  set_paper_size(PaperSize::kLetter);
  // The second printout is not the rest of the first's sheet, from line 60.
  ASSERT_EQ(testkit::pdf_page_count(pdf_), 2);
  EXPECT_EQ(testkit::pdfinfo_field(pdf_, "Page size"), "595.276 x 841.89 pts (A4)");
  const RenderedPage first(pdf_, 1), second(pdf_, 2);
  EXPECT_GT(first.ink(1, 1), 0);
  EXPECT_EQ(first.ink(60, 1), 0);
  EXPECT_GT(second.ink(1, 1), 0);
  EXPECT_GT(second.ink(4, 1), 0);
}

TEST_F(PdfDestination, AMissingDirectoryIsAPrinterOffLineAndRetryWritesThePdf) {
  h.keys.on_prompt = [&](int n) {
    EXPECT_EQ(h.box_row(10).substr(4, 16), "Printer off-line");
    if (n == 2) fs::create_directory(h.dir.file("out"));  // the user makes it
  };
  h.keys.answer({'R', 'R'});
  ASSERT_EQ(print().kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 2);  // one write: the PDF, tried three times
  EXPECT_EQ(testkit::pdf_page_count(pdf_), 1);
  EXPECT_EQ(print_error(), kNoError);
}

TEST_F(PdfDestination, IgnoreAndFailLeaveThePrintoutOutOfThePdf) {
  const testkit::BoxAnswer cases[] = {{'I', kNoError}, {'F', kFileNotFound}};
  for (const auto& c : cases) {
    fs::remove_all(h.dir.file("out"));
    reset_report_state();
    h.keys.prompts = 0;
    h.keys.answer({c.key});
    ASSERT_EQ(print().kind, Ending::kReturned);
    EXPECT_EQ(h.keys.prompts, 1) << char(c.key);
    EXPECT_EQ(print_error(), c.recorded) << char(c.key);
    // Once the directory is there, the next printout is the PDF's only one.
    fs::create_directory(h.dir.file("out"));
    ASSERT_EQ(print().kind, Ending::kReturned);
    EXPECT_EQ(testkit::pdf_page_count(pdf_), 1) << char(c.key);
  }
}

TEST_F(PdfDestination, AbortEndsTheProgramWithTheReasonAndTheCode) {
  h.keys.answer({'A'});
  const Ending end = print();
  EXPECT_EQ(end.kind, Ending::kProgramEnded);
  EXPECT_EQ(end.exit_code, kExitFatal);
  EXPECT_EQ(end.report, "cadenzo: PRINT pdf:" + pdf_ + " (open " + pdf_ +
                            ": No such file or directory): error 2 CRITICAL ERROR ABORT");
}

TEST_F(PdfDestination, AFullDiskIsAPrinterOutOfPaperAndTheOldPdfStaysWhole) {
  fs::create_directory(h.dir.file("out"));
  ASSERT_EQ(print().kind, Ending::kReturned);
  const std::string first = testkit::file_bytes(pdf_);
  h.keys.on_prompt = [&](int) { EXPECT_EQ(h.box_row(10).substr(4, 20), "Printer out of paper"); };
  h.keys.answer({'F'});
  {
    // No file may grow past the first PDF's size: the second cannot be written.
    testkit::FileSizeLimit limit(first.size());
    ASSERT_EQ(print().kind, Ending::kReturned);
  }
  EXPECT_EQ(h.keys.prompts, 1);
  EXPECT_EQ(print_error(), kDiskFull);
  EXPECT_EQ(testkit::file_bytes(pdf_), first);
  EXPECT_EQ(beside(), std::vector<std::string>{"run.pdf"});
}

}  // namespace
}  // namespace cz
