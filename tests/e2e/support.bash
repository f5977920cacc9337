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
    screen_text >&2 || true
  fi
  exit 1
}

command -v tmux >/dev/null 2>&1 || fail "tmux is not installed"
[ -x "$zv_binary" ] || fail "no program at $zv_binary"

zv_tmp=$(mktemp -d)
zv_work=$zv_tmp/work   # the program's working folder, empty
zv_aux=$zv_tmp/aux     # the wrapper's files, outside it
mkdir -p "$zv_work" "$zv_aux"
zv_socket=zv-e2e-$$
export LC_ALL=C.UTF-8

zv_tmux() { tmux -L "$zv_socket" -f "$zv_aux/tmux.conf" "$@"; }

cleanup() {
  zv_tmux kill-server >/dev/null 2>&1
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
  rm -f "$zv_aux/status" "$zv_aux/pid" "$zv_aux/stty.before" "$zv_aux/stty.after"
  zv_tmux kill-server >/dev/null 2>&1
  cat >"$zv_aux/tmux.conf" <<EOF
set -g default-terminal "$term"
set -g status off
set -g escape-time 10
set -g remain-on-exit on
EOF
  cat >"$zv_aux/wrapper.sh" <<EOF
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
    "bash $zv_aux/wrapper.sh" || fail "tmux could not start a session"
  zv_tmux_started=1
}

screen_text() { zv_tmux capture-pane -p -t zv; }
screen_colours() { zv_tmux capture-pane -p -e -t zv; }
# The screen as one line, runs of blanks squeezed: text that the program
# word-wraps can be found whole.
screen_flat() { screen_text | tr '\n' ' ' | tr -s ' '; }

# wait_on SCREEN TEXT [SECONDS]: until TEXT shows in what the function
# SCREEN prints.
wait_on() {
  local screen=$1 text=$2 limit=${3:-10} tries
  for ((tries = 0; tries < limit * 20; tries++)); do
    "$screen" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "\"$text\" did not show within ${limit}s"
}

# wait_for TEXT [SECONDS]: until TEXT shows on the screen.
wait_for() { wait_on screen_text "$@"; }

# wait_for_flat TEXT [SECONDS]: as wait_for, across line breaks.
wait_for_flat() { wait_on screen_flat "$@"; }

# wait_gone TEXT [SECONDS]: until TEXT is no longer on the screen.
wait_gone() {
  local text=$1 limit=${2:-10} tries
  for ((tries = 0; tries < limit * 20; tries++)); do
    screen_text | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  fail "\"$text\" still on the screen after ${limit}s"
}

# wait_exit [SECONDS]: until the program has ended; prints its status.
wait_exit() {
  local limit=${1:-10} tries
  for ((tries = 0; tries < limit * 20; tries++)); do
    if [ -s "$zv_aux/status" ]; then
      cat "$zv_aux/status"
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end within ${limit}s"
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
wait_size() {
  local tries
  for ((tries = 0; tries < 200; tries++)); do
    [ "$(zv_tmux display -p -t zv '#{pane_width}x#{pane_height}')" = "$1x$2" ] && return 0
    sleep 0.05
  done
  fail "the pane did not become $1 x $2"
}

program_pid() {
  local tries
  for ((tries = 0; tries < 200; tries++)); do
    [ -s "$zv_aux/pid" ] && { cat "$zv_aux/pid"; return 0; }
    sleep 0.05
  done
  fail "the program's process id was not recorded"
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
