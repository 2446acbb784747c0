// runtime/output.h: what each kind of path an output names gets (a file
// replaced whole with its mode and owner, a link followed, a FIFO, socket,
// pseudo-terminal or descriptor written directly), what is refused with
// nothing touched, and that a failure or a signal leaves no half-made file.
#include "runtime/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNew = "the whole new output\n";

Status put(const std::string& path, std::span<const ForbiddenOutput> forbidden = {}) {
  OutputFile out(path, forbidden);
  out.write(kNew);
  return out.commit();
}

// What a reader on `fd` gets: `n` bytes, or fewer when the writer closes.
std::string read_bytes(int fd, std::size_t n) {
  std::string got;
  char chunk[4096];
  while (got.size() < n) {
    const ssize_t r = ::read(fd, chunk, std::min(sizeof chunk, n - got.size()));
    if (r <= 0) break;
    got.append(chunk, static_cast<std::size_t>(r));
  }
  return got;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The old file's mode and owner kept: DataOutputs.AReplacedFileKeepsItsModeAndOwner.
TEST(Output, ARegularFileIsReplacedWholeAndANewOneGetsTheUsualMode) {
  TempDir dir;
  const std::string file = dir.file("out.csv");
  write_file(file, "the old output, longer than the new one is\n");
  ASSERT_EQ(put(file).reason(), "");
  EXPECT_EQ(file_bytes(file), kNew);
  ASSERT_EQ(put(dir.file("new.csv")).reason(), "");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of(dir.file("new.csv")) & 0777, 0666 & ~mask);
  EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"new.csv", "out.csv"}));
}

TEST(Output, ALinkIsFollowedAndStaysALink) {
  TempDir dir;
  fs::create_directory(dir.file("real"));
  write_file(dir.file("real/out.csv"), "old");
  fs::create_symlink("real/out.csv", dir.file("link.csv"));         // relative
  fs::create_symlink(dir.file("link.csv"), dir.file("chain.csv"));  // to a link
  fs::create_symlink("real/new.csv", dir.file("dangling.csv"));     // to nothing yet
  for (const char* name : {"chain.csv", "dangling.csv"}) {
    ASSERT_EQ(put(dir.file(name)).reason(), "") << name;
    EXPECT_TRUE(S_ISLNK(mode_of(dir.file(name)))) << name;
    EXPECT_EQ(file_bytes(dir.file(name)), kNew) << name;
  }
  EXPECT_TRUE(S_ISLNK(mode_of(dir.file("link.csv"))));
  EXPECT_EQ(file_names(dir.file("real")), (std::vector<std::string>{"new.csv", "out.csv"}));
}

