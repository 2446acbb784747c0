// The real cadenzo binary's command line: what it prints and how it ends
// before any terminal is taken over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/files/files.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

struct RunCase {
  std::vector<std::string> args;
  int code;
  std::string out_starts;  // what standard output begins with
  std::string err;         // standard error, whole
};

TEST(E2eCommandLine, AnswersWithoutATerminal) {
  const RunCase cases[] = {
      {{"--help"}, 0, "Usage: cadenzo [--data DIR] [--printer DEST] [--paper SIZE]\n", ""},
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
    std::vector<std::string> argv = {cadenzo_binary()};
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

// The command run as an ordinary user, so that permissions count when the
// tests run as root.
std::vector<std::string> as_ordinary_user(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  std::vector<std::string> dropped = {"setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups"};
  dropped.insert(dropped.end(), argv.begin(), argv.end());
  return dropped;
}

// Started from a directory that is removed before cadenzo runs: sh makes
// it, enters it, removes it and runs the command there.
std::vector<std::string> from_removed_directory(const std::string& parent,
                                                std::vector<std::string> argv) {
  std::vector<std::string> shell = {
      "sh", "-c", "mkdir \"$0\" && cd \"$0\" && rmdir \"$0\" && exec \"$@\"", parent + "/gone"};
  shell.insert(shell.end(), argv.begin(), argv.end());
  return shell;
}

TEST(E2eCommandLine, DirectoryAndPrinterProblemsEndBeforeTheTerminal) {
  testkit::TempDir dir;
  const std::string d = dir.path();
  struct Case {
    const char* name;
    mode_t mode;  // of the data directory
    std::vector<std::string> argv;
    int code;
    std::string err;
  };
  std::filesystem::create_symlink("PERSON.K01", d + "/printouts.pdf");
  const Case cases[] = {
      {"a data directory that cannot be read", 0333, as_ordinary_user(cadenzo_in(d)), 4,
       "cadenzo: cannot read the data directory '" + d + "': Permission denied\n"},
      {"a data directory that cannot be entered", 0, as_ordinary_user(cadenzo_in(d)), 4,
       "cadenzo: cannot enter the data directory '" + d + "': Permission denied\n"},
      {"started in a removed directory, no --data", 0755,
       from_removed_directory(d, {cadenzo_binary()}), 4,
       "cadenzo: cannot use the current directory as the data directory: No such file or "
       "directory\n"},
      {"started in a removed directory, a relative printer file", 0755,
       from_removed_directory(d, cadenzo_in(d, {"--printer", "p.txt"})), 2,
       "cadenzo: cannot place the printer file 'p.txt': the directory cadenzo was started in no "
       "longer exists\n"},
      {"CADENZO_PRINTER without a command",
       0755,
       {"env", "CADENZO_PRINTER=|", cadenzo_binary(), "--data", d},
       2,
       "cadenzo: CADENZO_PRINTER needs a command after '|'\n"},
      // Printouts over a data or key file would lose it, also through a link.
      {"a printer file that is a data file", 0755, cadenzo_in(d, {"--printer", d + "/LOG.DAT"}), 2,
       "cadenzo: cannot print to '" + d + "/LOG.DAT': it is a data file of the data directory\n"},
      {"a PDF that is a key file through a link", 0755,
       cadenzo_in(d, {"--printer", "pdf:" + d + "/printouts.pdf"}), 2,
       "cadenzo: cannot print to 'pdf:" + d +
           "/printouts.pdf': it is a key file of the data directory\n"},
      {"CADENZO_PRINTER naming a data file",
       0755,
       {"env", "CADENZO_PRINTER=" + d + "/BIKE.DAT", cadenzo_binary(), "--data", d},
       2,
       "cadenzo: cannot print to '" + d + "/BIKE.DAT': it is a data file of the data directory\n"},
      {"a data directory whose name holds control characters", 0755,
       cadenzo_in(d + "/\x1b[31mnone\a"), 2,
       "cadenzo: the data directory '" + d + "/U+001B[31mnoneU+0007' does not exist\n"},
      // Past every check: the terminal is what is missing (standard input is /dev/null).
      {"started in a removed directory with an absolute --data", 0755,
       from_removed_directory(d, cadenzo_in(d)), 2,
       "cadenzo: standard input and output must be a terminal\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(d.c_str(), c.mode), 0);
    const ProcessResult r = run_process(c.argv);
    ASSERT_EQ(chmod(d.c_str(), 0755), 0);
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
  EXPECT_EQ(file_names(d), std::vector<std::string>{"printouts.pdf"}) << "nothing made";
}

// Standard input a terminal, standard output not: the program would draw its
// screen into the file or the pipe while the user types blind. It ends as
// before any terminal is taken over, creating no data file.
TEST(E2eCommandLine, OutputThatIsNoTerminalEndsWithCode2TouchingNothing) {
  CZ_REQUIRE_TMUX();
  const struct {
    const char* name;
    const char* redirect;  // bash, after the command; $2 is the output file
  } outputs[] = {
      {"a file", "> \"$2\""},
      {"a pipe", "| cat > \"$2\""},
  };
  for (const auto& output : outputs) {
    testkit::TempDir data;
    testkit::TempDir elsewhere;
    const std::string out = elsewhere.file("out.txt");
    const std::string script =
        std::string("set -o pipefail; \"$0\" --data \"$1\" ") + output.redirect;
    TmuxPane pane({"bash", "-c", script, cadenzo_binary(), data.path(), out});
    const std::optional<ExitState> end = pane.wait_for_exit();
    EXPECT_TRUE(std::filesystem::is_empty(data.path())) << output.name << ": files were created";
    EXPECT_EQ(testkit::escaped(file_bytes(out)), "") << output.name << ": the screen went there";
    ASSERT_TRUE(end) << output.name << ": the program did not end\n" << pane.dump();
    EXPECT_EQ(end->code, 2) << output.name << "\n" << pane.dump();
    EXPECT_TRUE(pane.wait_for("cadenzo: standard input and output must be a terminal"))
        << output.name << "\n"
        << pane.dump();
    EXPECT_TRUE(end->terminal_normal()) << output.name << ": " << end->describe();
  }
}

TEST(E2eCommandLine, DataFilesInUseEndWithCode3TouchingNothing) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  const DirectoryLockResult locked = lock_data_directory(data.path());
  ASSERT_EQ(locked.lock, DirectoryLock::kTaken)
      << locked.reason;  // this process is "another cadenzo"

  TmuxPane pane(cadenzo_in(data.path()));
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
}  // namespace cz::testkit
