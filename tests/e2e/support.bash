# Helpers of the end-to-end tests: the real program in a detached tmux
# session on a private socket, started by a wrapper shell that leaves a
# mark on the normal screen, records the terminal modes before and after,
# and writes the exit status to a file.
# Sourced by the scripts beside it, which CTest runs as
#   bash script.sh <path-to-zorvalen> <source-dir>

set -uo pipefail

zv_binary=${1:?usage: $0 <path-to-zorvalen> <source-dir>}
zv_source=${2:?usage: $0 <path-to-zorvalen> <source-dir>}
zv_test=$(basename "$0" .sh)

fail() {
  echo "FAIL ($zv_test): $*" >&2
  if [ -n "${zv_tmux_started:-}" ]; then
    echo "--- screen at the failure ---" >&2
    screen_text >&2 || echo "(tmux gave no screen)" >&2
  fi
  exit 1
}

# Every wait below ends at a deadline in time, not after a number of tries,
# so that screen reads that turn slow (a program that floods its terminal)
# cannot stretch it; and every tmux command has a bound of its own. A
# sanitized build, several times slower, scales them all by
# ZV_TEST_TIME_FACTOR (a whole number; CTest sets it for such builds).
zv_time_factor=${ZV_TEST_TIME_FACTOR:-1}
[[ "$zv_time_factor" =~ ^[1-9][0-9]*$ ]] || zv_time_factor=1