// Each target is made by `make`, which returns what reads the output from
// the other end; the target stays what it was.
TEST(Output, FifosSocketsTerminalsAndDescriptorsAreWrittenDirectly) {
  TempDir dir;
  struct Target {
    const char* what;
    std::function<std::function<std::string()>(std::string* path)> make;
  };
  const Target targets[] = {
      {"a FIFO",
       [&](std::string* path) -> std::function<std::string()> {
         *path = dir.file("fifo");
         EXPECT_EQ(mkfifo(path->c_str(), 0600), 0);
         return [p = *path] {
           const UniqueFd fd(::open(p.c_str(), O_RDONLY));
           return read_bytes(fd.get(), kNew.size());
         };
       }},
      {"a socket",
       [&](std::string* path) -> std::function<std::string()> {
         *path = dir.file("socket");
         auto listening = std::make_shared<UniqueFd>(::socket(AF_UNIX, SOCK_STREAM, 0));
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::strcpy(a.sun_path, path->c_str());
         EXPECT_EQ(::bind(listening->get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         EXPECT_EQ(::listen(listening->get(), 1), 0);
         return [listening] {
           const UniqueFd fd(::accept(listening->get(), nullptr, nullptr));
           return read_bytes(fd.get(), kNew.size());
         };
       }},
      {"a pseudo-terminal",
       [&](std::string* path) -> std::function<std::string()> {
         int master = -1, slave = -1;
         char name[256];
         EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
         *path = name;
         auto ends = std::make_shared<std::pair<UniqueFd, UniqueFd>>(master, slave);
         return [ends] {
           // The terminal's line discipline ends the line with CR LF.
           std::string got = read_bytes(ends->first.get(), kNew.size() + 1);
           if (got.ends_with("\r\n")) got.erase(got.size() - 2, 1);
           return got;
         };
       }},
      {"a descriptor of this process, through a link to it",
       [&](std::string* path) -> std::function<std::string()> {
         int p[2];
         EXPECT_EQ(pipe(p), 0);
         *path = dir.file("to-the-pipe");
         fs::create_symlink("/proc/self/fd/" + std::to_string(p[1]), *path);
         auto ends = std::make_shared<std::pair<UniqueFd, UniqueFd>>(p[0], p[1]);
         return [ends] { return read_bytes(ends->first.get(), kNew.size()); };
       }},
  };
  for (const Target& t : targets) {
    std::string path;
    const auto read_back = t.make(&path);
    const mode_t before = mode_of(path);
    std::string got;
    std::thread reader([&] { got = read_back(); });
    {
      OutputFile out(path, {});
      out.write(kNew);
      EXPECT_EQ(out.commit().reason(), "") << t.what;
      EXPECT_FALSE(out.replaces()) << t.what;
    }
    reader.join();
    EXPECT_EQ(got, kNew) << t.what;
    EXPECT_EQ(mode_of(path), before) << t.what << ": it is what it was";
  }
}

// A descriptor on a regular file (a shell's >> redirection) is written where
// it stands: the file is added to, not replaced.
TEST(Output, ADescriptorOnAFileAddsToIt) {
  TempDir dir;
  const std::string file = dir.file("log.txt");
  write_file(file, "before\n");
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND));
  struct stat was {};
  ASSERT_EQ(stat(file.c_str(), &was), 0);
  OutputFile out = OutputFile::descriptor(fd.get(), {});
  out.write(kNew);
  ASSERT_EQ(out.commit().reason(), "");
  EXPECT_EQ(file_bytes(file), "before\n" + std::string(kNew));
  struct stat now {};
  ASSERT_EQ(stat(file.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);
}

TEST(Output, DirectoriesAndForbiddenFilesAreRefusedAndNothingIsTouched) {
  TempDir dir;
  const std::string data = dir.file("PERSON.DAT");
  write_file(data, "the riders");
  fs::create_directory(dir.file("adir"));
  fs::create_symlink(data, dir.file("link.csv"));
  fs::create_hard_link(data, dir.file("hard.csv"));
  const ForbiddenOutput forbidden[] = {{data, "a data file of the data directory"},
                                       {dir.file("LOG.DAT"), "a data file of the data directory"}};
  const UniqueFd on_data(::open(data.c_str(), O_WRONLY | O_APPEND));
  const struct {
    const char* what;
    std::function<OutputFile()> open;
    int err;
    std::string reason;
  } cases[] = {
      {"a directory", [&] { return OutputFile(dir.file("adir"), forbidden); }, EISDIR,
       "replace " + dir.file("adir") + ": Is a directory"},
      {"the file", [&] { return OutputFile(data, forbidden); }, 0,
       "it is a data file of the data directory"},
      {"a link to it", [&] { return OutputFile(dir.file("link.csv"), forbidden); }, 0,
       "it is a data file of the data directory"},
      {"a hard link to it", [&] { return OutputFile(dir.file("hard.csv"), forbidden); }, 0,
       "it is a data file of the data directory"},
      {"its name while it is missing", [&] { return OutputFile(dir.file("LOG.DAT"), forbidden); },
       0, "it is a data file of the data directory"},
      {"a descriptor open on it", [&] { return OutputFile::descriptor(on_data.get(), forbidden); },
       0, "it is a data file of the data directory"},
  };
  const std::vector<std::string> names = file_names(dir.path());
  for (const auto& c : cases) {
    OutputFile out = c.open();
    EXPECT_TRUE(out.refused()) << c.what;
    EXPECT_EQ(out.status().err(), c.err) << c.what;
    EXPECT_EQ(out.status().reason(), c.reason) << c.what;
    EXPECT_FALSE(out.write(kNew)) << c.what;
    EXPECT_EQ(file_names(dir.path()), names) << c.what << ": nothing made";
  }
  EXPECT_EQ(file_bytes(data), "the riders");
  EXPECT_TRUE(fs::is_empty(dir.file("adir")));
  // Checked alone, as the printer's file is when the program starts: the
  // directory is left to the write.
  EXPECT_EQ(forbidden_output(dir.file("link.csv"), forbidden).reason(),
            "it is a data file of the data directory");
  EXPECT_TRUE(forbidden_output(dir.file("adir"), forbidden).ok());
  EXPECT_TRUE(forbidden_output(dir.file("other.csv"), forbidden).ok());
}

TEST(Output, AFailedOrAbandonedOutputLeavesTheOldFileAndNothingElse) {
  TempDir dir;
  const std::string file = dir.file("out.csv");
  write_file(file, "old");
  {
    const FileSizeLimit full(OutputFile::kWriteBytes / 2);
    OutputFile out(file, {});
    EXPECT_FALSE(out.write(std::string(OutputFile::kWriteBytes, 'x')));
    EXPECT_EQ(out.status().err(), EFBIG);
    EXPECT_EQ(out.commit().reason(), "write " + file + ": File too large");
  }
  {
    OutputFile out(file, {});
    out.write(kNew);
  }  // never committed
  EXPECT_EQ(file_bytes(file), "old");
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"out.csv"});
}

