#!/usr/bin/env bash
# Whole-process `zorvalen analyse` over the 10,000 sentences of
# bench/cli_bench (words of the imported wcatalan lexicon), one job, in
# text (to /dev/null) and in svg with one file per sentence (--output, the
# folder written again each run, as the benchmark does), runs alternated
# ROUNDS times; with a second program, its runs alternate with the first's.
# Prints wall and CPU (user + system) seconds as min/median/max, and the
# ratios of the medians: svg against text, and each program against the
# first.
#
#   bench/cli_compare.sh [ZORVALEN [OTHER_ZORVALEN]]   (default: build/zorvalen)
#   ROUNDS=7 FORMATS="text svg" JOBS=1 CLI_BENCH=build/bench/cli_bench
#
# Needs lttoolbox, apertium-spa-cat and wcatalan (scripts/deps-bench.txt),
# through which cli_bench makes its data.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
programs=()
for p in "${@:-$here/build/zorvalen}"; do programs+=("$(realpath "$p")"); done
rounds=${ROUNDS:-7}
formats=${FORMATS:-text svg}
jobs=${JOBS:-1}
cli_bench=$(realpath "${CLI_BENCH:-$here/build/bench/cli_bench}")

work=$(mktemp -d /tmp/zv_cli_compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
ZV_CLI_BENCH_DATA="$work/data" "$cli_bench"

run_once() {  # program format -> "wall cpu" on the results file
  local program=$1 format=$2 out=$work/out-$3
  local args=(analyse --lexicon "$work/data/catalan.len" --jobs "$jobs" --format "$format")
  [ "$format" = svg ] && args+=(--output "$out")
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/time" "$program" "${args[@]}" <"$work/data/sentences.txt" \
    >/dev/null || [ $? -eq 1 ]  # 1: some sentence is not recognised, as here
  t1=$(date +%s.%N)
  read -r user system < <(tail -n 1 "$work/time")  # after a line on the exit status
  echo "$(echo "$t1 - $t0" | bc) $(echo "$user + $system" | bc)"
}

results=$work/results
: >"$results"
for ((round = 1; round <= rounds; round++)); do
  for format in $formats; do
    for k in "${!programs[@]}"; do
      echo "$k $format $(run_once "${programs[$k]}" "$format" "$k")" >>"$results"
    done
  done
done

python3 - "$results" "${programs[@]}" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
programs = sys.argv[2:]
med = {}
for k, program in enumerate(programs):
    print(f"program {k}: {program}")
    for fmt in dict.fromkeys(r[1] for r in rows):
        wall = sorted(float(r[2]) for r in rows if r[0] == str(k) and r[1] == fmt)
        cpu = sorted(float(r[3]) for r in rows if r[0] == str(k) and r[1] == fmt)
        med[k, fmt] = (statistics.median(wall), statistics.median(cpu))
        print(f"  {fmt:5} wall {wall[0]:.3f} / {statistics.median(wall):.3f} / {wall[-1]:.3f} s"
              f"   cpu {cpu[0]:.3f} / {statistics.median(cpu):.3f} / {cpu[-1]:.3f} s"
              f"   ({len(wall)} runs)")
    if (k, "text") in med and (k, "svg") in med:
        print(f"  svg against text, medians: wall {med[k, 'svg'][0] / med[k, 'text'][0]:.2f}x,"
              f" cpu {med[k, 'svg'][1] / med[k, 'text'][1]:.2f}x")
for k in range(1, len(programs)):
    for fmt in dict.fromkeys(r[1] for r in rows):
        print(f"program {k} against 0, {fmt}: wall {med[k, fmt][0] / med[0, fmt][0]:.2f}x,"
              f" cpu {med[k, fmt][1] / med[0, fmt][1]:.2f}x")
EOF
