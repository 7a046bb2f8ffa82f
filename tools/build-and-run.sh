#!/usr/bin/env bash
# Builds every format in Release, installs the VST3 and LV2 into the user's
# plug-in folders (~/.vst3, ~/.lv2) and starts the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel --target HushletDeEsser_VST3 HushletDeEsser_LV2 HushletDeEsser_Standalone

artefacts="$build/HushletDeEsser_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Hushlet De-Esser.vst3" "$HOME/.lv2/Hushlet De-Esser.lv2"
cp -r "$artefacts/VST3/Hushlet De-Esser.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Hushlet De-Esser.lv2" "$HOME/.lv2/"
echo "Installed the VST3 into $HOME/.vst3 and the LV2 into $HOME/.lv2"

exec "$artefacts/Standalone/Hushlet De-Esser"
