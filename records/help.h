// SHOWHELP: the one page of help text, over whatever screen called it.
#pragma once

namespace cz {

void SHOWHELP();

}  // namespace cz
