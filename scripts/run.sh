#!/usr/bin/env bash
# Builds the program and starts it in a working folder that holds its data
# files. The shipped files are copied there only where they are missing, so
# a lexicon that the user has changed is never overwritten.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${ZORVALEN_HOME:-$top/work}

bash "$top/scripts/install-deps.sh" build
# The build shows its progress (the first one takes about two minutes on two
# cores); one that is up to date says only that. A folder configured
# before is only built: the test command configures the same folder with
# its tests, and this must not turn them off under it.
if [ ! -e "$top/build-release/build.ninja" ]; then
  echo "run.sh: building zorvalen in build-release/ (the first build takes about two minutes on two cores)..." >&2
  cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZV_TESTS=OFF -DZV_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$top/build-release" --target zorvalen >&2

mkdir -p "$folder"
for name in analisis.len analisis.hlp analisis.tut; do
  if [ ! -e "$folder/$name" ] && [ -e "$top/data/$name" ]; then
    cp "$top/data/$name" "$folder/$name"
  fi
done
cd "$folder"
exec "$top/build-release/zorvalen" "$@"
