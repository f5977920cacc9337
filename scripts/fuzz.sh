#!/usr/bin/env bash
# Builds the lexicon file fuzz target with clang and libFuzzer and runs it
# for a bounded time on a copy of the seed corpus.
# Usage: scripts/fuzz.sh [SECONDS]   (default 30). Exits non-zero on a crash.
set -euo pipefail

seconds="${1:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
mkdir -p "$out"

sources=(
  fuzz/load_facts_fuzz.cpp
  src/lexicon/lexicon.cpp
  src/lexicon/fact_line.cpp
  src/lexicon/lexicon_file.cpp
  src/toolkit/cp437.cpp
  src/toolkit/errors.cpp
  src/toolkit/files.cpp
  src/toolkit/file_reader.cpp
  src/toolkit/file_writer.cpp
  src/toolkit/utf8_check.cpp
)
(cd "$root" && clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I src "${sources[@]}" -o "$out/load_facts_fuzz")

# The run adds inputs to its corpus; keep the committed seeds as they are.
corpus="$out/corpus-load_facts"
rm -rf "$corpus"
cp -r "$root/fuzz/corpus/load_facts" "$corpus"

cd "$out"
./load_facts_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
