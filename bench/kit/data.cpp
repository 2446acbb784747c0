#include "bench/kit/data.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/kit/measure.h"
#include "data/declarations.h"
#include "runtime/dates.h"
#include "runtime/errors.h"
#include "runtime/files/record.h"

namespace cz::bench {

namespace fs = std::filesystem;

Command read_command(int argc, char** argv, const std::string& child_flag,
                     const std::string& default_dir) {
  Command c;
  std::string dir = default_dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == child_flag) {
      c.child_dir = argv[i + 1];
      return c;
    }
    if (a == "--rides") c.rides = std::atoi(argv[i + 1]);
    if (a == "--dir") dir = argv[i + 1];
  }
  c.dir = fs::absolute(dir).string();
  return c;
}

int data_benchmark_main(int argc, char** argv, const std::string& child_flag,
                        const std::string& default_dir, int (*child)(const std::string& dir),
                        void (*figures)(int rides, const std::string& dir),
                        const Targets& targets) {
  const Command c = read_command(argc, argv, child_flag, default_dir);
  if (!c.child_dir.empty()) return child(c.child_dir);
  figures(c.rides, c.dir);
  std::filesystem::current_path(c.dir + "/..");
  std::filesystem::remove_all(c.dir);
  return targets.finish();
}

void create_files(const std::string& dir, std::initializer_list<File*> files) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  for (File* f : files) {
    create(*f);
    if (errorcode() != 0) die("create " + name(*f));
  }
}

void insert_records(File& file, int rows, const std::function<void(int)>& fill) {
  const FileDecl& d = file.decl();
  sqlite3* db = nullptr;
  if (sqlite3_open(d.dos_name, &db) != SQLITE_OK) die(std::string("open ") + d.dos_name);
  sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
               nullptr);
  std::string sql = "INSERT INTO RECORD(POS", values = "?1";
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    sql += std::string(", \"") + d.fields[i].name + "\"";
    values += ", ?" + std::to_string(i + 2);
  }
  sql += ") VALUES (" + values + ")";
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) die(sql);
  std::vector<std::string> texts;
  for (int pos = 1; pos <= rows; ++pos) {
    fill(pos);
    files_detail::bind_fields(insert, 2, d, file.record(), &texts);
    sqlite3_bind_int64(insert, 1, pos);
    if (sqlite3_step(insert) != SQLITE_DONE) die("insert: " + std::string(sqlite3_errmsg(db)));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die("commit");
  sqlite3_close(db);
  build(file);
  if (errorcode() != 0) die("build " + name(file));
  close(file);
}

std::string kept_data_dir(const std::string& folder, int rows, File& file,
                          const std::function<void(const std::string&)>& generate,
                          const std::string& who, const std::string& things) {
  const fs::path home = fs::current_path();
  const std::string dir = (home / folder / std::to_string(rows)).string();
  const std::string complete = dir + "/complete";  // written once the data is all there
  bool usable = fs::exists(complete);
  if (usable) {
    fs::current_path(dir);
    open(file);
    if (errorcode() == kKeyFileMustBeRebuilt) build(file);
    usable = errorcode() == 0;
    close(file);
  }
  if (!usable) {
    const auto t0 = Clock::now();
    generate(dir);
    std::ofstream(complete) << rows << "\n";
    std::printf("%s: generated %d %s in %.1f s\n", who.c_str(), rows, things.c_str(),
                seconds_since(t0));
  }
  fs::current_path(home);
  return dir;
}

void fill_random_ride(std::mt19937& rng) {
  static const char* const kBikes[] = {"Colnago", "Bianchi", "Peugeot PX10", "Raleigh", ""};
  static const char* const kWords[] = {"windy", "hills", "rain", "club ride", "easy", ""};
  static const std::int32_t first = day_number(1980, 1, 1), last = day_number(2024, 12, 31);
  clear(LOG_FILE);
  LOG.DATE = first + static_cast<std::int32_t>(rng() % std::uint32_t(last - first + 1));
  LOG.MILE = (500 + rng() % 12000) / 100.0;
  LOG.HOUR = rng() % 6;
  LOG.MIN = rng() % 60;
  LOG.SEC = rng() % 60;
  LOG.TTEMP = (1000 + rng() % 2500) / 100.0;
  LOG.BIKE = kBikes[rng() % 5];
  LOG.C1 = kWords[rng() % 6];
  LOG.C2 = kWords[rng() % 6];
}

void fill_patterned_ride(int i, int mile_step) {
  static const std::int32_t first = day_number(1980, 1, 1);
  static const char* const kFirstComment[] = {"windy", "club ride", ""};
  const std::int64_t n = i;
  clear(LOG_FILE);
  LOG.DATE = first + static_cast<std::int32_t>(n * 7919 % 16436);
  LOG.MILE.set_scaled(500 + n * mile_step % 12000);
  LOG.HOUR = i % 6;
  LOG.MIN = i * 7 % 60;
  LOG.SEC = i * 13 % 60;
  LOG.TTEMP.set_scaled(1750);
  LOG.BIKE = "Colnago";
  LOG.C1 = kFirstComment[i % 3];
  LOG.C2 = i % 4 == 0 ? "hills" : "";
}

}  // namespace cz::bench
