#!/usr/bin/env bash
# End to end: the real Apertium analyser on a short Catalan word list, its
# output imported by the program into a lexicon file, and that lexicon used
# by `analyse`. Runs only where lttoolbox and apertium-spa-cat are installed
# (scripts/install-deps.sh test installs them); elsewhere it exits 77, which
# CTest reports as a skip.
# Usage: apertium_import.sh ZORVALEN_BINARY SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
morph=/usr/share/apertium/apertium-spa-cat/cat-spa.automorf.bin
if ! command -v lt-proc >/dev/null 2>&1 || [ ! -r "$morph" ]; then
  echo "SKIPPED: lt-proc or $morph is not installed (scripts/install-deps.sh test installs them)"
  exit 77
fi

if ! timeout 10 "$bin" --version </dev/null 2>/dev/null | grep -q '^zorvalen '; then
  echo "FAILED: $bin --version does not answer: main does not run the command line"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
has_line() { grep -qxF "$1"$'\r' "$2"; }

# A lexicon that already holds a pair: the import keeps it and adds no copy.
printf 'sust("avi")\r\nverb("zorvalejar")\r\n' > analisis.len

lt-proc "$morph" < "$src/tests/data/apertium/words.txt" > words.stream
"$bin" import-apertium < words.stream > first.out
cat first.out

check "98 words read" grep -qx 'words read: 98' first.out
check "the pair already there counted once" grep -qx 'entries already in the lexicon: [1-9][0-9]*' first.out
check "the previous file kept as analisis.bak" cmp -s analisis.bak <(printf 'sust("avi")\r\nverb("zorvalejar")\r\n')
for line in 'sust("avi")' 'verb("agafa")' 'art("el")' 'adj("meu")' 'propio("Barcelona")' \
    'pronom("jo")' 'rel("que")' 'conjunc("i")' 'prepos("de")' 'adv("no")' 'verb("zorvalejar")'; do
  check "lexicon holds $line" has_line "$line" analisis.len
done
check "avi stands once as a noun" test "$(grep -c '^sust("avi")' analisis.len)" -eq 1
check "no line twice" test -z "$(sort analisis.len | uniq -d)"
check "an unknown word is not added" test "$(grep -c 'xyzzy' analisis.len)" -eq 0

# The same stream again adds nothing and leaves the file as it was.
cp analisis.len before.len
"$bin" import-apertium --lexicon analisis.len < words.stream > second.out
check "a second import adds nothing" grep -qx 'entries added: 0' second.out
check "a second import leaves the file alone" cmp -s analisis.len before.len

# The imported lexicon serves the analysis.
status=0
"$bin" analyse --lexicon analisis.len "el gat agafa el seu abric" > analyse.out || status=$?
cat analyse.out
check "analyse recognises a sentence of imported words" test "$status" -eq 0
check "analyse lists the class of agafa" grep -q '^agafa : verb' analyse.out

# A change of the installed dictionary shows here first.
if ! cmp -s words.stream "$src/tests/data/apertium/words.lt-proc.txt"; then
  echo "note: the installed analyser's output differs from tests/data/apertium/words.lt-proc.txt"
fi

if [ "$failures" -ne 0 ]; then
  echo "apertium import: $failures checks failed"
  exit 1
fi
echo "apertium import: all checks passed"
