#include "companion/rides/import_rides_read.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/owned.h"

extern char** environ;

namespace cz::companion {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

TrackReading failure(Status why) {
  TrackReading r;
  r.status = std::move(why);
  return r;
}

// Up to `n` bytes; fewer only at the end of the file. -1 (errno set) when the
// file cannot be read.
ssize_t read_full(int fd, char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buffer + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// A FIT file begins with a header of 12 or 14 bytes whose bytes 8 to 11 are
// ".FIT"; gzip data with 1F 8B.
constexpr std::size_t kSniff = 12;
bool fit_header(std::string_view head) {
  return head.size() >= kSniff && (head[0] == 12 || head[0] == 14) && head.substr(8, 4) == ".FIT";
}
bool gzip_header(std::string_view head) {
  return head.size() >= 2 && head[0] == '\x1F' && head[1] == '\x8B';
}

// Feeds the reader what `fd` holds, `head` first.
TrackReading read_xml(TrackReader& reader, int fd, std::string_view head) {
  std::vector<char> buffer(kChunk);
  bool reading = reader.feed(head);
  while (reading) {
    const ssize_t n = read_full(fd, buffer.data(), buffer.size());
    if (n < 0) return failure(Status::from_errno(errno, "cannot be read"));
    if (n == 0) break;
    reading = reader.feed({buffer.data(), static_cast<std::size_t>(n)});
  }
  return reader.finish();
}

// The first line gpsbabel wrote on its standard error, without control
// characters.
std::string first_line(std::FILE* f) {
  std::rewind(f);
  char line[512] = {};
  if (std::fgets(line, sizeof line, f) == nullptr) return {};
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

TrackReading read_fit(const std::string& path) {
  constexpr const char* kCannotRun = "gpsbabel cannot be run";
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return failure(Status::from_errno(errno, kCannotRun));
  UniqueFd from_child(out[0]), to_parent(out[1]);
  const UniqueFile errors(std::tmpfile());
  if (!errors) return failure(Status::from_errno(errno, kCannotRun));

  // "-f -" would be standard input: a relative name is spelled "./name".
  const std::string file = path.starts_with('/') ? path : "./" + path;
  std::vector<std::string> args = {"gpsbabel", "-i",  "garmin_fit", "-f", file,
                                   "-o",       "gpx", "-F",         "-"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, to_parent.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), 2);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "gpsbabel", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  to_parent.reset();
  if (spawned != 0) {
    if (spawned == ENOENT) return failure(Status::failure(kNeedsGpsbabel, spawned));
    return failure(Status::from_errno(spawned, kCannotRun));
  }

  TrackReader reader;
  TrackReading reading = read_xml(reader, from_child.get(), {});
  // Whatever is left is read to the end, so gpsbabel is never stopped by a
  // pipe with no reader.
  std::vector<char> rest(kChunk);
  while (read_full(from_child.get(), rest.data(), rest.size()) > 0) {
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string said = first_line(errors.get());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return failure(Status::failure("gpsbabel could not read it" +
                                   (said.empty() ? std::string() : ": " + said)));
  }
  reading.error_line = 0;
  for (TrackRide& ride : reading.rides) ride.line = 0;
  return reading;
}

}  // namespace

TrackReading read_ride_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return failure(Status::from_errno(errno, "cannot be opened"));
  char head[kSniff];
  const ssize_t n = read_full(fd.get(), head, sizeof head);
  if (n < 0) return failure(Status::from_errno(errno, "cannot be read"));
  const std::string_view start(head, static_cast<std::size_t>(n));
  if (fit_header(start)) {
    fd.reset();
    return read_fit(path);
  }
  if (gzip_header(start)) {
    return failure(Status::failure("is compressed with gzip: unpack it first (gunzip)"));
  }
  TrackReader reader;
  return read_xml(reader, fd.get(), start);
}

}  // namespace cz::companion
