// The yardstick of most benchmarks: the sqlite3 shell running a script on a
// data file, timed from outside as a user would time it.
#pragma once

#include <string>
#include <vector>

namespace cz::bench {

struct ShellRun {
  double wall = 0;  // seconds from starting the shell to its end
  double cpu = 0;   // the shell's user and system CPU seconds
  long syncs = -1;  // its fsync() and fdatasync() calls when counted, else -1
  ShellRun operator-(const ShellRun& o) const {
    return {wall - o.wall, cpu - o.cpu, syncs - o.syncs};
  }
};

struct ShellScript {
  std::string sql;     // the shell's standard input
  std::string output;  // its standard output goes into this file (made anew);
                       // empty: into this process's
};

// A program run to its end.
struct ProgramRun {
  double wall = 0;    // seconds from starting it to its end
  double cpu = 0;     // its user and system CPU seconds
  long peak_rss = 0;  // its peak resident set, KiB
  bool ok = false;    // it exited with 0
};

// Runs `program` (a path, or a name looked for on PATH) with `args` as a
// user would, to its end: standard input from /dev/null, standard output
// into the file `out` (made anew), standard error into `err` when given.
ProgramRun run_measured(const std::string& program, const std::vector<std::string>& args,
                        const std::string& out, const std::string& err = "");

// run_measured()'s wall time; ends the benchmark (die) with "<what>
// failed" when the program does not exit with 0.
double run_program(const std::string& program, const std::vector<std::string>& args,
                   const std::string& out, const std::string& what);

// Ends the benchmark (die) unless the two files hold the same bytes.
void same_bytes(const std::string& a, const std::string& b);

// Runs `sqlite3 -batch <db>` on `script` in the working directory (the
// script is written there as bench-script.sql first). `sync_counter`, when
// not null, is the library (bench/files/sync_count.cpp) preloaded into the
// shell to count its fsync calls into bench-syncs.txt. Ends the benchmark
// (die) when the shell fails.
ShellRun run_shell(const std::string& db, const ShellScript& script,
                   const char* sync_counter = nullptr);

// The work alone: the run of `work` less the run, right after it, of
// `startup`, the same script without the work measured (its pragmas, its
// .output, a SELECT 1), so that the shell's start-up and its opening of the
// file are not counted. Start-up measured once for many runs is the caller's
// choice: run_shell() and operator-.
ShellRun shell_work(const std::string& db, const ShellScript& work, const ShellScript& startup,
                    const char* sync_counter = nullptr);

}  // namespace cz::bench
