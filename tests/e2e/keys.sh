#!/usr/bin/env bash
# Keys typed in a real terminal arrive as the right PC keys: through the
# main menu (Down, F10 acting as Enter, a letter choosing its item), and
# through the key echo screen for the keys that the menu ignores. Under
# two terminal descriptions: tmux's own, and "screen", which lacks the
# Shift and Ctrl function keys; and in the C locale, where the program
# must still read UTF-8.
source "$(dirname "$0")/support.bash"

# The menu: ten times Down from item 2 reaches "  SORTIR", F10 chooses it.
start_program 80 25 tmux-256color
wait_for VOCABULARI
for _ in $(seq 10); do keys Down; done
keys F10
wait_for "Estàs segur (s/n): ?"
keys n
wait_gone "Estàs segur"
# A letter chooses the item with that capital: S is "  SORTIR".
keys S
wait_for "Estàs segur (s/n): ?"
keys s
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"

check_keys() {  # TERM LOCALE
  start_program 80 25 "$1" ZORVALEN_KEY_ECHO=1 LC_ALL="$2" LANG=
  wait_for ZORVALEN_KEY_ECHO
  local n=0 sequence name
  while IFS='|' read -r sequence name; do
    n=$((n + 1))
    if [ "${sequence:0:2}" = "-l" ]; then keys -l "${sequence:3}"; else keys "$sequence"; fi
    wait_for "$n: $name" 5
  done <<'KEYS'
F10|0 68 fkey(10)
S-F1|0 84 fkey(11)
C-F10|0 103 fkey(30)
F1|0 59 fkey(1)
C-Left|0 115 ctrlleft
C-Right|0 116 ctrlright
C-PPage|0 132 ctrlpgup
C-NPage|0 118 ctrlpgdn
C-Home|0 119 ctrlhome
C-End|0 117 ctrlend
Home|0 71 home
End|0 79 end
PPage|0 73 pgup
NPage|0 81 pgdn
IC|0 82 ins
DC|0 83 del
Up|0 72 up
BTab|0 15 btab
Escape|27 esc
Enter|13 cr
Tab|9 tab
BSpace|8 bdel
C-h|8 bdel
C-c|3 break
C-s|19 char(19)
C-q|17 char(17)
C-z|26 char(26)
M-a|0 30 otherspec
M-F1|0 104 otherspec
-l é|130 char(130)
-l à|133 char(133)
-l ç|135 char(135)
-l ·|250 char(250)
-l ñ|164 char(164)
KEYS
  keys q
  local status
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "key echo ended with status $status"
  expect_terminal_given_back
}

check_keys tmux-256color C.UTF-8
check_keys screen C
echo "ok: keys arrive as PC keys under tmux-256color and screen"
