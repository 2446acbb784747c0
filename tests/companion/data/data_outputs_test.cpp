// The outputs a user names for export --out, cadenzo pdf and summary --plot,
// as a user meets them: a file of the data directory, the command's own
// input or a directory refused with exit code 2 and nothing touched; a FIFO,
// a pseudo-terminal, a descriptor and /dev/stdout written directly; a file
// replaced keeps its mode and owner; a full disk, a signal or a power loss
// never leaves half an output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/output.h"
#include "tests/companion/data/data_kit.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

extern char** environ;

// The charts of summary --plot lay their texts out through fontconfig, whose
// own allocations live until the process ends: not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrinterBytes = "\rA PRINTOUT\r\n\f";

// A data directory `data` inside the directory the commands start in, with
// the five fixtures and a printer file.
class DataOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(data);
    fill(data);
    write_file(data + "/PRINTER.TXT", kPrinterBytes);
  }
  // cadenzo --data data ARGS..., started in `start`.
  Ran run(std::vector<std::string> args) {
    ScopedCwd here(start.path());
    return cadenzo("data", std::move(args));
  }
  // Every file of the data directory with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(data))
      all[e.path().filename()] =
          fs::is_regular_file(e.symlink_status()) ? file_bytes(e.path()) : "(not a file)";
    return all;
  }
  std::string calorie_csv() const { return file_bytes(fixture("CALORIE.csv")); }

  TempDir start;
  const std::string data = start.file("data");
};

TEST_F(DataOutputs, TheDataDirectorysFilesTheInputAndDirectoriesAreRefused) {
  fs::create_symlink("PERSON.DAT", data + "/riders.csv");
  fs::create_hard_link(data + "/BIKE.DAT", data + "/bikes.csv");
  fs::create_symlink("LOG.DAT", data + "/miles.svg");
  fs::create_symlink("PRINTER.TXT", data + "/printer.pdf");
  fs::create_directory(data + "/sub");
  const std::string data_file = "it is a data file of the data directory; nothing written\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"export", "PERSON", "--out", "data/PERSON.DAT"},
       "cadenzo export: cannot write 'data/PERSON.DAT': " + data_file},
      {{"export", "LOG", "--out", "data/LOG.K01"},
       "cadenzo export: cannot write 'data/LOG.K01': it is a key file of the data directory; "
       "nothing written\n"},
      {{"export", "LOG", "--out", "data/LOG.DAT-journal"},
       "cadenzo export: cannot write 'data/LOG.DAT-journal': it is the journal of a data file of "
       "the data directory; nothing written\n"},
      {{"export", "LOG", "--out", "data/riders.csv"},
       "cadenzo export: cannot write 'data/riders.csv': " + data_file},
      {{"export", "LOG", "--out", "data/bikes.csv"},
       "cadenzo export: cannot write 'data/bikes.csv': " + data_file},
      {{"export", "LOG", "--out", "data/sub"},
       "cadenzo export: cannot write 'data/sub': Is a directory; nothing written\n"},
      {{"summary", "--plot", "data/miles.svg"},
       "cadenzo summary: cannot write 'data/miles.svg': " + data_file},
      {{"pdf", "data/PRINTER.TXT", "data/CALORIE.DAT"},
       "cadenzo pdf: cannot write 'data/CALORIE.DAT': " + data_file},
      {{"pdf", "data/PRINTER.TXT", "data/PRINTER.TXT"},
       "cadenzo pdf: cannot write 'data/PRINTER.TXT': it is the printer file being read; nothing "
       "written\n"},
      {{"pdf", "data/PRINTER.TXT", "data/printer.pdf"},
       "cadenzo pdf: cannot write 'data/printer.pdf': it is the printer file being read; nothing "
       "written\n"},
  };
  const auto before = files();
  for (const auto& c : cases) {
    const Ran r = run(c.args);
    EXPECT_EQ(r.code, 2) << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_EQ(files(), before) << c.args.back() << ": something was touched";
  }
  EXPECT_EQ(run({"check"}).code, 0);
}

