#!/usr/bin/env bash
# Stopped from outside (SIGINT, SIGTERM, SIGHUP) or crashing (SIGSEGV,
# SIGABRT), the program gives the terminal back as it was and dies of the
# signal, so that its parent sees why.
source "$(dirname "$0")/support.bash"

for signal in INT TERM HUP SEGV ABRT; do
  start_program 80 25 tmux-256color
  wait_for VOCABULARI
  pid=$(program_pid)
  kill -s "$signal" "$pid" || fail "could not send SIG$signal"
  status=$(wait_exit)
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "SIG$signal: exit status $status, expected $expected"
  expect_terminal_given_back
done
echo "ok: the terminal comes back after SIGINT, SIGTERM, SIGHUP, SIGSEGV and SIGABRT"
