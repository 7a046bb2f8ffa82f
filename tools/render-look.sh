#!/usr/bin/env bash
# Renders the editor's look into PNG files for review, without showing a window:
# the backdrop with every sprite in place (glow faded in, feather lifted), a popup
# menu at two scales, a tooltip and an alert window.
# Usage: ./tools/render-look.sh [output folder, default build/look-render]
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-build/look-render}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

./tools/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target HushletLookRender

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :98 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    export DISPLAY=:98
fi

"$build/tools/review/HushletLookRender" "$out"
