// The real cadenzo binary's command line: what it prints and how it ends
// before any terminal is taken over.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/files/files.h"
#include "tests/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::e2e {
namespace {

std::string cadenzo() {
  return build_path("frame/cadenzo");
}

struct RunCase {
  std::vector<std::string> args;
  int code;
  std::string out_starts;  // what standard output begins with
  std::string err;         // standard error, whole
};

TEST(E2eCommandLine, AnswersWithoutATerminal) {
  const RunCase cases[] = {
      {{"--help"}, 0, "Usage: cadenzo [--data DIR] [--printer DEST]\n", ""},
      {{"--version"}, 0, "cadenzo 1.6\n", ""},
      {{"--bogus"}, 2, "", "cadenzo: unknown option '--bogus'\nTry 'cadenzo --help'.\n"},
      {{"--data"}, 2, "", "cadenzo: option '--data' needs a directory\nTry 'cadenzo --help'.\n"},
      {{"extra"}, 2, "", "cadenzo: unexpected argument 'extra'\nTry 'cadenzo --help'.\n"},
      {{"--data", "/nonexistent/cadenzo"},
       2,
       "",
       "cadenzo: the data directory '/nonexistent/cadenzo' does not exist\n"},
      // Standard input is /dev/null here.
      {{}, 2, "", "cadenzo: standard input and output must be a terminal\n"},
  };
  for (const RunCase& c : cases) {
    std::vector<std::string> argv = {cadenzo()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = run_process(argv);
    const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(r.code, c.code) << shown << "\n" << r.err;
    EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0u) << shown << "\n" << r.out;
    if (c.out_starts.empty()) {
      EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_EQ(r.err, c.err) << shown;
  }
}

TEST(E2eCommandLine, DataFilesInUseEndWithCode3TouchingNothing) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  std::string why;
  ASSERT_TRUE(lock_data_directory(data.path(), &why)) << why;  // this process is "another cadenzo"

  TmuxPane pane({cadenzo(), "--data", data.path()});
  const std::optional<ExitState> end = pane.wait_for_exit();
  ASSERT_TRUE(end) << pane.dump();
  EXPECT_EQ(end->code, 3) << pane.dump();
  EXPECT_TRUE(
      pane.wait_for("cadenzo: the data files in " + data.path() + " are in use by another cadenzo"))
      << pane.dump();
  EXPECT_TRUE(end->terminal_normal()) << end->describe();
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

}  // namespace
}  // namespace cz::e2e