zv_now_ms() {
  local micro=${EPOCHREALTIME//[!0-9]/}
  echo $((10#$micro / 1000))
}

# wait_until SECONDS WHAT COMMAND...: until COMMAND succeeds, for at most
# SECONDS (scaled); past that the test fails with "WHAT" and the screen.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local end=$(($(zv_now_ms) + limit * zv_time_factor * 1000))
  until "$@"; do
    (($(zv_now_ms) < end)) || fail "$what within $((limit * zv_time_factor))s"
    sleep 0.05
  done
}

command -v tmux >/dev/null 2>&1 || fail "tmux is not installed"
[ -x "$zv_binary" ] || fail "no program at $zv_binary"

zv_tmp=$(mktemp -d)
zv_work=$zv_tmp/work   # the program's working folder, empty
zv_aux=$zv_tmp/aux     # the wrapper's files, outside it
mkdir -p "$zv_work" "$zv_aux"
zv_socket=zv-e2e-$$
export LC_ALL=C.UTF-8

zv_tmux() {
  timeout -k 2 $((10 * zv_time_factor)) tmux -L "$zv_socket" -f "$zv_aux/tmux.conf" "$@"
}

# Whether the process PID is this run's: the wrapper and the program carry
# ZV_E2E_RUN in their environment, so that a number that an ended process
# left and another process took is never hit.
ours() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "ZV_E2E_RUN=$zv_tmp"; }

# Ends the wrapper and the program, whatever state they are in: a program
# that ignores SIGHUP (or is stuck) outlives the tmux server, and so would
# the wrapper's last sleep. The pane's shell leads a process group of its
# own, which holds them both.
end_processes() {
  local pid
  for pid in "$(cat "$zv_aux/wrapper.pid" 2>/dev/null)" "$(cat "$zv_aux/pid" 2>/dev/null)"; do
    [ -n "$pid" ] && ours "$pid" || continue
    kill -KILL -- "-$pid" 2>/dev/null
    kill -KILL "$pid" 2>/dev/null
  done
  zv_tmux kill-server >/dev/null 2>&1
}

cleanup() {
  end_processes
  rm -rf "$zv_tmp"
}
trap cleanup EXIT

# start_program WIDTH HEIGHT TERM [ENV=VALUE...]: the program in a fresh
# session of that size, with TERM set to that terminal description. The
# shell commands in zv_setup, when set, run in the wrapper just before the
# program starts (limits, signals ignored).
start_program() {
  local width=$1 height=$2 term=$3
  shift 3
  end_processes
  rm -f "$zv_aux/status" "$zv_aux/pid" "$zv_aux/wrapper.pid" "$zv_aux/stty.before" \
    "$zv_aux/stty.after"
  cat >"$zv_aux/tmux.conf" <<EOF
set -g default-terminal "$term"
set -g status off
set -g escape-time 10
set -g remain-on-exit on
EOF
  cat >"$zv_aux/wrapper.sh" <<EOF
echo \$\$ >"$zv_aux/wrapper.pid"
ulimit -c 0
printf 'ZV-E2E-BEFORE\n'
stty -g >"$zv_aux/stty.before"
${zv_setup:-}
env $* bash -c 'echo \$\$ >"\$1"; exec "\$2"' _ "$zv_aux/pid" "$zv_binary"
echo \$? >"$zv_aux/status.tmp"
stty -g >"$zv_aux/stty.after"
printf 'ZV-E2E-AFTER\n'
mv "$zv_aux/status.tmp" "$zv_aux/status"
exec sleep 600
EOF
  zv_tmux new-session -d -s zv -x "$width" -y "$height" -c "$zv_work" \
    "env ZV_E2E_RUN=$zv_tmp bash $zv_aux/wrapper.sh" || fail "tmux could not start a session"
  zv_tmux_started=1
}

screen_text() { zv_tmux capture-pane -p -t zv; }
screen_colours() { zv_tmux capture-pane -p -e -t zv; }
# The screen as one line, runs of blanks squeezed: text that the program
# word-wraps can be found whole.
screen_flat() { screen_text | tr '\n' ' ' | tr -s ' '; }

# shows SCREEN TEXT: whether TEXT is in what the function SCREEN prints.
shows() { "$1" | grep -qF -- "$2"; }
hidden() { ! shows "$@"; }

# wait_on SCREEN TEXT [SECONDS]: until TEXT shows in what the function
# SCREEN prints.
wait_on() { wait_until "${3:-10}" "\"$2\" did not show" shows "$1" "$2"; }

# wait_for TEXT [SECONDS]: until TEXT shows on the screen.
wait_for() { wait_on screen_text "$@"; }

# wait_for_flat TEXT [SECONDS]: as wait_for, across line breaks.
wait_for_flat() { wait_on screen_flat "$@"; }

# wait_gone TEXT [SECONDS]: until TEXT is no longer on the screen.
wait_gone() { wait_until "${2:-10}" "\"$1\" was still on the screen" hidden screen_text "$1"; }

# wait_exit [SECONDS]: until the program has ended; prints its status.
wait_exit() {
  wait_until "${1:-10}" "the program did not end" test -s "$zv_aux/status"
  cat "$zv_aux/status"
}

# exit_confirmed [WHAT]: Esc at the main menu, "s" to the question, and the
# program must end with status 0 (WHAT names the run in the failure).
exit_confirmed() {
  local status
  keys Escape
  wait_for "Estàs segur (s/n): ?"
  keys s
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "${1:+$1: }exit status $status"
}

# wait_size WIDTH HEIGHT: until the pane has that size.
pane_size_is() { [ "$(zv_tmux display -p -t zv '#{pane_width}x#{pane_height}')" = "$1" ]; }
wait_size() { wait_until 10 "the pane did not become $1 x $2" pane_size_is "$1x$2"; }

program_pid() {
  wait_until 10 "the program's process id was not recorded" test -s "$zv_aux/pid"
  cat "$zv_aux/pid"
}

keys() { zv_tmux send-keys -t zv "$@"; }

# The terminal given back: normal screen, the mark from before the start,
# none of the program's frames, the modes as they were.
expect_terminal_given_back() {
  wait_for ZV-E2E-AFTER
  [ "$(zv_tmux display -p -t zv '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  screen_text | grep -qF ZV-E2E-BEFORE || fail "the screen from before the start did not come back"
  ! screen_text | grep -qF VOCABULARI || fail "the program's screen stayed on the terminal"
  cmp -s "$zv_aux/stty.before" "$zv_aux/stty.after" ||
    fail "terminal modes changed: $(cat "$zv_aux/stty.before") -> $(cat "$zv_aux/stty.after")"
}

# The two frames and the title, centred in the top line.
expect_start_up_screen() {
  local top bottom rule29
  rule29=$(printf '─%.0s' $(seq 29))
  top=$(screen_text | sed -n 1p)
  [ "$top" = "┌${rule29} ──── ZORVALEN ──── ${rule29}┐" ] || fail "top line is \"$top\""
  local second
  second=$(screen_text | sed -n 2p)
  [ "${second:0:3}" = "│┌─" ] && [ "${second:78:2}" = "┐│" ] || fail "window 2's frame: \"$second\""
  bottom=$(screen_text | sed -n 25p)
  [ "${bottom:0:1}" = "└" ] && [ "${bottom:79:1}" = "┘" ] || fail "bottom line is \"$bottom\""
  screen_text | sed -n 3p | grep -qF "││┌──VOCABULARI──┐" || fail "the main menu's title is missing"
}
