// Crash safety: a writer process adds, changes and deletes records and tells
// the test through a pipe when each call begins and when it has returned; the
// test kills it with SIGKILL at many moments, most of them inside a call.
// Killed as it is, the writer loses nothing it wrote; killed while the fault
// VFS holds its unsynced writes and truncations (tests/testkit/files/fault_vfs.h),
// it loses what a power loss would: a commit whose emptied journal was not
// synced is undone. After every kill the files must open, or open
// after a build (the key files were not closed), and hold every operation
// that returned, nothing that did not, except perhaps the single call in
// flight, and the key files must list exactly the records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "runtime/owned.h"
#include "tests/runtime/files/test_file.h"
#include "tests/testkit/files/fault_vfs.h"

namespace cz::testkit {
namespace {

enum Kind : std::int32_t { kAdd, kPut, kDel, kFailed };

struct Message {
  std::int32_t kind;
  std::int32_t index;  // the operation's number; its record content follows from it
  std::int32_t pos;    // put, del: the target; add: 0 before, the new position after
  std::int32_t done;   // 0 before the call, 1 after it returned
};

// The record operation `index` writes. Names come in letter-case variants so
// that the key order has duplicates to keep apart.
std::string record_for(std::int32_t index) {
  static const char* const kNames[] = {"lance", "Lance", "LANCE", "eddy", "Fausto", "greg"};
  clear(SAMPLE);
  SAM.NAME = kNames[index % 6];
  SAM.WEIGHT = (index % 17) * 1.25;
  SAM.DATE = index;
  SAM.CODE = std::to_string(index % 1000);
  return std::string(reinterpret_cast<const char*>(&SAM), sizeof SAM);
}

// The operation `index` does to a file whose records are at `positions`.
Kind kind_for(std::int32_t index, std::size_t count) {
  std::uint32_t r = std::mt19937(static_cast<unsigned>(index) * 2654435761u)() % 10;
  if (count < 3 || r < 5) return kAdd;
  return r < 8 ? kPut : kDel;
}

std::int32_t target_for(std::int32_t index, const std::vector<std::int32_t>& positions) {
  std::uint32_t r = std::mt19937(static_cast<unsigned>(index) + 77)();
  return positions[r % positions.size()];
}

void send(int fd, Message m) {
  if (write(fd, &m, sizeof m) != sizeof m) _exit(4);
}

// The writer: runs operations from `first` on until it is killed. With
// `power_loss` its writes are held until synced.
[[noreturn]] void writer(int fd, std::int32_t first, bool power_loss, unsigned seed) {
  if (power_loss) {
    files_testing::use_vfs(FaultVfs::kName);
    FaultVfs::instance().hold_writes(seed);
  }
  if (lock_data_directory(".").lock != DirectoryLock::kTaken)
    send(fd, {kFailed, 0, 0, 0}), _exit(3);
  open(SAMPLE);
  if (errorcode() != 0) send(fd, {kFailed, errorcode(), 0, 0}), _exit(3);
  std::vector<std::int32_t> positions = physical_positions(SAMPLE);
  for (std::int32_t i = first;; ++i) {
    Kind k = kind_for(i, positions.size());
    std::int32_t target = k == kAdd ? 0 : target_for(i, positions);
    send(fd, {k, i, target, 0});
    if (k == kAdd) {
      record_for(i);
      add(SAMPLE);
      target = pointer(SAMPLE);
      positions.push_back(target);
    } else {
      get(SAMPLE, target);
      if (k == kPut) {
        record_for(i);
        put(SAMPLE);
      } else {
        del(SAMPLE);
        positions.erase(std::find(positions.begin(), positions.end(), target));
      }
    }
    if (errorcode() != 0) send(fd, {kFailed, errorcode(), i, 0}), _exit(3);
    send(fd, {k, i, target, 1});
  }
}

// What the files must hold: records by position, and the positions freed by
// deletes, from which an add takes the lowest.
struct Model {
  std::map<std::int32_t, std::string> records;
  std::set<std::int32_t> free;

  std::int32_t next_position() const {
    if (!free.empty()) return *free.begin();
    return records.empty() ? 1 : records.rbegin()->first + 1;
  }
  void apply(const Message& m) {
    if (m.kind == kAdd) {
      std::int32_t p = next_position();
      free.erase(p);
      records[p] = record_for(m.index);
    } else if (m.kind == kPut) {
      records[m.pos] = record_for(m.index);
    } else {
      records.erase(m.pos);
      free.insert(m.pos);
    }
  }
};

std::map<std::int32_t, std::string> records_on_disk() {
  std::map<std::int32_t, std::string> out;
  set(SAMPLE);
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE))
    out[pointer(SAMPLE)] = std::string(reinterpret_cast<const char*>(&SAM), sizeof SAM);
  return out;
}

