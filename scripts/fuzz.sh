#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp) with clang and libFuzzer in
# build-fuzz and runs each on a copy of its seed corpus for SECONDS.
# Usage: scripts/fuzz.sh [-j JOBS] [SECONDS] [TARGET...]
#   SECONDS  how long each target runs (default 30)
#   TARGET   the targets to run, by name (key_decoder, apertium, ...); all by default
#   -j JOBS  how many targets run at once, each on one core (default 1)
# Prints the inputs each target ran; exits non-zero when one of them found
# a failing input, which is kept in build-fuzz/found/.
set -euo pipefail

jobs=1
if [ "${1:-}" = "-j" ]; then
  jobs=${2:?-j needs a number}
  shift 2
fi
seconds="${1:-30}"
[ $# -gt 0 ] && shift
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"

command -v clang++ >/dev/null 2>&1 || {
  echo "fuzz.sh: clang++ is needed (scripts/deps-test.txt)" >&2
  exit 1
}
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DZV_FUZZ=ON -DZV_TESTS=OFF -DZV_BENCHMARKS=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
cmake --build "$out" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

mkdir -p "$out/found" "$out/logs"
run_target() {
  local name=$1 corpus="$out/corpus-$1" status=0
  # The run adds inputs to its corpus; the committed seeds stay as they are.
  rm -rf "$corpus"
  cp -r "$root/fuzz/corpus/$name" "$corpus"
  "$out/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/found/$name-" \
    "$corpus" >"$out/logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$out/logs/$name.status"
}

for name in "${targets[@]}"; do
  [ -d "$root/fuzz/corpus/$name" ] || { echo "fuzz.sh: no target $name" >&2; exit 1; }
  rm -f "$out/logs/$name.status"
done
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=0
echo "fuzzing: ${seconds}s per target (one that fails stops early)"
for name in "${targets[@]}"; do
  log="$out/logs/$name.log"
  if [ "$(cat "$out/logs/$name.status")" = 0 ]; then
    verdict=ok
  else
    verdict="FAILED, see $log"
    failed=1
  fi
  inputs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | awk '{print $2}')
  printf '%-14s %10s inputs  %s\n' "$name" "${inputs:-?}" "$verdict"
done
exit "$failed"