// Each target is made by `make`, which returns what reads the output at the
// other end.
TEST_F(DataOutputs, AFifoATerminalAndADescriptorAreWrittenDirectly) {
  const struct {
    const char* what;
    std::function<std::function<std::string()>(std::string* path)> make;
  } targets[] = {
      {"a FIFO",
       [&](std::string* path) -> std::function<std::string()> {
         *path = start.file("fifo");
         EXPECT_EQ(mkfifo(path->c_str(), 0600), 0);
         return [p = *path] { return file_bytes(p); };
       }},
      {"a pseudo-terminal",
       [&](std::string* path) -> std::function<std::string()> {
         int master = -1, slave = -1;
         char name[256];
         termios raw{};
         cfmakeraw(&raw);
         EXPECT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
         *path = name;
         auto ends = std::make_shared<std::pair<UniqueFd, UniqueFd>>(master, slave);
         const std::size_t size = calorie_csv().size();
         return [ends, size] {
           std::string got(size, '\0');
           std::size_t at = 0;
           while (at < size) {
             const ssize_t n = ::read(ends->first.get(), got.data() + at, size - at);
             if (n <= 0) break;
             at += static_cast<std::size_t>(n);
           }
           return got.substr(0, at);
         };
       }},
  };
  for (const auto& t : targets) {
    std::string path;
    const auto read_back = t.make(&path);
    std::string got;
    std::thread reader([&] { got = read_back(); });
    const Ran r = run({"export", "CALORIE", "--out", path});
    reader.join();
    EXPECT_EQ(r.code, 0) << t.what << ": " << r.err;
    EXPECT_EQ(got, calorie_csv()) << t.what;
  }
  // A link to this process's standard output, which the runner captures.
  fs::create_symlink("/proc/self/fd/1", start.file("to-stdout"));
  for (const char* out : {"to-stdout", "-"}) {
    const Ran r = run({"export", "CALORIE", "--out", out});
    EXPECT_EQ(r.code, 0) << out << ": " << r.err;
    EXPECT_EQ(r.out, calorie_csv()) << out;
  }
  EXPECT_TRUE(fs::is_symlink(start.file("to-stdout")));
}

// /dev/stdout itself, in a mount namespace of its own with a /dev of its own
// (the machine's /dev is never written), for root and an ordinary user. The
// data directory is one this process has not taken.
TEST(DataOutputsDevStdout, IsStandardOutputForEveryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  TempDir empty;
  fs::permissions(empty.path(), static_cast<fs::perms>(0777));
  const std::string own_dev =
      "mount -t tmpfs -o mode=755 tmpfs /dev && ln -s /proc/self/fd/1 /dev/stdout && exec \"$@\"";
  for (const bool ordinary : {false, true}) {
    std::vector<std::string> argv = {"unshare", "-m", "sh", "-c", own_dev, "sh"};
    if (ordinary)
      argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    for (const std::string& a :
         cadenzo_in(empty.path(), {"export", "CALORIE", "--out", "/dev/stdout"}))
      argv.push_back(a);
    const ProcessResult r = run_process(argv);
    if (r.code != 0 && r.err.find("unshare") != std::string::npos)
      GTEST_SKIP() << "no mount namespace here: " << r.err;
    EXPECT_EQ(r.code, 0) << (ordinary ? "nobody: " : "root: ") << r.err;
    EXPECT_EQ(r.out, "WEIGHT,SPEED\r\n") << (ordinary ? "nobody" : "root");
  }
}

TEST_F(DataOutputs, AReplacedFileKeepsItsModeAndOwner) {
  const std::string out = start.file("weights.csv");
  write_file(out, "an older export");
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(run({"export", "CALORIE", "--out", "weights.csv"}).code, 0);
  EXPECT_EQ(file_bytes(out), calorie_csv());
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
}

TEST_F(DataOutputs, AFullDiskLeavesTheOldChartOrNone) {
  write_file(start.file("old.png"), "an older chart");
  {
    const FileSizeLimit full(4096);  // room for the table, not for a chart
    for (const char* plot : {"old.png", "new.png"}) {
      const Ran r = run({"summary", "--plot", plot});
      EXPECT_EQ(r.code, 1) << plot;
      EXPECT_EQ(r.err,
                "cadenzo summary: cannot write '" + std::string(plot) + "': File too large\n");
    }
  }
  EXPECT_EQ(file_bytes(start.file("old.png")), "an older chart");
  EXPECT_EQ(file_names(start.path()), (std::vector<std::string>{"data", "old.png"}));
}

