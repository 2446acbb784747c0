#include "entry/outputs.h"

#include "data/data_files.h"

namespace cz {
namespace {

constexpr const char* kJournalSuffix = "-journal";

std::string& noted() {
  static std::string dir;
  return dir;
}

void add(std::vector<ForbiddenOutput>* files, const std::string& path, const char* what) {
  files->push_back({path, std::string("a ") + what + " of the data directory"});
  files->push_back(
      {path + kJournalSuffix, std::string("the journal of a ") + what + " of the data directory"});
}

}  // namespace

void note_data_directory(const std::string& path) {
  noted() = path;
}

const std::string& noted_data_directory() {
  return noted();
}

std::vector<ForbiddenOutput> data_directory_files(const std::string& dir) {
  std::vector<ForbiddenOutput> files;
  if (dir.empty()) return files;  // none noted
  for (const DataFile& d : data_files()) {
    const FileDecl& decl = d.file.decl();
    const std::string data = dir + "/" + decl.dos_name;
    add(&files, data, "data file");
    // Key k lives beside it as NAME.K0<k+1> (runtime/files/files.h).
    const std::string stem = data.substr(0, data.rfind('.'));
    for (std::size_t k = 0; k < decl.keys.size(); ++k)
      add(&files, stem + ".K0" + std::to_string(k + 1), "key file");
  }
  return files;
}

}  // namespace cz
