#!/usr/bin/env bash
# Builds the Debian package hushlet-de-esser_<version>_amd64.deb in build/package:
# the VST3, the LV2, the Standalone app and hushlet-render, built in Release.
# Install it with: sudo apt install ./build/package/hushlet-de-esser_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel --target HushletDeEsser_VST3 HushletDeEsser_LV2 HushletDeEsser_Standalone \
    HushletRender HushletPackageFiles
(cd "$build" && cpack --config CPackConfig.cmake)
