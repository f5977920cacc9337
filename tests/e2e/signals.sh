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

# SIGXFSZ as the kernel sends it: a save past the file size limit (ulimit
# -f, in KB) dies of it, with the terminal given back, the lexicon as it
# was, and neither the save's temporary file nor its lock left behind.
cp "$zv_source/data/analisis.len" "$zv_work/"
zv_setup="ulimit -f 8" start_program 80 25 tmux-256color
wait_for VOCABULARI
for _ in 1 2 3 4 5 6; do keys Down; done
keys Enter  # "Editar", on analisis.len
wait_for 'sust("home")'
keys Enter F10  # a line split, and the edit kept
wait_for "Desitja gravar les modificacions? (s/n)"
keys s
status=$(wait_exit)
[ "$status" = $((128 + $(kill -l XFSZ))) ] || fail "a save past the size limit: exit status $status"
expect_terminal_given_back
cmp -s "$zv_work/analisis.len" "$zv_source/data/analisis.len" || fail "the lexicon changed"
left=$(ls -A "$zv_work" | grep -E '\.lock$|\.~[0-9]+-[0-9]+$')
[ -z "$left" ] || fail "left behind after SIGXFSZ: $left"
rm -f "$zv_work"/*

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
echo "ok: the terminal comes back after every ending and crash signal, SIGXFSZ from a save past the size limit too; ignored ones stay ignored"
