#!/usr/bin/env bash
# End to end: `zorvalen analyse` colours its text output only when standard
# output is a terminal and NO_COLOR is not set, and never in the other
# formats. The terminal is a pseudo-terminal made by script(1).
# Usage: analyse_colour.sh ZORVALEN_BINARY SOURCE_DIR
set -euo pipefail
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'propio("Joan")\r\nverb("dorm")\r\n' > analisis.len
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
esc=$'\033['
coloured() { grep -qF "$esc" "$1"; }
plain() { ! coloured "$1"; }
on_terminal() {  # the output of the command run on a pseudo-terminal
  timeout 20 script -qec "$1" /dev/null </dev/null
}

if ! timeout 10 "$bin" --version </dev/null 2>/dev/null | grep -q '^zorvalen '; then
  echo "FAILED: $bin --version does not answer: main does not run the command line"
  exit 1
fi

env -u NO_COLOR "$bin" analyse "Joan dorm" > piped.out
check "no colour into a pipe" plain piped.out

on_terminal "env -u NO_COLOR '$bin' analyse 'Joan dorm'" > tty.out
check "colour on a terminal" grep -qF "${esc}0;97;41m SN " tty.out
check "the rows read the same without the escapes" \
  cmp -s <(sed -e 's/\x1b\[[0-9;]*m//g' -e 's/\r$//' -e 's/ *$//' tty.out) piped.out

on_terminal "NO_COLOR=1 '$bin' analyse 'Joan dorm'" > no_colour.out
check "NO_COLOR turns colour off" plain no_colour.out

on_terminal "NO_COLOR= '$bin' analyse 'Joan dorm'" > empty_no_colour.out
check "an empty NO_COLOR does not" coloured empty_no_colour.out

for format in brackets json; do
  on_terminal "env -u NO_COLOR '$bin' analyse --format $format 'Joan dorm'" > "$format.out"
  check "no colour in $format" plain "$format.out"
done

if [ "$failures" -ne 0 ]; then
  echo "analyse colour: $failures checks failed"
  exit 1
fi
echo "analyse colour: all checks passed"
