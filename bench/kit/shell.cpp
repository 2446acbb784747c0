#include "bench/kit/shell.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/kit/measure.h"

namespace cz::bench {

namespace {

// A run's output file is made anew: the last run's, gone before the clock
// starts, so that no side's time holds the emptying of a large file.
void remove_old_output(const std::string& path) {
  std::error_code ignored;
  if (!path.empty() && std::filesystem::is_regular_file(path, ignored))
    std::filesystem::remove(path, ignored);
}

}  // namespace

ProgramRun run_measured(const std::string& program, const std::vector<std::string>& args,
                        const std::string& out, const std::string& err) {
  std::vector<char*> pointers = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  remove_old_output(out);
  remove_old_output(err);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(::open("/dev/null", O_RDONLY), 0);
    dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    if (!err.empty()) dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  return {seconds_since(t0), seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_maxrss,
          WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

void same_bytes(const std::string& a, const std::string& b) {
  run_program("/usr/bin/cmp", {"-s", a, b}, "/dev/null", "the same bytes in " + a + " and " + b);
}

double run_program(const std::string& program, const std::vector<std::string>& args,
                   const std::string& out, const std::string& what) {
  const ProgramRun run = run_measured(program, args, out);
  if (!run.ok) die(what + " failed");
  return run.wall;
}

ShellRun run_shell(const std::string& db, const ShellScript& script, const char* sync_counter) {
  const std::string script_file = "bench-script.sql", count_file = "bench-syncs.txt";
  std::ofstream(script_file) << script.sql;
  if (sync_counter) std::filesystem::remove(count_file);
  remove_old_output(script.output);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(script_file.c_str(), O_RDONLY);
    dup2(in, 0);
    if (!script.output.empty()) {
      const int out = ::open(script.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
    }
    if (sync_counter) {
      setenv("LD_PRELOAD", sync_counter, 1);
      setenv("CADENZO_SYNC_COUNT_FILE", count_file.c_str(), 1);
    }
    execlp("sqlite3", "sqlite3", "-batch", db.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  ShellRun r{seconds_since(t0), seconds(u.ru_utime) + seconds(u.ru_stime), -1};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("sqlite3 failed on: " + script.sql);
  if (sync_counter) std::ifstream(count_file) >> r.syncs;
  return r;
}

ShellRun shell_work(const std::string& db, const ShellScript& work, const ShellScript& startup,
                    const char* sync_counter) {
  const ShellRun whole = run_shell(db, work, sync_counter);
  return whole - run_shell(db, startup, sync_counter);
}

}  // namespace cz::bench
