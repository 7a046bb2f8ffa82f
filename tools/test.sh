#!/usr/bin/env bash
# Builds the plug-in and its tests in Release and runs the whole test suite.
# Starts a virtual display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    export DISPLAY=:97
fi

ctest --test-dir "$build" --output-on-failure --timeout 900
