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

long peak_rss_kib(PeakRss from) {
  if (from == PeakRss::kMaxRss) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

long child_peak_rss(const std::string& flag, const std::string& dir, long* value) {
  const std::string cmd =
      std::filesystem::read_symlink("/proc/self/exe").string() + " " + flag + " '" + dir + "'";
  FILE* p = popen(cmd.c_str(), "r");
  long kib = 0, beside = 0;
  if (!p || std::fscanf(p, "%ld %ld", &kib, &beside) != 2) die("the child " + flag + " " + dir);
  pclose(p);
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
