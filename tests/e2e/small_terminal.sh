#!/usr/bin/env bash
# A terminal smaller than 80 x 25 shows a notice with the size it needs
# and the size it has; keys typed meanwhile are dropped; the program goes
# on by itself once the terminal is large enough, and a resize at any
# moment redraws the whole screen.
source "$(dirname "$0")/support.bash"

start_program 60 20 tmux-256color
wait_for_flat "La finestra és massa petita: calen 80 x 25, n'hi ha 60 x 20."
# "S" would choose "  SORTIR" in the menu; shown the notice, it is dropped.
keys S
zv_tmux resize-window -t zv -x 79 -y 30
wait_for_flat "La finestra és massa petita: calen 80 x 25, n'hi ha 79 x 30."
zv_tmux resize-window -t zv -x 80 -y 25
wait_for VOCABULARI
expect_start_up_screen
screen_text | grep -qF "massa petita" && fail "the notice stayed on the screen"
screen_text | grep -qF "Estàs segur" && fail "a key typed at the notice reached the program"

# Larger, then back: the screen stays whole, at the top left.
zv_tmux resize-window -t zv -x 100 -y 30
wait_size 100 30
wait_for VOCABULARI
top=$(screen_text | sed -n 1p)
[ "${top:0:1}" = "┌" ] && [ "${top:79:1}" = "┐" ] || fail "after growing, the top line is \"$top\""
zv_tmux resize-window -t zv -x 80 -y 25
wait_size 80 25
wait_for VOCABULARI
expect_start_up_screen

# Too small again in the middle of a key wait: the notice, then the menu.
zv_tmux resize-window -t zv -x 80 -y 24
wait_for_flat "calen 80 x 25, n'hi ha 80 x 24."
zv_tmux resize-window -t zv -x 80 -y 25
wait_for VOCABULARI
expect_start_up_screen

exit_confirmed
expect_terminal_given_back
echo "ok: notice when too small, program goes on when large enough, resizes redraw"
