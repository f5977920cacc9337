#!/usr/bin/env bash
# A key that arrives together with a resize does not hide the resize: the
# notice goes as soon as the terminal is large enough, the key typed at the
# notice is dropped, and the keys after it act.
source "$(dirname "$0")/support.bash"

start_program 60 20 tmux-256color
for trial in 1 2 3 4 5 6; do
  wait_for_flat "calen 80 x 25, n'hi ha 60 x 20."
  # In one tmux command: the key is written just before the resize.
  zv_tmux send-keys -t zv x \; resize-window -t zv -x 80 -y 25
  wait_for VOCABULARI
  wait_gone "massa petita"
  expect_start_up_screen
  zv_tmux resize-window -t zv -x 60 -y 20
done
wait_for_flat "calen 80 x 25, n'hi ha 60 x 20."
zv_tmux resize-window -t zv -x 80 -y 25
wait_for VOCABULARI
exit_confirmed
expect_terminal_given_back
echo "ok: a resize that comes with a key shows the screen at once"
