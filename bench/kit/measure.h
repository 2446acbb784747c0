// Measuring in the benchmarks: the clock and the median of samples, CPU
// time, the peak resident set of a step run in a child process, and the end
// of a benchmark that cannot go on.
#pragma once

#include <sys/time.h>

#include <chrono>
#include <string>
#include <vector>

namespace cz::bench {

using Clock = std::chrono::steady_clock;

// Seconds from `t0` to now.
double seconds_since(Clock::time_point t0);

// The middle of the samples: v[n / 2] of them sorted, so the upper of the two
// middle ones for an even count; 0 for none.
double median(std::vector<double> v);

double seconds(const timeval& t);

// CPU time, user and system, this process has used, all its threads included.
double cpu_seconds();

// Where the peak resident set is read from, in KiB. The two differ only by
// what ran in the process before it started this program (the shell that
// popen() starts a child through, when it execs in place); each memory figure
// keeps the one it was written with.
enum class PeakRss {
  kHighWaterMark,  // VmHWM of /proc/self/status: the peak of this program image
  kMaxRss,         // ru_maxrss of getrusage(RUSAGE_SELF): the process's peak,
                   // images before an exec included
};

// The read system calls this process has made so far (syscr of
// /proc/self/io); 0 when it cannot be read.
long read_calls();

// The peak resident set of this process in KiB; 0 when it cannot be read.
long peak_rss_kib(PeakRss from);

// Starts this program again as `<wrapper><program> <args...>` (wrapper: a
// command and its options that run it, such as valgrind's, each followed by a
// blank) and returns what it wrote on its standard output. Ends the benchmark
// (die) when it cannot start or does not exit with 0.
std::string child_output(const std::vector<std::string>& args, const std::string& wrapper = "");

// A memory figure's step runs in a child, so that nothing the benchmark did
// before counts: this program is started again as `<program> <flag> <dir>`;
// its main() sees the flag, makes the step over the files in <dir> and ends
// with child_result(). Returns the peak resident set the child reported, in
// KiB, and sets *value, when not null, to the number it reported beside it.
// Ends the benchmark (die) when the child reports nothing.
long child_peak_rss(const std::string& flag, const std::string& dir, long* value = nullptr);

// The child's end: reports its peak resident set, read `from`, and `value`
// to child_peak_rss(). Returns 0, the child's exit status.
int child_result(PeakRss from, long value = 0);

// Ends a benchmark that cannot go on: "<program>: <what> (error <code>
// <text>)" on the standard error with the last file services error, exit
// status 2 (a missed target is 1).
[[noreturn]] void die(const std::string& what);

// printf() into a string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cz::bench
