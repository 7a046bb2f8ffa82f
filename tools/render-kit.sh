#!/usr/bin/env bash
# Renders the control kit's contact sheet into PNG files for review, without
# showing a window: every kit control and header widget in each finish and state,
# both icon sets, the knobs at 0, 50 and 100 %, and the meters at a few levels,
# at scale 1 and 2.
# Usage: ./tools/render-kit.sh [output folder, default build/kit-sheet]
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-build/kit-sheet}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

./tools/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target HushletKitSheet

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    export DISPLAY=:97
fi

"$build/tools/review/HushletKitSheet" "$out"