// A child writes an output and waits; the signal `sig` arrives. Under the
// default the child dies of it, under a handler like the terminal's (which
// puts the default back and raises the signal again) too, and under a
// handler that returns it lives on and completes the output; under a
// handler that ends the process with another signal (the terminal's deadline
// with the hang-up it was ending for) the child dies of that one.
enum class Found { kDefault, kEndingHandler, kReturningHandler, kHangUpHandler };
void on_signal_end(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
}
void on_signal_return(int) {}
void on_signal_hang_up(int) {
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
}

TEST(Output, ASignalThatEndsTheProcessRemovesTheNewFileFirst) {
  const struct {
    int sig;
    Found found;
  } cases[] = {{SIGTERM, Found::kDefault},
               {SIGHUP, Found::kEndingHandler},
               {SIGINT, Found::kDefault},
               {SIGUSR1, Found::kReturningHandler},
               {SIGALRM, Found::kHangUpHandler}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.file("out.pdf");
    write_file(file, "old");
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.found == Found::kEndingHandler) signal(c.sig, on_signal_end);
      if (c.found == Found::kReturningHandler) signal(c.sig, on_signal_return);
      if (c.found == Found::kHangUpHandler) signal(c.sig, on_signal_hang_up);
      // Held until it is waited for, so that it cannot come before the wait.
      sigset_t held, none;
      sigemptyset(&held);
      sigaddset(&held, c.sig);
      sigprocmask(SIG_BLOCK, &held, &none);
      OutputFile out(file, {});
      out.write(kNew);
      ::write(told[1], "w", 1);
      sigsuspend(&none);
      // What the handler raised again waited for the held mask to go.
      sigprocmask(SIG_SETMASK, &none, nullptr);
      _exit(out.commit().ok() ? 0 : 1);  // a returning handler lets it live
    }
    ::close(told[1]);
    char c1 = 0;
    ASSERT_EQ(::read(told[0], &c1, 1), 1);
    ::close(told[0]);
    EXPECT_EQ(file_names(dir.path()).size(), 2u) << "the new file is there while it is written";
    ASSERT_EQ(kill(child, c.sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.found == Found::kReturningHandler) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(c.sig);
      EXPECT_EQ(file_bytes(file), kNew);
    } else {
      const int dies_of = c.found == Found::kHangUpHandler ? SIGHUP : c.sig;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == dies_of) << strsignal(c.sig);
      EXPECT_EQ(file_bytes(file), "old") << strsignal(c.sig);
    }
    EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"out.pdf"}) << strsignal(c.sig);
  }
}

}  // namespace
}  // namespace cz::testkit
