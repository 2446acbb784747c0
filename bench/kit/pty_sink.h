// The terminal side of the benchmarks that draw on the real terminal: a
// pseudo-terminal of 80 x 25 whose master a thread reads all the time, as a
// terminal emulator would, so that the program never waits for the terminal.
// What it reads is counted (Mode::kCount) or thrown away (Mode::kDiscard,
// for timing alone).
//
// settle() tells exactly how many bytes the program has written so far: it
// writes a mark to the slave after them and waits until the reader has seen
// it. A pseudo-terminal keeps the order of what is written to it, so every
// byte before the mark has arrived once the mark has, however late the
// reader runs on a loaded machine. The program writes nothing meanwhile: it
// runs on the thread that calls settle().
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/owned.h"

namespace cz::bench {

class PtySink {
 public:
  enum class Mode { kCount, kDiscard };

  explicit PtySink(Mode mode = Mode::kCount) : mode_(mode) {
    winsize size{25, 80, 0, 0};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    master_.reset(master);
    slave_.reset(slave);
    reader_ = std::thread([this] { read_all(); });
  }
  ~PtySink() {
    stop_ = true;
    reader_.join();
  }
  PtySink(const PtySink&) = delete;
  PtySink& operator=(const PtySink&) = delete;

  // The program's side: its terminal.
  int slave() const { return slave_.get(); }

  // The bytes the program has written to slave() so far, all of them received.
  // REQUIRES: Mode::kCount.
  long settle() {
    // An APC string: terminals ignore it, and the program never writes one.
    const std::string mark = "\x1b_cadenzo-bench-mark-" + std::to_string(++marks_) + "\x1b\\";
    for (std::size_t done = 0; done < mark.size();) {
      const ssize_t n = ::write(slave_.get(), mark.data() + done, mark.size() - done);
      if (n <= 0) throw std::runtime_error("cannot write the mark");
      done += static_cast<std::size_t>(n);
    }
    std::unique_lock lock(mutex_);
    std::size_t at = std::string::npos;
    arrived_.wait(lock, [&] { return (at = since_.find(mark)) != std::string::npos; });
    total_ += static_cast<long>(at);
    since_.clear();  // nothing comes after the mark
    return total_;
  }

 private:
  void read_all() {
    char buf[65536];
    while (!stop_) {
      pollfd p{master_.get(), POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n <= 0 || mode_ == Mode::kDiscard) continue;
      {
        std::lock_guard lock(mutex_);
        since_.append(buf, static_cast<std::size_t>(n));
      }
      arrived_.notify_all();
    }
  }

  const Mode mode_;
  UniqueFd master_;
  UniqueFd slave_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string since_;  // received since the last mark, the next mark included
  long total_ = 0;     // the program's bytes before the last mark
  int marks_ = 0;
  std::thread reader_;
};

}  // namespace cz::bench
