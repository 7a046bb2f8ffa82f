#!/usr/bin/env bash
# hushlet-render beside ffmpeg's built-in deesser filter (Debian's ffmpeg, run as a
# black box for timing only): the same spoken files, made by make-test-voice.sh
# (about 13 minutes in all: up to 3.5 minutes of 24-bit stereo and 6 minutes of 16-bit mono), each tool
# run as a whole process per file and as one process for the whole set, taking
# turns. Prints medians of wall-clock and processor time, the multiple of real
# time and the ratio. The renderer's summary, with its loudness in and out, is
# measured as always.
#
#   tools/bench-ffmpeg.sh [--rounds N] [--folder DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
folder=build/bench-ffmpeg
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --folder) folder="$2"; shift 2 ;;
        *) echo "usage: bench-ffmpeg.sh [--rounds N] [--folder DIR]" >&2; exit 2 ;;
    esac
done

./tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target HushletRender

mkdir -p "$folder"
make_voice() {
    [ -f "$folder/$1" ] || ./tools/make-test-voice.sh "${@:2}" "$folder/$1" >/dev/null
}
make_voice talk-210s-stereo24.wav --seconds 210 --channels 2 --bits 24
make_voice talk-120s-mono16.wav --seconds 120 --channels 1 --bits 16 --voice en-gb
make_voice talk-60s-stereo24.wav --seconds 60 --channels 2 --bits 24 --voice en-us+f3
make_voice talk-20s-mono16.wav --seconds 20 --channels 1 --bits 16
make_voice talk-360s-mono16.wav --seconds 360 --channels 1 --bits 16 --voice en-gb

/usr/bin/python3 tools/bench-ffmpeg.py --renderer build/render/hushlet-render --rounds "$rounds" \
    --out "$folder/out" \
    "$folder/talk-210s-stereo24.wav" "$folder/talk-120s-mono16.wav" \
    "$folder/talk-60s-stereo24.wav" "$folder/talk-20s-mono16.wav" "$folder/talk-360s-mono16.wav"
