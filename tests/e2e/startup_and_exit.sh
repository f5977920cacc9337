#!/usr/bin/env bash
# The start-up screen with its frames, title and colours in a real
# terminal; Esc and the exit question; a confirmed exit with status 0 and
# the terminal given back as it was.
source "$(dirname "$0")/support.bash"

start_program 80 25 tmux-256color
wait_for VOCABULARI
expect_start_up_screen

esc=$'\e'
expect_colours() {  # LINE TEXT-WITH-ITS-COLOURS WHAT
  screen_colours | sed -n "$1p" | grep -qF -- "$2" || fail "$3 not in its colours"
}
expect_colours 1 "${esc}[93m${esc}[44m┌" "the outer frame (yellow on blue)"
expect_colours 3 "${esc}[97m${esc}[41m┌──VOCABULARI──┐" "the menu's frame (bright white on red)"
expect_colours 4 "${esc}[30m${esc}[47m  ANALITZAR   " "item 1 (black on light grey)"
expect_colours 5 "${esc}[37m${esc}[40m  Carregar    " "the highlighted item 2 (light grey on black)"

# Esc in the main menu asks; any answer but "s" (the capital too) goes back.
keys Escape
wait_for "Estàs segur (s/n): ?"
keys S
wait_gone "Estàs segur"
wait_for "  Carregar "
keys Escape
wait_for "Estàs segur (s/n): ?"
keys s
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after a confirmed exit"
expect_terminal_given_back
# The two line feeds after the exit: the mark comes two lines below the
# line where the program started.
before=$(screen_text | grep -nF ZV-E2E-BEFORE | cut -d: -f1)
after=$(screen_text | grep -nF ZV-E2E-AFTER | cut -d: -f1)
[ $((after - before)) = 3 ] || fail "expected two blank lines after the exit, lines $before and $after"
echo "ok: start-up screen, exit question, exit status 0, terminal given back"