// The key orders must list exactly the records, in (key value, position) order.
void expect_keys_agree(const std::map<std::int32_t, std::string>& records, int kill) {
  std::vector<std::pair<std::string, std::int32_t>> by_name;
  std::vector<std::pair<std::int64_t, std::int32_t>> by_weight;
  for (const auto& [pos, bytes] : records) {
    SampleRecord r;
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(&r));
    std::string upper(r.NAME.view());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    by_name.emplace_back(upper, pos);
    by_weight.emplace_back(r.WEIGHT.scaled(), pos);
  }
  std::sort(by_name.begin(), by_name.end());
  std::sort(by_weight.begin(), by_weight.end());
  std::vector<std::int32_t> want_name, want_weight;
  for (auto& e : by_name) want_name.push_back(e.second);
  for (auto& e : by_weight) want_weight.push_back(e.second);
  EXPECT_EQ(positions(SAMPLE_BYNAME), want_name) << "after kill " << kill;
  EXPECT_EQ(positions(SAMPLE_BYWEIGHT), want_weight) << "after kill " << kill;
}

void sleep_us(long us) {
  timespec t{us / 1000000, (us % 1000000) * 1000};
  nanosleep(&t, nullptr);
}

struct CrashCase {
  const char* name;
  bool power_loss;
  unsigned seed;
  friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, KilledWriterLosesNothingThatReturned) {
  constexpr int kKills = 80;
  const CrashCase& c = GetParam();
  std::mt19937 rng(c.seed);
  DataDir dir;
  Model model;
  std::int32_t next_index = 0;
  int in_flight_survived = 0, in_flight_lost = 0, journals_left = 0, trusted = 0, rebuilt = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    close(SAMPLE);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    unsigned writer_seed = static_cast<unsigned>(rng());
    pid_t child = fork();
    if (child == 0) {
      ::close(fds[0]);
      writer(fds[1], next_index, c.power_loss, writer_seed);
    }
    ::close(fds[1]);
    const UniqueFd from_writer(fds[0]);
    // Every fifth kill lands at start-up (opening, rolling back), the others
    // inside or just after one of the first few calls.
    std::vector<Message> got;
    if (kill % 5 == 0) {
      sleep_us(static_cast<long>(rng() % 4000));
    } else {
      int wait_for = 1 + static_cast<int>(rng() % 4), begun = 0;
      Message m;
      while (begun < wait_for && read(from_writer.get(), &m, sizeof m) == sizeof m) {
        got.push_back(m);
        if (!m.done) ++begun;
      }
      sleep_us(static_cast<long>(rng() % 12000));
    }
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (const char* j : {"SAMPLE.DAT-journal", "SAMPLE.K01-journal", "SAMPLE.K02-journal"}) {
      if (!file_bytes(j).empty()) {
        ++journals_left;
        break;
      }
    }
    Message m;
    while (read(from_writer.get(), &m, sizeof m) == sizeof m) got.push_back(m);

    std::optional<Message> in_flight;
    for (const Message& msg : got) {
      ASSERT_NE(msg.kind, kFailed) << "the writer failed with " << msg.index;
      if (!msg.done) {
        in_flight = msg;
        continue;
      }
      if (msg.kind == kAdd) {
        ASSERT_EQ(msg.pos, model.next_position()) << "the lowest free position comes first";
      }
      model.apply(msg);
      in_flight.reset();
      next_index = msg.index + 1;
    }

    open(SAMPLE);
    if (errorcode() == kKeyFileMustBeRebuilt) {
      ++rebuilt;
      build(SAMPLE);
    } else {
      ++trusted;
    }
    ASSERT_EQ(errorcode(), 0) << "after kill " << kill << ": " << files_testing::error_detail();
    std::map<std::int32_t, std::string> disk = records_on_disk();
    if (disk != model.records && in_flight) {
      Model with = model;
      with.apply(*in_flight);
      ASSERT_TRUE(disk == with.records)
          << "after kill " << kill << ": neither without nor with operation " << in_flight->index;
      model = with;
      next_index = in_flight->index + 1;
      ++in_flight_survived;
    } else {
      ASSERT_TRUE(disk == model.records) << "after kill " << kill;
      if (in_flight) {
        ++in_flight_lost;
        next_index = in_flight->index + 1;
      }
    }
    expect_keys_agree(disk, kill);
  }
  // The kills did land inside calls, some in the middle of a transaction,
  // and both ways out were taken: key files trusted and key files rebuilt.
  EXPECT_GT(in_flight_survived + in_flight_lost, kKills / 3);
  EXPECT_GT(journals_left, 0);
  EXPECT_GT(trusted, 0);
  EXPECT_GT(rebuilt, 0);
  RecordProperty("in_flight_survived", in_flight_survived);
  RecordProperty("in_flight_lost", in_flight_lost);
  RecordProperty("journals_left", journals_left);
  RecordProperty("trusted", trusted);
  RecordProperty("rebuilt", rebuilt);
}

INSTANTIATE_TEST_SUITE_P(Kills, Crash,
                         ::testing::Values(CrashCase{"killed", false, 20240607},
                                           CrashCase{"power_lost", true, 20240608}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cz::testkit
