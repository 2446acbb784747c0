// The pdf: destination from the real program's menu in a real terminal
// (tmux), and cadenzo pdf over the same bytes: the same pages, each
// printout from a page of its own, on the paper chosen.
#include <gtest/gtest.h>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/report/pdf_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

TEST(PdfE2e, PrintoutsFromTheMenuMakeThePagesCadenzoPdfMakesOfTheirBytes) {
  CZ_REQUIRE_TMUX();
  if (!testkit::poppler_available()) GTEST_SKIP() << "poppler-utils is not installed";
  testkit::TempDir data, start;
  const std::string pdf = start.file("printouts.pdf");
  // The destination from the environment, relative to where cadenzo starts.
  TmuxPane pane(cadenzo_in(data.path(), {"--paper", "a4"}),
                PaneOptions().in_dir(start.path()).with_env("CADENZO_PRINTER=pdf:printouts.pdf"));
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  pane.keys({"Right", "Down", "Down", "Down", "Enter"});  // Registration Form
  EXPECT_TRUE(pane.wait_until([&] { return testkit::pdf_page_count(pdf) == 1; })) << pane.dump();
  pane.keys({"Down", "Enter"});  // Print Empty Logbook
  EXPECT_TRUE(pane.wait_until([&] { return testkit::pdf_page_count(pdf) == 2; })) << pane.dump();
  pane.keys({"Escape"});
  const auto end = pane.wait_for_exit();
  ASSERT_TRUE(end) << pane.dump();
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(testkit::pdfinfo_field(pdf, "Page size"), "595.276 x 841.89 pts (A4)");

  // 59 lines each: saved one after the other, the second would begin on
  // line 60 of the first's page. The program knows where each begins.
  int page = 0;
  for (const char* printout : {"prtreg.txt", "prtempty.txt"}) {
    const std::string saved = start.file("saved.prn"), again = start.file("again.pdf");
    testkit::write_file(saved, testkit::golden_bytes(printout));
    const ProcessResult r = run_process({cadenzo_binary(), "pdf", "--paper", "a4", saved, again});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(testkit::pdf_page_count(again), 1) << printout;
    const testkit::RenderedPage printed(pdf, ++page), laid_out(again, 1);
    EXPECT_FALSE(printed.empty());
    EXPECT_TRUE(printed.same_pixels(laid_out)) << printout;
  }
}

}  // namespace
}  // namespace cz::testkit
