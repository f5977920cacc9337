#!/usr/bin/env bash
# Installs what the tests need beyond a fresh machine's packages: the
# Catalan morphological analyser that the import test runs.
set -euo pipefail
need=()
command -v tmux >/dev/null 2>&1 || need+=(tmux)
command -v lt-proc >/dev/null 2>&1 || need+=(lttoolbox)
[ -d /usr/share/apertium/apertium-spa-cat ] || need+=(apertium-spa-cat)
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "install-test-deps: run as root, or install: ${need[*]}" >&2
  exit 0
fi
apt-get update -qq >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
