// SHOWHELP: the one page of help text, over whatever screen called it.
#pragma once

namespace cz {

void SHOWHELP();

// SHOWHELP for a screen that calls it in the middle of its own work. The
// help's Enter sets GL.REQUEST to 0; this puts back what GL.REQUEST held
// before, so that the form, list or menu that called the help goes on with
// the request it had.
void show_help_keeping_request();

}  // namespace cz
