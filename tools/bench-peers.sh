#!/usr/bin/env bash
# Times the plug-in's VST3 and LV2 beside Debian's Calf Deesser and LSP's stereo
# sidechain compressor: installs what is missing (the two peers with the rest,
# through tools/setup.sh), builds HushletPeerBenchmark in Release and runs it.
# Arguments go to the program: --rounds N, --seconds S, --smoke.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHLET_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel --target HushletPeerBenchmark

exec "$build/bench/peers/HushletPeerBenchmark_artefacts/Release/HushletPeerBenchmark" "$@"
