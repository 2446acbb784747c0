// The benchmarks' data: files of many records made quickly, kept between
// runs where a benchmark leaves them as it found them, and the rides they
// hold.
#pragma once

#include <functional>
#include <initializer_list>
#include <random>
#include <string>

#include "bench/kit/figures.h"
#include "runtime/files/files.h"

namespace cz::bench {

// The command line of a benchmark that makes its data anew in a directory
// of its own on every run: `[--rides N] [--dir DIR]`, or `<child_flag> DIR`
// for the child of its memory figure (DIR made by the parent).
struct Command {
  int rides = 1000000;
  std::string dir;        // absolute; the default directory in the working one
  std::string child_dir;  // not empty: run as the child over it
};
Command read_command(int argc, char** argv, const std::string& child_flag,
                     const std::string& default_dir);

// The main() of such a benchmark: `child(DIR)` when it is started as the
// child, else `figures(rides, dir)`, then its data directory removed and its
// last line printed; the exit status.
int data_benchmark_main(int argc, char** argv, const std::string& child_flag,
                        const std::string& default_dir, int (*child)(const std::string& dir),
                        void (*figures)(int rides, const std::string& dir), const Targets& targets);

// The two sizes of file that the benchmarks of steps which must not grow with
// the file compare.
inline constexpr int kSmallFile = 1000;
inline constexpr int kLargeFile = 1000000;

// Makes `dir` anew, with `files` created in it, empty; `dir` is then the
// working directory. Ends the benchmark (die) on a failure.
void create_files(const std::string& dir, std::initializer_list<File*> files);

// Puts `rows` records, at positions 1 to `rows`, into `file` in the working
// directory much faster than add() would: in one transaction without a
// journal, straight into the data file's table. Each is made by
// `fill(position)` in the file's record buffer and bound to its columns as
// the file services bind a record, so it holds what an add would have
// written. Then builds the key files and closes the file. REQUIRES: `file`
// is created and empty. Ends the benchmark (die) on a failure.
void insert_records(File& file, int rows, const std::function<void(int position)>& fill);

// The directory <working directory>/<folder>/<rows> of a benchmark's data,
// kept between runs: made by `generate(dir)` (which makes `dir` anew) when
// it is not there or was left unfinished, or when `file` in it no longer
// opens (the program's format having changed); key files that only need
// rebuilding are rebuilt. Prints "<who>: generated <rows> <things> in <s> s"
// when it generates. The working directory is the same afterwards.
std::string kept_data_dir(const std::string& folder, int rows, File& file,
                          const std::function<void(const std::string& dir)>& generate,
                          const std::string& who, const std::string& things);

// A ride of a log kept over 45 years (1980 to 2024), several rides a day, in
// no order of date, as rides typed in late or imported would be: random date,
// 5.00 to 124.99 miles, riding time, average, bicycle and comments, in LOG.
void fill_random_ride(std::mt19937& rng);

// Ride `i` (from 1) of a patterned log, in LOG: its date one of 16,436 days
// from 1980 on, by a step of 7,919 days; 5.00 miles plus (i * mile_step) mod
// 12,000 hundredths; the time i mod 6 hours, 7i mod 60 minutes, 13i mod 60
// seconds; 17.50 mph on the "Colnago"; comments from a few words. The
// benchmarks that use it differ in `mile_step` alone.
void fill_patterned_ride(int i, int mile_step);

}  // namespace cz::bench
