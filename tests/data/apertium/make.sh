#!/usr/bin/env bash
# Makes the analyser outputs of this folder again (needs Debian's lttoolbox
# and apertium-spa-cat).
set -euo pipefail
cd "$(dirname "$0")"
morph=/usr/share/apertium/apertium-spa-cat/cat-spa.automorf.bin
lt-proc "$morph" < words.txt > words.lt-proc.txt
apertium-destxt < text.txt | lt-proc "$morph" > text.lt-proc.txt
