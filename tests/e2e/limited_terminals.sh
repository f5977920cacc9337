#!/usr/bin/env bash
# Terminals that cannot do everything. One that cannot place the cursor
# (TERM=dumb) is refused at start with a message and status 1, its modes
# untouched; one without an alternate screen (TERM=vt100) shows the
# program, and what the program drew is cleared when it ends, by the exit
# command or by a signal.
source "$(dirname "$0")/support.bash"

start_program 80 25 dumb
status=$(wait_exit)
[ "$status" = 1 ] || fail "TERM=dumb: exit status $status, expected 1"
wait_for "zorvalen: el terminal dumb no pot mostrar la pantalla: no sap moure el cursor"
cmp -s "$zv_aux/stty.before" "$zv_aux/stty.after" || fail "TERM=dumb: terminal modes changed"

# Nothing of the program's screen is left; the modes are as they were.
expect_drawing_cleared() {
  wait_for ZV-E2E-AFTER
  ! screen_text | grep -qF VOCABULARI || fail "$1: the program's screen stayed on the terminal"
  ! screen_text | grep -qF "┌" || fail "$1: frames stayed on the terminal"
  cmp -s "$zv_aux/stty.before" "$zv_aux/stty.after" ||
    fail "$1: terminal modes changed: $(cat "$zv_aux/stty.before") -> $(cat "$zv_aux/stty.after")"
}

start_program 80 25 vt100
wait_for VOCABULARI
expect_start_up_screen
exit_confirmed "TERM=vt100"
expect_drawing_cleared "TERM=vt100, exit"

start_program 80 25 vt100
wait_for VOCABULARI
kill -s TERM "$(program_pid)" || fail "could not send SIGTERM"
status=$(wait_exit)
[ "$status" = 143 ] || fail "TERM=vt100, SIGTERM: exit status $status, expected 143"
expect_drawing_cleared "TERM=vt100, SIGTERM"
echo "ok: TERM=dumb refused at start; TERM=vt100 cleared at the end"
