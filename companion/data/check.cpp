// cadenzo check [--repair]: every record of every data file read and checked,
// every key file compared with the records (verify(), runtime/files), and
// what is wrong said in plain words, one line each on standard error; one
// line on standard output when all is sound. The check writes nothing and
// runs beside a cadenzo at work on the files (the dispatcher does not take
// the data directory for it). --repair, which the dispatcher takes the
// directory for, rebuilds the key files of each file whose key files are
// wrong (build(), as start-up would, which also rolls back a write a crash
// cut short) and checks again; records it never changes.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "companion/data/data.h"
#include "companion/data/data_files.h"
#include "entry/messages.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "check";
// Positions named in a line, at most; the count says how many there are.
constexpr std::size_t kPositionsShown = 10;

// "(records 5, 17, 23)", or past kPositionsShown "(records 1, 2, ... 10 and
// 38 more)".
std::string listed(const char* what, const std::vector<std::int32_t>& positions) {
  std::string s = std::string(" (") + what + (positions.size() == 1 ? " " : "s ");
  for (std::size_t i = 0; i < positions.size() && i < kPositionsShown; ++i)
    s += (i ? ", " : "") + std::to_string(positions[i]);
  if (positions.size() > kPositionsShown)
    s += " and " + std::to_string(positions.size() - kPositionsShown) + " more";
  return s + ")";
}

std::string why_unreadable(const Verification& v) {
  switch (v.unreadable) {
    case kFileNotFound:
      return "missing (the program makes it, empty, when it starts)";
    case kBrokenLink:
      return "a link to a file that does not exist";
    case kInvalidDataFile:
      return "damaged, not a sound data file: " + v.unreadable_why;
    case kInvalidRecordLayout:
      return "not a data file of this layout: " + v.unreadable_why;
    case kForeignJournal:
      return "the journal beside it cannot be its own: " + v.unreadable_why;
    case kUnfinishedWrite:
      return "a write to it was cut short (the journal beside it holds what undoes it; the "
             "program's start or cadenzo check --repair rolls it back)";
    case kFileLocked:
      return "locked by another program";
    default:
      return "cannot be read: " + std::string(error_text(v.unreadable)) + " (" + v.unreadable_why +
             ")";
  }
}

// Every problem of one file, as lines; none when it is sound.
std::vector<std::string> problems(const DataFile& d, const Verification& v) {
  const std::string dat = d.file.decl().dos_name;
  std::vector<std::string> lines;
  if (v.unreadable != 0) return {dat + ": " + why_unreadable(v)};
  if (v.previous_format)
    lines.push_back(dat + ": of the previous format (rebuilding its key files brings it up)");
  if (v.without_view)
    lines.push_back(dat + ": made before its view (rebuilding its key files adds it)");
  for (const std::string& damage : v.damage) lines.push_back(dat + ": damaged: " + damage);
  for (const auto& b : v.bad_values)
    lines.push_back(dat + ": record " + std::to_string(b.position) + ": field " + b.field + " " +
                    b.reason);
  if (v.previous_format) return lines;  // its key files are of that format too
  for (const auto& k : v.keys) {
    if (!k.without_entry.empty()) {
      const std::int64_t n = static_cast<std::int64_t>(k.without_entry.size());
      lines.push_back(k.name + ": " + count_of(d, n) + (n == 1 ? " has" : " have") +
                      " no key entry" + listed("record", k.without_entry));
    }
    if (!k.without_record.empty()) {
      const std::size_t n = k.without_record.size();
      lines.push_back(k.name + ": " + std::to_string(n) +
                      (n == 1 ? " entry names" : " entries name") + " no " + d.one +
                      " of its value" + listed("position", k.without_record));
    }
    if (!k.distrust.empty()) {
      const bool entries_right = k.compared && k.without_entry.empty() && k.without_record.empty();
      lines.push_back(k.name + ": " + k.distrust +
                      (entries_right ? " (its entries are right)" : ""));
    }
  }
  return lines;
}

// Checks every file; the number of problems said.
std::size_t check_all(std::vector<Verification>* results) {
  std::size_t count = 0;
  results->clear();
  for (const DataFile& d : data_files()) {
    results->push_back(verify(d.file));
    for (const std::string& line : problems(d, results->back())) {
      say(kCommand, line);
      ++count;
    }
  }
  return count;
}

// Rebuilds the key files of each file whose key files are wrong.
void repair(const std::vector<Verification>& results) {
  const auto files = data_files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!results[i].mended_by_build()) continue;
    const std::string dat = files[i].file.decl().dos_name;
    say(kCommand, std::string(results[i].unreadable == kUnfinishedWrite
                                  ? "rolling back the write cut short and rebuilding the key "
                                    "files of "
                                  : "rebuilding the key files of ") +
                      dat);
    build(files[i].file);
    if (errorcode() != kNoError)
      say(kCommand, file_error("rebuild the key files of", files[i].file));
    close(files[i].file);
  }
}

void all_clear(const std::vector<Verification>& results) {
  std::string counts;
  std::size_t keys = 0;
  const auto files = data_files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    counts += (i == 0                  ? ""
               : i + 1 == files.size() ? " and "
                                       : ", ") +
              count_of(files[i], results[i].records);
    keys += results[i].keys.size();
  }
  std::printf("cadenzo check: all sound: %s; the %zu key files match them\n", counts.c_str(), keys);
}

bool run(bool repairing) {
  std::vector<Verification> results;
  std::size_t found = check_all(&results);
  if (found > 0 && repairing) {
    bool mendable = false;
    for (const Verification& v : results) mendable = mendable || v.mended_by_build();
    if (mendable) {
      repair(results);
      found = check_all(&results);
    }
  }
  if (found == 0) {
    all_clear(results);
    return true;
  }
  bool mendable = false;
  for (const Verification& v : results) mendable = mendable || v.mended_by_build();
  say(kCommand,
      std::to_string(found) + (found == 1 ? " problem" : " problems") + " found" +
          (mendable && !repairing ? "; cadenzo check --repair rebuilds the key files" : ""));
  return false;
}

}  // namespace

std::function<bool()> define_check(CLI::App& sub) {
  auto repairing = std::make_shared<bool>(false);
  sub.add_flag("--repair", *repairing,
               "rebuild the key files that do not match their records, then check again");
  return [repairing] { return run(*repairing); };
}

}  // namespace cz::companion
