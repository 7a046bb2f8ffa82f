#!/usr/bin/env bash
# Renders spoken test material with espeak-ng and sox (deterministic for given
# versions of both).
#
#   tools/make-test-voice.sh
#       The spoken test phrase of the sibilance tests, resampled to 48 kHz mono
#       16-bit, into tests/data (the result is committed, so the tests do not
#       depend on the synthesiser).
#   tools/make-test-voice.sh --seconds S [--channels 1|2] [--bits 16|24] [--voice V] OUT.wav
#       A longer spoken file at 48 kHz for timing: a paragraph full of sibilants,
#       spoken again until S seconds are filled. V is an espeak-ng voice
#       (default en-us); different voices give different files.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
    out=tests/data/sibilant-phrase-48k.wav
    tmp=$(mktemp --suffix=.wav)
    trap 'rm -f "$tmp"' EXIT
    espeak-ng -v en-us -s 150 -a 180 -w "$tmp" \
        "She sells sea shells, so simply; his size six shoes squeak, yes, sister Sue says so."
    sox "$tmp" -b 16 -c 1 "$out" gain -6 rate -v 48000 gain -n -3
    echo "wrote $out"
    exit 0
fi

seconds="" channels=1 bits=16 voice=en-us out=""
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --channels) channels="$2"; shift 2 ;;
        --bits) bits="$2"; shift 2 ;;
        --voice) voice="$2"; shift 2 ;;
        -*) echo "make-test-voice.sh: unknown option $1" >&2; exit 2 ;;
        *) out="$1"; shift ;;
    esac
done

if [ -z "$seconds" ] || [ -z "$out" ]; then
    echo "usage: make-test-voice.sh --seconds S [--channels 1|2] [--bits 16|24] [--voice V] OUT.wav" >&2
    exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v "$voice" -s 160 -a 180 -w "$tmp/speech.wav" \
    "She sells sea shells, so simply; his size six shoes squeak, yes, sister Sue says so. \
     Welcome back to the show. This session is about speech, silence and the small sounds \
     in between: the hiss of a fast 's', the rush of a 'sh', the crisp edge of a 'ch'. \
     Six slim saplings stood still on the sunny slope, and Sasha's scissors snipped the string. \
     Listeners notice harsh consonants sooner than anything else, especially on headphones. \
     So, let us test these sentences, section by section, and see what survives."
sox "$tmp/speech.wav" "$tmp/pass.wav" gain -6 rate -v 48000 pad 0 0.4 gain -n -3

# Spoken again (a repeat is whole passes) until the length is filled, then cut to it.
pass_seconds=$(soxi -D "$tmp/pass.wav")
repeats=$(awk -v s="$seconds" -v p="$pass_seconds" 'BEGIN { n = int(s / p); print (n < 1 ? 0 : n) }')
sox "$tmp/pass.wav" -b "$bits" -c "$channels" "$out" repeat "$repeats" trim 0 "$seconds"
echo "wrote $out ($seconds s, $channels channel(s), $bits-bit)"
