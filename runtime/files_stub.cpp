// Placeholder until the SQLite file services land.
#include "runtime/files.h"
namespace cz {
struct File::State {};
File::File(const FileDecl& decl, void* record)
    : decl_(decl), record_(static_cast<unsigned char*>(record)), state_(new State) {}
File::~File() = default;
}  // namespace cz
