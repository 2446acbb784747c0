// Runs the fuzz target without libFuzzer, so that every build checks it:
// each file of the seed corpus, then a fixed-seed stream of inputs mixed from
// corpus pieces, bytes that matter to the decoder and random bytes.
//
//   keys_fuzz_replay CORPUS_DIR COUNT
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/keys/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// splitmix64: the same stream on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Bytes that steer the decoder: introducers, parameters, finals, terminators,
// UTF-8 lead and continuation bytes.
constexpr char kSteering[] =
    "\x1b\x1b\x1b[[[OOO]P_^\\\a0123456789;;;:::~u^$@?<>= "
    "ABCDEFHMPQRSZabcdjkmnpqy\r\n\t\x7f\x03\x08\x00"
    "\xc2\xc3\xe2\xed\xf0\xf4\x80\x82\x9f\xa0\xbf\xff";

std::vector<std::string> read_corpus(const char* dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// An introducer and a long run of one byte: reaches the length bounds.
std::string long_run(Random& random) {
  static constexpr const char* kIntroducers[] = {"\x1b[", "\x1bO", "\x1b]", "\x1bP"};
  static constexpr char kRun[] = "1;:x\x1b";
  std::string piece = kIntroducers[random.below(std::size(kIntroducers))];
  piece.append(random.below(2 * cz::kMaxStringBytes), kRun[random.below(sizeof kRun - 1)]);
  return piece;
}

std::string mixed_input(Random& random, const std::vector<std::string>& corpus) {
  std::string input;
  const std::size_t pieces = 1 + random.below(8);
  for (std::size_t p = 0; p < pieces; ++p) {
    const std::size_t choice = random.below(20);
    if (choice < 8) {
      const std::string& file = corpus[random.below(corpus.size())];
      input += file.substr(0, 1 + random.below(file.size() + 1));
    } else if (choice < 16) {
      for (std::size_t n = 1 + random.below(6); n > 0; --n) {
        input += kSteering[random.below(sizeof kSteering - 1)];
      }
    } else {
      for (std::size_t n = 1 + random.below(6); n > 0; --n) {
        input += static_cast<char>(random.below(256));
      }
    }
  }
  return input;
}

// The input being decoded, for the report when a check aborts.
const std::string* g_current = nullptr;

void report_failing_input(int) {
  static const char kHex[] = "0123456789abcdef";
  static const char kHead[] = "\nfailing input, hex (save it to the corpus):\n";
  (void)!write(STDERR_FILENO, kHead, sizeof kHead - 1);
  if (g_current != nullptr) {
    for (unsigned char c : *g_current) {
      const char pair[2] = {kHex[c >> 4], kHex[c & 15]};
      (void)!write(STDERR_FILENO, pair, 2);
    }
  }
  (void)!write(STDERR_FILENO, "\n", 1);
  std::signal(SIGABRT, SIG_DFL);
}

void run(const std::string& input) {
  g_current = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR COUNT\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> corpus = read_corpus(argv[1]);
  const long count = std::strtol(argv[2], nullptr, 10);
  if (corpus.empty()) {
    std::fprintf(stderr, "%s: no seed files\n", argv[1]);
    return 2;
  }
  std::signal(SIGABRT, report_failing_input);
  for (const std::string& file : corpus) run(file);
  Random random(1);
  for (long i = 0; i < count; ++i) {
    // One input in a hundred runs to the length bounds, which costs most.
    run(i % 100 == 0 ? long_run(random) + mixed_input(random, corpus)
                     : mixed_input(random, corpus));
  }
  std::printf("%zu seed files and %ld generated inputs decoded\n", corpus.size(), count);
  return 0;
}
