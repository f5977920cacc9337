#pragma once
// Giving the terminal back when the program is stopped from outside or
// crashes: raw mode and the alternate screen must not outlive the process.
#include <signal.h>

#include "base/ending_signals.h"

namespace zv {

// Installs the handlers, once per process; a later call only changes
// `restore`. On each signal that ends the process by default
// (ending_signals.h: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
// SIGPIPE, SIGXCPU, SIGXFSZ, ...): `restore`, after the removal of the
// temporary files, then the signal again with the action it had before
// (the default), so that the parent sees the process die of it; the other
// ending signals wait meanwhile, so a burst of them cannot cut the restore
// short. A signal that was ignored at start stays ignored. On SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS: `restore` on an
// alternate stack (the normal one may be what broke), then the action that
// was there before (the default, or a sanitizer's report). `restore` runs
// once per process, and must be safe to call from a signal handler at any
// moment outside a frame_signal_block.
void install_restoring_handlers(void (*restore)());

// SIGWINCH sets a flag and interrupts a key wait; the size is asked for
// and the screen redrawn by the key wait, never in the handler. Installed
// before the terminal opens, so that ncurses leaves the signal to us.
void install_resize_flag();
// Whether a SIGWINCH came since the last call.
bool resize_signalled();

// Holds the ending signals back while a frame goes out: a handler
// that ran halfway through an escape sequence would have its own output
// swallowed by the unfinished sequence and leave the terminal garbled.
// SIGWINCH waits as well, so that it interrupts no write of the frame.
class frame_signal_block {
 private:
  ending_signals_held held_{SIGWINCH};
};

}  // namespace zv
