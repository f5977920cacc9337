#!/usr/bin/env bash
# A paste of several megabytes into the sentence line: the line keeps its
# first 127 characters and drops the rest, and the program answers the keys
# typed after it soon after. Read a byte at a time (and drawn after each
# one), 8 MB kept the program busy for most of a minute; the deadline below
# is generous for a program that reads the paste in large blocks, even
# under the sanitizers.
source "$(dirname "$0")/support.bash"

size=$((8 * 1024 * 1024))
words="el meu avi agafa el seu abric "
repeats=$((size / ${#words} + 1))
printf "%${repeats}s" "" | sed "s/ /$words/g" | head -c "$size" >"$zv_aux/paste.txt"
[ "$(stat -c %s "$zv_aux/paste.txt")" = "$size" ] || fail "the paste was not made"
line=$(head -c 127 "$zv_aux/paste.txt")

start_program 80 25 tmux-256color
wait_for VOCABULARI
keys A
wait_for "ESCRIU UNA FRASE:"
zv_tmux load-buffer -b paste "$zv_aux/paste.txt" || fail "tmux could not load the paste"
zv_tmux paste-buffer -d -b paste -t zv || fail "tmux could not paste"
# Keys typed after the paste come after all of it: Backspace takes the
# line's last character, and Q, which then fits, takes its place.
keys BSpace Q

# The line as the screen shows it, wrapped inside the window's frame.
line_on_screen() { screen_text | tr -d '│\n'; }
wait_on line_on_screen "  ${line:0:126}Q " 25

keys Escape
wait_for VOCABULARI
exit_confirmed "after the paste"
expect_terminal_given_back
echo "ok: a paste of ${size} bytes leaves the line's 127 characters, and the keys after it are answered"
