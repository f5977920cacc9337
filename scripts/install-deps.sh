#!/usr/bin/env bash
# Installs the Debian packages that a fresh machine lacks, from one of the
# lists beside this script: build (what the program needs to build) or test
# (what the tests need beyond that). Packages already there are left alone;
# a package that is missing and cannot be installed stops with status 1.
#   install-deps.sh build|test|bench  (bench: only for the benchmarks)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list="$here/deps-${1:?usage: install-deps.sh build|test|bench}.txt"
need=()
while read -r package _; do
  case "$package" in '' | '#'*) continue ;; esac
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
    need+=("$package")
done <"$list"
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (run as root, or install them): ${need[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${need[*]}" >&2
apt-get update -qq >/dev/null
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; then
  echo "install-deps: could not install: ${need[*]}" >&2
  exit 1
fi
