#!/usr/bin/env bash
# Builds one of the review renderers (tools/review) in the Release build and runs
# it without showing a window: it writes its PNG files into the given folder.
# Usage: ./tools/render-review.sh <HushletLookRender|HushletKitSheet|HushletMotionSheet|HushletEditorRender|HushletUpdateRender> <output folder>
set -euo pipefail
cd "$(dirname "$0")/.."

target="$1"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

./tools/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target "$target"

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :98 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    export DISPLAY=:98
fi

"$build/tools/review/$target" "$out"
