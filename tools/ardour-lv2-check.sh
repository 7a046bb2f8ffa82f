#!/usr/bin/env bash
# Runs the built LV2 in Ardour 7 without a window (ardour7-lua, the dummy audio
# backend): loads it on a track, reads its controls, sets Amount, runs audio
# through it, saves, reopens and reads the controls again. Installs Debian's
# Ardour when it is missing. Usage: tools/ardour-lv2-check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
bundle="$PWD/$build/HushletDeEsser_artefacts/Release/LV2/Hushlet De-Esser.lv2"
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle (build HushletDeEsser_LV2 first)"; exit 1; }

if ! command -v ardour7-lua >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends ardour
fi

work="$(mktemp -d)"
[ -n "${KEEP:-}" ] && echo "session folder: $work/session"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# A home of its own, so an installed copy in ~/.lv2 cannot stand in for the build.
export HOME="$work/home"
mkdir -p "$HOME/.lv2"
ln -s "$bundle" "$HOME/.lv2/Hushlet De-Esser.lv2"
export LV2_PATH="$HOME/.lv2"

ardour7-lua tools/ardour/lv2-session-check.lua "$work/session" 2>&1 | grep -v '^\[WARNING\]: No synth for midi-audition'
status=${PIPESTATUS[0]}

# What Ardour stored for the plug-in: the state document beside the port values.
if grep -rqs 'hushlet-de-esser#state' "$work/session/plugins"; then
    echo "ok   the session stores the plug-in's state document"
else
    echo "FAIL the session holds no state document of the plug-in"
    status=1
fi
exit "$status"
