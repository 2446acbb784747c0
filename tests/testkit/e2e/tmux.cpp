#include "tests/testkit/e2e/tmux.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "runtime/owned.h"

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSession = "e2e";
constexpr const char* kPasteBuffer = "e2e-paste";
// Pasted into the pane after the program's end; its echo (ESC as ^[) shows
// whether it came bracketed.
constexpr const char* kPasteProbe = "CZ-PASTE";
constexpr const char* kBracketedEcho = "^[[200~CZ-PASTE";
constexpr std::chrono::milliseconds kEchoPatience{3000};
constexpr std::chrono::milliseconds kPollInterval{20};

// Prints the exit code and the terminal's modes after the program, then keeps
// the pane (and so its screen) alive for the test to read.
constexpr const char* kRunScript = R"(#!/bin/sh
# TmuxPane's runner: $1 is the TERM to give the program, the rest its command.
TERM=$1
export TERM
shift
ulimit -c 0
"$@"
code=$?
modes=$(stty -a | tr -s ' ;\n' '\n\n\n' | grep -x -E -e '-?(icanon|echo|isig|icrnl|ixon|opost)' | tr '\n' ' ')
printf 'CZ-EXIT=%s\nCZ-STTY=%s\n' "$code" "$modes"
exec sleep 3600
)";

int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string without_trailing_blanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// ANSI colour index 0-7 -> PC colour; the same swap (red/blue, yellow/cyan)
// maps PC colours back.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// --- capture-pane -e -------------------------------------------------------

struct Pen {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

std::vector<int> sgr_parameters(std::string_view text) {
  std::vector<int> params;
  int value = 0;
  bool any = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      value = value * 10 + (ch - '0');
      any = true;
    } else if (ch == ';' || ch == ':') {
      params.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  params.push_back(any ? value : 0);
  return params;
}

// The SGR parameters of a ground's colours: `ground` + 0-7 the colours 0-7,
// + 60-67 the bright ones 8-15, + 9 the terminal's default.
constexpr int kForeground = 30, kBackground = 40;

// The colour index SGR parameter `n` gives `ground`, -1 for the default;
// nothing when `n` sets no colour of that ground.
std::optional<int> sgr_colour(int n, int ground) {
  if (n >= ground && n <= ground + 7) return n - ground;
  if (n >= ground + 60 && n <= ground + 67) return n - ground - 60 + 8;
  if (n == ground + 9) return -1;
  return std::nullopt;
}

void apply_sgr(Pen& pen, const std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) {
      pen = Pen{};
    } else if (n == 1) {
      pen.bold = true;
    } else if (n == 22) {
      pen.bold = false;
    } else if (n == 5 || n == 6) {
      pen.blink = true;
    } else if (n == 25) {
      pen.blink = false;
    } else if (n == 7) {
      pen.reverse = true;
    } else if (n == 27) {
      pen.reverse = false;
    } else if (const std::optional<int> fg = sgr_colour(n, kForeground)) {
      pen.fg = *fg;
    } else if (const std::optional<int> bg = sgr_colour(n, kBackground)) {
      pen.bg = *bg;
    } else if ((n == 38 || n == 48) && i + 1 < p.size()) {
      int colour = -1;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = p[i + 2];
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = 256;  // true colour: no PC colour
        i += 4;
      }
      (n == 38 ? pen.fg : pen.bg) = colour;
    }
  }
}

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

Screen parse_capture(const std::string& capture, int rows, int cols) {
  Screen screen;
  screen.rows = rows;
  screen.cols = cols;
  screen.cells.assign(static_cast<std::size_t>(rows * cols), TermCell{});
  Pen pen;  // tmux carries the pen from one line to the next
  int row = 0;
  int col = 0;
  for (std::size_t i = 0; i < capture.size();) {
    const unsigned char ch = static_cast<unsigned char>(capture[i]);
    if (ch == '\n') {
      ++row;
      col = 0;
      ++i;
    } else if (ch == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') {
        apply_sgr(pen, sgr_parameters(std::string_view(capture).substr(i + 2, end - i - 2)));
      }
      i = end + 1;
    } else if (ch == 0x1B) {
      i += 2;  // a charset designation or other short escape: no cell
    } else if (ch < 0x20) {
      ++i;  // SO, SI: no cell
    } else {
      const std::size_t n = std::min(utf8_length(ch), capture.size() - i);
      if (row < rows && col < cols) {
        TermCell& cell = screen.cells[static_cast<std::size_t>(row * cols + col)];
        cell.text = capture.substr(i, n);
        cell.fg = pen.fg;
        cell.bg = pen.bg;
        cell.bold = pen.bold;
        cell.blink = pen.blink;
        cell.reverse = pen.reverse;
        cell.reported = true;
      }
      ++col;
      i += n;
    }
  }
  return screen;
}

