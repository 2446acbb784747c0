// What no output a user names may be (runtime/output.h refuses them): the
// files of the data directory, from data/'s table of the five, so that no
// export, chart, PDF or printer file ever lands on the riders' records.
//
//   file                      what the refusal calls it
//   PERSON.DAT ... (5)        a data file of the data directory
//   PERSON.K01 ... (6)        a key file of the data directory
//   each one's -journal       the journal of a data (key) file: what a crash
//                             left for the next open to roll back
#pragma once

#include <string>
#include <vector>

#include "runtime/output.h"

namespace cz {

// The data directory of this run, as the files are named in it: the one
// entered (entry/data_directory.h), or for a command that enters none the
// one --data names (the current directory without it). Empty until noted.
void note_data_directory(const std::string& path);
const std::string& noted_data_directory();

// The data, key and journal files in the directory `dir` (absolute), with
// what each is; none for an empty `dir`.
std::vector<ForbiddenOutput> data_directory_files(const std::string& dir);

}  // namespace cz
