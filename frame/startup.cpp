#include "frame/startup.h"

namespace cz {

void CADENZO() {}
void G_OPENFILES() {}
void G_OPENFILES2(File&) {}

}  // namespace cz
