#include "records/help.h"

namespace cz {

void SHOWHELP() {}

}  // namespace cz
