#include "bench/kit/measure.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/files/files.h"

namespace cz::bench {

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double seconds(const timeval& t) {
  return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

namespace {

// The number after `label` in a file of "label: number" lines, as /proc has.
long proc_number(const char* path, const std::string& label) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(label, 0) == 0) return std::atol(line.c_str() + label.size());
  return 0;
}

}  // namespace

long read_calls() {
  return proc_number("/proc/self/io", "syscr:");
}

long peak_rss_kib(PeakRss from) {
  if (from == PeakRss::kMaxRss) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
  }
  return proc_number("/proc/self/status", "VmHWM:");
}

std::string child_output(const std::vector<std::string>& args, const std::string& wrapper) {
  std::string cmd = wrapper + std::filesystem::read_symlink("/proc/self/exe").string();
  for (const std::string& a : args) cmd += " '" + a + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) die("the child " + cmd);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (pclose(p) != 0) die("the child " + cmd);
  return out;
}

long child_peak_rss(const std::string& flag, const std::string& dir, long* value) {
  long kib = 0, beside = 0;
  if (std::sscanf(child_output({flag, dir}).c_str(), "%ld %ld", &kib, &beside) != 2)
    die("the child " + flag + " " + dir);
  if (value) *value = beside;
  return kib;
}

int child_result(PeakRss from, long value) {
  std::printf("%ld %ld\n", peak_rss_kib(from), value);
  return 0;
}

void die(const std::string& what) {
  std::fprintf(stderr, "%s: %s (error %d %s)\n", program_invocation_short_name, what.c_str(),
               errorcode(), error().c_str());
  std::exit(2);
}

std::string format(const char* pattern, ...) {
  char buf[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buf, sizeof buf, pattern, args);
  va_end(args);
  return buf;
}

}  // namespace cz::bench
