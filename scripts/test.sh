#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the server's and the
# lexicon's under ThreadSanitizer, the end-to-end tests in tmux, and a
# bounded run of the fuzz targets.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Each phase's end, with the seconds since the start: where the time goes.
mark() { echo "test.sh: $1 done at ${SECONDS} s" >&2; }

bash "$top/scripts/install-deps.sh" build
bash "$top/scripts/install-deps.sh" test

# One optimised build for the run command and the tests: the program the
# tests run is the one scripts/run.sh starts (which finds it built), and it
# is compiled once; -O3 also warns differently from the sanitized builds.
# The tests and benchmarks are asked for by name: a folder that run.sh
# configured first has them off.
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=ON \
  -DZV_BENCHMARKS=ON
cmake --build "$top/build-release" -j "$jobs"
mark "build"
ctest --test-dir "$top/build-release" --output-on-failure -j "$jobs" | tee "$top/build-release/ctest.log"
mark "tests"

# -O1 with line tables, assertions on: the tests run three times faster than
# at -O0 for a little more build time, and the reports still name the lines.
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DZV_SANITIZE=ON -DZV_BENCHMARKS=OFF
cmake --build "$top/build-asan" -j "$jobs"
mark "AddressSanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" -E '^e2e_' |
  tee "$top/build-asan/ctest.log"
mark "AddressSanitizer tests"

# The threads under ThreadSanitizer: the server (its engines, workers and
# sessions, in the real program that its tests start) and the lexicon's
# loader, which reads and indexes a file on several threads; the analysis
# service, whose jobs analyse sentences side by side.
# Optimised a little, with line tables only: half the build time of -O2 -g,
# and the reports still name the lines.
cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DZV_SANITIZE_THREAD=ON -DZV_BENCHMARKS=OFF
cmake --build "$top/build-tsan" -j "$jobs" --target zorvalen zorvalen-serve test_server test_lexicon test_service
mark "ThreadSanitizer build"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs" \
  -L '^(server|lexicon|service)$' | tee "$top/build-tsan/ctest.log"
mark "ThreadSanitizer tests"

# Every fuzz target for a short while, one per core at a time: FUZZ_SECONDS each
# (10 by default) keeps the whole run small even on two cores; scripts/fuzz.sh
# runs them longer.
bash "$top/scripts/fuzz.sh" -j "$jobs" "${FUZZ_SECONDS:-10}"
mark "fuzzing"

# One closing line for the three runs of the tests.
summary() { grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1; }
total=0 failed=0
for log in "$top/build-release/ctest.log" "$top/build-asan/ctest.log" "$top/build-tsan/ctest.log"; do
  line=$(summary "$log")
  failed=$((failed + $(echo "$line" | awk '{print $3}')))
  total=$((total + $(echo "$line" | awk '{print $NF}')))
done
echo "tests: $((total - failed)) passed, $failed failed"