// cadenzo pdf reading a printer stream from a FIFO that has not ended, when
// a signal ends it: the old PDF is as it was and the new one is gone.
TEST_F(DataOutputs, ASignalLeavesTheOldPdfAndNoTemporaryFile) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string fifo = start.file("stream");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_file(start.file("out.pdf"), "the PDF of last week");
    const std::vector<std::string> args = cadenzo_in(data, {"pdf", fifo, start.file("out.pdf")});
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const UniqueFd stream(::open(fifo.c_str(), O_WRONLY));
    ASSERT_TRUE(stream);
    ASSERT_EQ(::write(stream.get(), kPrinterBytes.data(), kPrinterBytes.size()),
              static_cast<ssize_t>(kPrinterBytes.size()));
    // It is writing once its new file is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (file_names(start.path()).size() < 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(file_names(start.path()).size(), 4u) << "no new file beside out.pdf";
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
    EXPECT_EQ(file_bytes(start.file("out.pdf")), "the PDF of last week") << strsignal(sig);
    fs::remove(fifo);
    EXPECT_EQ(file_names(start.path()), (std::vector<std::string>{"data", "out.pdf"}))
        << strsignal(sig);
  }
}

TEST_F(DataOutputs, APrinterStreamLongerThanTheLimitIsRefused) {
  const std::string huge = start.file("huge.prn");
  {
    const UniqueFd fd(::open(huge.c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(ftruncate(fd.get(), (std::int64_t{1} << 30) + 1), 0);  // sparse: no disk taken
  }
  const Ran r = run({"pdf", "huge.prn", "out.pdf"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo pdf: cannot write 'out.pdf': the printer stream is longer than 1 GiB, the "
            "most laid out as a PDF\n");
  EXPECT_EQ(file_names(start.path()), (std::vector<std::string>{"data", "huge.prn"}));
}

// ---- power loss -----------------------------------------------------------------

// A disk whose power goes at one step of putting a new output in place:
// what the new file held that was not synced is lost, and a rename the
// directory's sync did not follow is undone. Each call then fails, as the
// machine stopped there.
struct OutputPowerLoss {
  enum Step { kDatasync, kRename, kDirectorySync };
  static inline Step at = kRename;
  static inline off_t synced = 0;        // of the new file, at its last sync
  static inline std::string whole_new;   // what the new file held when renamed
  static inline std::string old_target;  // what the name held before the rename
  static inline std::string target;

  static int datasync(int fd) {
    if (at == kDatasync) {
      errno = EIO;
      return -1;
    }
    struct stat st {};
    fstat(fd, &st);
    synced = st.st_size;
    return ::fdatasync(fd);
  }
  static int rename(const char* from, const char* to) {
    whole_new = file_bytes(from);
    old_target = file_bytes(to);
    target = to;
    if (truncate(from, synced) != 0 || ::rename(from, to) != 0) return -1;
    if (at != kRename) return 0;
    errno = EIO;
    return -1;
  }
  static int sync_directory(int) {
    if (at != kDirectorySync) return 0;
    write_file(target, old_target);  // the rename never reached the disk
    errno = EIO;
    return -1;
  }
  static const OutputDisk& disk() {
    static const OutputDisk d{::write, datasync, rename, sync_directory};
    return d;
  }
};

TEST_F(DataOutputs, APowerLossLeavesTheOldOutputOrTheWholeNewOne) {
  const struct {
    const char* what;
    std::vector<std::string> args;
  } commands[] = {
      {"export --out", {"export", "LOG", "--out", "out"}},
      {"cadenzo pdf", {"pdf", "data/PRINTER.TXT", "out"}},
  };
  const OutputPowerLoss::Step steps[] = {OutputPowerLoss::kDatasync, OutputPowerLoss::kRename,
                                         OutputPowerLoss::kDirectorySync};
  for (const auto& c : commands) {
    for (const OutputPowerLoss::Step step : steps) {
      write_file(start.file("out"), "the output of an earlier run");
      OutputPowerLoss::at = step;
      OutputPowerLoss::synced = 0;
      OutputPowerLoss::whole_new.clear();
      use_output_disk(OutputPowerLoss::disk());
      run(c.args);
      use_output_disk(system_output_disk());
      const std::string after = file_bytes(start.file("out"));
      const bool whole = !OutputPowerLoss::whole_new.empty() && after == OutputPowerLoss::whole_new;
      EXPECT_TRUE(after == "the output of an earlier run" || whole)
          << c.what << ", power lost at step " << step << ": the output holds " << after.size()
          << " bytes";
      EXPECT_EQ(file_names(start.path()), (std::vector<std::string>{"data", "out"})) << c.what;
    }
  }
}

}  // namespace
}  // namespace cz::testkit