std::string make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "cz-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool is_child_of(const std::string& pid_dir, pid_t parent) {
  std::ifstream stat(pid_dir + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // pid (comm) state ppid ...: comm may hold blanks, so start after its ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  pid_t ppid = 0;
  rest >> state >> ppid;
  return ppid == parent;
}

}  // namespace

std::string build_path(std::string_view relative) {
  const char* from_ctest = std::getenv("CADENZO_BUILD");
  const std::string root = from_ctest != nullptr && *from_ctest != '\0' ? from_ctest : CZ_BUILD_DIR;
  return (fs::path(root) / relative).string();
}

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::optional<std::string>& input) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (input) {
      dup2(in[0], 0);
    } else {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  UniqueFd to_child(in[1]);
  UniqueFd from_child[2] = {UniqueFd(out[0]), UniqueFd(err[0])};
  if (input) {
    std::string_view rest = *input;
    while (!rest.empty()) {
      const ssize_t n = write(to_child.get(), rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  to_child.close();

  ProcessResult result;
  pollfd fds[2] = {{from_child[0].get(), POLLIN, 0}, {from_child[1].get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(n));
      } else {
        from_child[k].close();
        fds[k].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.code = exit_code(status);
  return result;
}

int TermCell::pc_attr() const {
  int fore = 7;
  if (fg >= 0 && fg < 8) {
    fore = kAnsiToPc[fg] + (bold ? 8 : 0);
  } else if (fg >= 8 && fg < 16) {
    fore = kAnsiToPc[fg - 8] + 8;
  } else if (fg >= 16) {
    return -1;  // a colour no PC has
  }
  int back = 0;
  if (bg >= 8) return -1;  // PC backgrounds are 0-7
  if (bg >= 0) back = kAnsiToPc[bg];
  return fore | back << 4 | (blink ? 0x80 : 0);
}

std::string Screen::row_text(int row) const {
  std::string s;
  for (int c = 1; c <= cols; ++c) s += at(row, c).text;
  return s;
}

bool ExitState::has_mode(std::string_view mode) const {
  for (const std::string& m : modes) {
    if (m == mode) return true;
  }
  return false;
}

bool ExitState::terminal_normal() const {
  return has_mode("icanon") && has_mode("echo") && has_mode("isig") && has_mode("icrnl") &&
         !alternate_screen && cursor_visible && !paste_bracketed;
}

std::string ExitState::describe() const {
  std::string s = "exit code " + std::to_string(code) + ", modes:";
  for (const std::string& m : modes) s += " " + m;
  s += alternate_screen ? ", alternate screen on" : ", main screen";
  s += cursor_visible ? ", cursor visible" : ", cursor hidden";
  s += paste_bracketed ? ", bracketed paste on (or no echo)" : "";
  return s;
}

bool TmuxPane::available() {
  static const bool found = [] {
    try {
      return run_process({"tmux", "-V"}).code == 0;
    } catch (const std::exception&) {
      return false;
    }
  }();
  return found;
}

TmuxPane::TmuxPane(std::vector<std::string> command, PaneOptions options)
    : dir_(make_temp_dir()), socket_(dir_ + "/tmux.sock"), cwd_(options.cwd) {
  std::ofstream(dir_ + "/run.sh") << kRunScript;
  if (cwd_.empty()) {
    cwd_ = dir_ + "/work";
    fs::create_directory(cwd_);
    own_cwd_ = true;
  }
  std::vector<std::string> args = {"new-session",
                                   "-d",
                                   "-s",
                                   kSession,
                                   "-x",
                                   std::to_string(options.cols),
                                   "-y",
                                   std::to_string(options.rows),
                                   "-c",
                                   cwd_,
                                   "--",
                                   "sh",
                                   dir_ + "/run.sh",
                                   options.term,
                                   "env",
                                   "-u",
                                   "LC_ALL",
                                   "LANG=C.UTF-8"};
  args.insert(args.end(), options.env.begin(), options.env.end());
  args.insert(args.end(), command.begin(), command.end());
  const ProcessResult started = run_process([&] {
    std::vector<std::string> argv = {"env",   "LANG=C.UTF-8", "tmux",     "-S",
                                     socket_, "-f",           "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }());
  if (started.code != 0) {
    ADD_FAILURE() << "tmux could not start the pane: " << started.err;
    throw std::runtime_error("tmux new-session failed");
  }
  tmux({"set-option", "-g", "status", "off"});
}

TmuxPane::~TmuxPane() {
  tmux({"kill-server"});
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string TmuxPane::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"env", "LANG=C.UTF-8", "tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv).out;
}

void TmuxPane::keys(std::initializer_list<std::string_view> names) const {
  std::vector<std::string> args = {"send-keys", "-t", kSession};
  for (std::string_view n : names) args.emplace_back(n);
  tmux(args);
}

void TmuxPane::text(std::string_view utf8) const {
  tmux({"send-keys", "-t", kSession, "-l", "--", std::string(utf8)});
}

void TmuxPane::paste(std::string_view text) const {
  tmux({"set-buffer", "-b", kPasteBuffer, "--", std::string(text)});
  // -p: the brackets, if the program asked; -r: LF as it is, not made CR.
  tmux({"paste-buffer", "-p", "-r", "-d", "-b", kPasteBuffer, "-t", kSession});
}

void TmuxPane::bytes(std::string_view raw) const {
  std::vector<std::string> args = {"send-keys", "-t", kSession, "-H"};
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : raw) args.push_back({kHex[b >> 4], kHex[b & 15]});
  tmux(args);
}

std::vector<std::string> TmuxPane::rows() const {
  std::vector<std::string> lines = split_lines(tmux({"capture-pane", "-p", "-t", kSession}));
  for (std::string& l : lines) l = without_trailing_blanks(l);
  return lines;
}

Screen TmuxPane::screen() const {
  int cols = 0;
  int rows = 0;
  std::istringstream(format("#{pane_width} #{pane_height}")) >> cols >> rows;
  return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession}), rows, cols);
}

bool TmuxPane::wait_until(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxPane::wait_for(std::string_view text, std::chrono::milliseconds timeout) const {
  // Rows joined where a line wrapped, so that a long message is found whole.
  return wait_until(
      [&] {
        const std::string joined = tmux({"capture-pane", "-p", "-J", "-t", kSession});
        for (const std::string& line : split_lines(joined)) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

std::string TmuxPane::dump() const {
  std::string s = "screen:\n";
  int n = 0;
  for (const std::string& row : rows()) {
    ++n;
    if (n < 10) s += ' ';
    s += std::to_string(n) + "|" + row + "\n";
  }
  return s;
}

std::string TmuxPane::format(std::string_view fmt) const {
  return without_trailing_blanks(
      split_lines(tmux({"display-message", "-p", "-t", kSession, std::string(fmt)})).at(0));
}

void TmuxPane::resize(int cols, int rows) const {
  tmux({"resize-window", "-t", kSession, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

pid_t TmuxPane::program_pid() const {
  const pid_t shell = static_cast<pid_t>(std::atol(format("#{pane_pid}").c_str()));
  if (shell <= 0) return 0;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (is_child_of(entry.path().string(), shell)) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

void TmuxPane::signal(int sig) const {
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0) << "the program is not running";
  kill(pid, sig);
}

void TmuxPane::record_output() const {
  tmux({"pipe-pane", "-O", "-t", kSession, "cat >> '" + dir_ + "/output.log'"});
}

std::string TmuxPane::output() const {
  std::ifstream in(dir_ + "/output.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<ExitState> TmuxPane::wait_for_exit(std::chrono::milliseconds timeout) const {
  std::string text;
  const bool ended = wait_until(
      [&] {
        text.clear();
        for (const std::string& row : rows()) text += row + "\n";
        return text.find("CZ-STTY=") != std::string::npos;
      },
      timeout);
  if (!ended) return std::nullopt;

  ExitState state;
  const std::size_t code_at = text.find("CZ-EXIT=");
  if (code_at != std::string::npos) state.code = std::atoi(text.c_str() + code_at + 8);
  const std::size_t modes_at = text.find("CZ-STTY=") + 8;
  std::istringstream modes(text.substr(modes_at, text.find('\n', modes_at) - modes_at));
  for (std::string m; modes >> m;) state.modes.push_back(m);
  const std::string flags = format("#{alternate_on} #{cursor_flag}");
  state.alternate_screen = flags.substr(0, 1) != "0";
  state.cursor_visible = flags.size() >= 3 && flags[2] == '1';
  // Without echo nothing shows: the paste counts as bracketed, and the
  // modes already say the terminal is not normal.
  paste(kPasteProbe);
  std::string echoed;
  if (wait_until(
          [&] {
            echoed = tmux({"capture-pane", "-p", "-J", "-t", kSession});
            return echoed.find(kPasteProbe) != std::string::npos;
          },
          kEchoPatience)) {
    state.paste_bracketed = echoed.find(kBracketedEcho) != std::string::npos;
  }
  return state;
}

std::string Screen::text(int row, int col, int n) const {
  std::string out;
  for (int c = col; c < col + n; ++c) out += at(row, c).text;
  return out;
}

std::string cadenzo_binary() {
  return build_path("frame/cadenzo");
}

std::vector<std::string> cadenzo_in(const std::string& dir, std::vector<std::string> more) {
  more.insert(more.begin(), {cadenzo_binary(), "--data", dir});
  return more;
}

bool shows(const TmuxPane& pane, int row, int col, const std::string& text) {
  int cells = 0;
  for (unsigned char c : text) cells += (c & 0xC0) != 0x80 ? 1 : 0;  // UTF-8 characters
  return pane.wait_until([&] { return pane.screen().text(row, col, cells) == text; });
}

bool gone(const TmuxPane& pane, std::string_view text) {
  return pane.wait_until([&] {
    for (const std::string& row : pane.rows())
      if (row.find(text) != std::string::npos) return false;
    return true;
  });
}

bool cursor_at(const TmuxPane& pane, int row, int col) {
  const std::string want = std::to_string(row - 1) + "," + std::to_string(col - 1);
  return pane.wait_until([&] { return pane.format("#{cursor_y},#{cursor_x}") == want; });
}

std::size_t bells(const TmuxPane& pane) {
  const std::string out = pane.output();
  return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\a'));
}

bool rang_bell(const TmuxPane& pane, std::size_t before) {
  return pane.wait_until([&] { return bells(pane) > before; });
}

void type_field(const TmuxPane& pane, const std::string& text) {
  pane.keys({"C-Home"});
  pane.text(text);
  pane.keys({"Enter"});
}

void choose_menu_entry(const TmuxPane& pane, int downs) {
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  for (int i = 0; i < downs; ++i) pane.keys({"Down"});
  pane.keys({"Enter"});
}

void ProgramTest::SetUp() {
  CZ_REQUIRE_TMUX();
}

void open_empty_list(const TmuxPane& pane, int downs, std::string_view title) {
  choose_menu_entry(pane, downs);
  ASSERT_TRUE(pane.wait_for(title)) << pane.dump();
  ASSERT_TRUE(pane.wait_for("Record will be Added")) << pane.dump();
}

void expect_end(const TmuxPane& pane, int code, const std::string& what) {
  const auto end = pane.wait_for_exit();
  ASSERT_TRUE(end) << what << (what.empty() ? "" : "\n") << pane.dump();
  EXPECT_EQ(end->code, code) << what;
  EXPECT_TRUE(end->terminal_normal()) << what << (what.empty() ? "" : ": ") << end->describe();
}

void leave_menu(const TmuxPane& pane) {
  pane.keys({"Escape"});
  expect_end(pane, 0);
}

void leave_program(const TmuxPane& pane, std::string_view window) {
  pane.keys({"Escape"});
  ASSERT_TRUE(gone(pane, window)) << pane.dump();
  leave_menu(pane);
}

}  // namespace cz::testkit
