#pragma once
// What the program needs from a terminal: show the screen model, deliver
// keys as PC codes, ring the bell. The ncurses back end and the scripted
// back end for tests both implement it; nothing else knows which one runs.
#include <cstdint>

#include "grid/screen.h"

namespace zv {

class terminal {
 public:
  virtual ~terminal() = default;

  // Shows the screen with the cursor at (row, column) in screen
  // coordinates. Called before every key wait.
  virtual void present(const screen& s, int cursor_row, int cursor_column) = 0;

  // The next key code, waiting for one if none is pending: an ordinary
  // character, or 0 followed (on the next call) by a PC scan code.
  virtual uint8_t next_code() = 0;

  // Rings the bell and drops every key typed ahead (a pending second code
  // of an extended key included).
  virtual void beep() = 0;
};

}  // namespace zv
