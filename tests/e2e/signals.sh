#!/usr/bin/env bash
# Every signal whose default action ends the process (signal(7): Term or
# Core) and that a handler may catch, sent from outside, and the crash
# signals: the program gives the terminal back as it was and dies of the
# signal, so that its parent sees why. A signal ignored when the program
# starts stays ignored.
source "$(dirname "$0")/support.bash"

ending="HUP INT QUIT TERM USR1 USR2 ALRM PIPE XCPU XFSZ VTALRM PROF IO STKFLT PWR RTMIN RTMIN+1 RTMAX"
crashes="SEGV ABRT BUS FPE ILL TRAP SYS"
# A sanitized build's own crash handlers would report and exit with 1; off,
# the program's handler is followed by the default action as in any build.
no_sanitizer_handlers="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:handle_sigtrap=0"
for signal in $ending $crashes; do
  start_program 80 25 tmux-256color "$no_sanitizer_handlers"
  wait_for VOCABULARI
  pid=$(program_pid)
  kill -s "$signal" "$pid" || fail "could not send SIG$signal"
  status=$(wait_exit)
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "SIG$signal: exit status $status, expected $expected"
  expect_terminal_given_back
done

# Ignored by the shell that starts it (trap '' is inherited): the kernel
# drops the signal as it is sent, and the program goes on to its usual end.
for signal in HUP USR1 PIPE RTMIN; do
  zv_setup="trap '' $signal" start_program 80 25 tmux-256color
  wait_for VOCABULARI
  pid=$(program_pid)
  kill -s "$signal" "$pid" || fail "could not send SIG$signal"
  exit_confirmed "SIG$signal ignored at start"
  expect_terminal_given_back
done
echo "ok: the terminal comes back after every ending and crash signal; ignored ones stay ignored"
