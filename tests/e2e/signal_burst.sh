#!/usr/bin/env bash
# A burst of termination signals, as a shell loop or a closing session
# sends them: the first one gives the terminal back, the others must not
# cut that short, and the program dies of the signal.
source "$(dirname "$0")/support.bash"

for signal in HUP TERM INT; do
  for run in 1 2 3; do
    start_program 80 25 tmux-256color
    wait_for VOCABULARI
    pid=$(program_pid)
    for i in $(seq 20); do kill -s "$signal" "$pid" 2>/dev/null || break; done
    status=$(wait_exit)
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "SIG$signal run $run: exit status $status, expected $expected"
    expect_terminal_given_back
  done
done
echo "ok: the terminal comes back after a burst of 20 signals"
