#include "tests/e2e/xterm/xterm_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "runtime/owned.h"

extern char** environ;

namespace cz::testkit {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{20};
constexpr std::chrono::milliseconds kStopGrace{2000};
constexpr const char* kTitle = "cadenzo-e2e-xterm";

// Runs the command, then leaves its exit code in the file $1 (written whole,
// so that a reader never sees half of it). xterm closes when it ends.
constexpr const char* kRunScript = R"(#!/bin/sh
out=$1
shift
"$@"
echo $? > "$out.part" && mv "$out.part" "$out"
)";

// Variables that would let the user's settings change what xterm does.
const char* const kDropped[] = {"XENVIRONMENT",
                                "XAPPLRESDIR",
                                "XUSERFILESEARCHPATH",
                                "XFILESEARCHPATH",
                                "LC_ALL",
                                "LC_CTYPE",
                                "DISPLAY",
                                "HOME",
                                "LANG",
                                "TERM"};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The environment of this process less kDropped, plus `added` ("NAME=value").
std::vector<std::string> environment(const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const char* d : kDropped) dropped = dropped || name == d;
    if (!dropped) env.emplace_back(entry);
  }
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts a program in a process group of its own, which the kernel kills
// when this process dies; its output and errors go to `log`. `inherit` is a
// descriptor the program keeps.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
            int inherit = -1) {
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    if (out < 0 || null < 0) _exit(127);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (inherit >= 0) fcntl(inherit, F_SETFD, 0);
    execvpe(args[0], args.data(), envp.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  return pid;
}

bool has_ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Ends a process group started by spawn(): politely first.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  const auto deadline = Clock::now() + kStopGrace;
  while (Clock::now() < deadline) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(kPollInterval);
  }
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "xterm: cannot load font ...", "Warning: Cannot convert string ... to type
// FontStruct", "unable to open font": each word differs, the font does not.
bool mentions_font(std::string_view line) {
  std::string lower(line);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("font") != std::string::npos;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

XtermWindow::XtermWindow(std::vector<std::string> command) {
  try {
    start_server();
    start_xterm(command);
    focus_window();
  } catch (...) {
    stop(xterm_);
    stop(server_);
    throw;
  }
}

XtermWindow::~XtermWindow() {
  stop(xterm_);
  stop(server_);
}

void XtermWindow::fail(const std::string& what) const {
  ADD_FAILURE() << what << "\n" << describe();
  throw std::runtime_error(what);
}

void XtermWindow::start_server() {
  // Xvfb writes the display number it found free to the descriptor, once it
  // accepts connections.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const UniqueFd from_server(fds[0]);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset",
                   "-screen", "0", "800x600x24"},
                  environment({}), dir_.file("xvfb.log"), fds[1]);
  ::close(fds[1]);
  std::string number;
  const auto deadline = Clock::now() + kPatience;
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{from_server.get(), POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    char buf[16];
    const ssize_t n = ready > 0 ? read(from_server.get(), buf, sizeof buf) : -1;
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  if (number.empty() || number.back() != '\n') {
    fail("the X server (Xvfb) did not start; scripts/deps.sh installs it");
  }
  // The colon put in front of the number itself, not ":" + text: GCC 12 at
  // -O3 takes that for an overlapping copy (-Wrestrict), which fails a
  // Release build with -Werror.
  display_ = trimmed(number).insert(0, 1, ':');
}

void XtermWindow::start_xterm(const std::vector<std::string>& command) {
  const std::string home = dir_.file("home");
  if (mkdir(home.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
  std::ofstream(dir_.file("run.sh")) << kRunScript;
  std::vector<std::string> argv = {"xterm",
                                   "-name",
                                   "cadenzo-e2e",
                                   "-title",
                                   kTitle,
                                   "-geometry",
                                   "80x25+0+0",
                                   "-l",
                                   "-lf",
                                   dir_.file("output"),
                                   "-e",
                                   "sh",
                                   dir_.file("run.sh"),
                                   dir_.file("exit")};
  argv.insert(argv.end(), command.begin(), command.end());
  xterm_ = spawn(argv, environment({"DISPLAY=" + display_, "HOME=" + home, "LANG=C.UTF-8"}),
                 dir_.file("xterm.log"));
  const bool mapped = wait_until(
      [&] {
        if (has_ended(xterm_)) fail("xterm ended before its window was mapped");
        window_ = trimmed(
            xdotool({"search", "--onlyvisible", "--name", std::string("^") + kTitle + "$"}));
        return !window_.empty() && window_.find('\n') == std::string::npos;
      },
      kPatience);
  if (!mapped) fail("the xterm window was not mapped");
  // xterm without its fonts still maps a window and passes keys on, but draws
  // no character in it: what it says about a font is a failure of its own.
  for (const std::string& line : lines_of(read_file(dir_.file("xterm.log")))) {
    if (mentions_font(line))
      fail("xterm cannot draw: " + line + " (scripts/deps.sh installs its fonts)");
  }
}

void XtermWindow::focus_window() {
  // No window manager runs: the focus is given to the window directly.
  const bool focused = wait_until(
      [&] {
        xdotool({"windowfocus", window_});
        return trimmed(xdotool({"getwindowfocus"})) == window_;
      },
      kPatience);
  if (!focused) fail("the xterm window did not get the keyboard focus");
}

std::string XtermWindow::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"env", "DISPLAY=" + display_, "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult r = run_process(argv);
  if (r.code == 127) fail("xdotool cannot be run; scripts/deps.sh installs it");
  return r.out;
}

void XtermWindow::keys(std::initializer_list<std::string_view> names) const {
  std::vector<std::string> args = {"key", "--delay", "30"};
  for (std::string_view n : names) args.emplace_back(n);
  xdotool(args);
}

void XtermWindow::type(std::string_view text) const {
  xdotool({"type", "--delay", "20", "--", std::string(text)});
}

std::string XtermWindow::output() const {
  return read_file(dir_.file("output"));
}

bool XtermWindow::wait_until(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool XtermWindow::wait_for_output(std::string_view text, std::chrono::milliseconds timeout) const {
  return wait_until([&] { return output().find(text) != std::string::npos; }, timeout);
}

std::optional<int> XtermWindow::wait_for_exit(std::chrono::milliseconds timeout) const {
  const std::string file = dir_.file("exit");
  if (!wait_until([&] { return access(file.c_str(), F_OK) == 0; }, timeout)) return std::nullopt;
  return std::atoi(read_file(file).c_str());
}

std::string XtermWindow::describe() const {
  const std::string out = output();
  const std::size_t tail = 600;
  return "display " + display_ + ", window " + window_ +
         "\nXvfb said: " + read_file(dir_.file("xvfb.log")) +
         "\nxterm said: " + read_file(dir_.file("xterm.log")) + "\nlast output: " +
         testkit::escaped(out.size() > tail ? out.substr(out.size() - tail) : out);
}

}  // namespace cz::testkit
