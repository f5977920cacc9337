#!/bin/bash
# The figures of both grammars (the program's own and `catala`) on the
# evaluation sentences of bench/data, with the shipped lexicon plus the
# Apertium import of every word of those sentences.
# Usage: tools/measure_grammars.sh BUILD_DIR [OPTIONS OF zorvalen-grammar-measure...]
# Needs lttoolbox and apertium-spa-cat.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
shift
src=$(cd "$(dirname "$0")/.." && pwd)
morph=/usr/share/apertium/apertium-spa-cat/cat-spa.automorf.bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/data/analisis.len" "$work/analisis.len"
# Every word of the sentences, one a line, for the analyser.
sed -e '/^#/d' -e 's/[][]/ /g' "$src/bench/data/dacco_sentences.txt" "$src/bench/data/school_sentences.txt" \
  "$src/bench/data/school_sentences_heldout.txt" "$src/bench/data/maint_guide_sentences.txt" \
  "$src/bench/data/vim_tutor_sentences.txt" |
  tr -s " .,;:!?'\"()" '\n' | sort -u > "$work/words.txt"
lt-proc "$morph" < "$work/words.txt" | "$build/zorvalen" import-apertium --lexicon "$work/analisis.len" >&2
for grammar in "" catala; do
  "$build/tools/zorvalen-grammar-measure" --lexicon "$work/analisis.len" ${grammar:+--grammar "$src/data/grammars/$grammar.gram"} \
    --real "$src/bench/data/dacco_sentences.txt" --real "$src/bench/data/maint_guide_sentences.txt" \
    --real "$src/bench/data/vim_tutor_sentences.txt" --school "$src/bench/data/school_sentences.txt" \
    --school "$src/bench/data/school_sentences_heldout.txt" "$@"
done
