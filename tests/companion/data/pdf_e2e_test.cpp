// The pdf: destination from the real program's menu in a real terminal
// (tmux), and cadenzo pdf over the same bytes: the same pages.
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
  TmuxPane pane(cadenzo_in(data.path()),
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

  const std::string saved = start.file("saved.prn"), again = start.file("again.pdf");
  testkit::write_file(saved,
                      testkit::golden_bytes("prtreg.txt") + testkit::golden_bytes("prtempty.txt"));
  const ProcessResult r = run_process({cadenzo_binary(), "pdf", saved, again});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(testkit::pdf_page_count(again), 2);
  for (int page = 1; page <= 2; ++page) {
    const testkit::RenderedPage printed(pdf, page), laid_out(again, page);
    EXPECT_FALSE(printed.empty());
    EXPECT_TRUE(printed.same_pixels(laid_out)) << "page " << page;
  }
}

}  // namespace
}  // namespace cz::testkit
