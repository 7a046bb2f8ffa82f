#!/usr/bin/env bash
# Renders the spoken test phrase used by the sibilance tests: espeak-ng speech,
# resampled to 48 kHz mono 16-bit. Deterministic for a given espeak-ng version;
# the result is committed so the tests do not depend on the synthesiser.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/data/sibilant-phrase-48k.wav
tmp=$(mktemp --suffix=.wav)
trap 'rm -f "$tmp"' EXIT
espeak-ng -v en-us -s 150 -a 180 -w "$tmp" \
    "She sells sea shells, so simply; his size six shoes squeak, yes, sister Sue says so."
sox "$tmp" -b 16 -c 1 "$out" gain -6 rate -v 48000 gain -n -3
echo "wrote $out"
