#!/usr/bin/env bash
# Builds the program and bench/load_compare.cpp in BUILD (default: build),
# then compares whole-program lexicon loads with `wc -l` in alternated runs;
# the options go to load_compare (--runs N, --cpu K, --only 1M|3M|1M-short,
# --binary PATH, --before PATH, --pause SECONDS).
#   bench/load_compare.sh [BUILD] [OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [[ $# -gt 0 && $1 != --* ]]; then
  build=$1
  shift
fi
cmake --build "$build" --target zorvalen load_compare >/dev/null
exec "$build/bench/load_compare" "$@"
