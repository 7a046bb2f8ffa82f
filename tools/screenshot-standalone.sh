#!/usr/bin/env bash
# Takes screenshots of the real Standalone app's window (not a component snapshot)
# at 100 % and 200 % while audio plays through it, on a virtual display of its own.
#
# A machine without a sound card has no audio device, so the app gets a private
# ALSA configuration: its default device captures a spoken phrase (the test
# suite's voice file, looped) and plays into nothing. The app, its settings and the
# ALSA configuration live in a throw-away HOME.
#
# Usage: ./tools/screenshot-standalone.sh [output folder, default build/screenshots]
# Needs a Release build of the Standalone app (./tools/build-and-run.sh or
# ./tools/test.sh make one).
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
app="build/HushletDeEsser_artefacts/Release/Standalone/Hushlet De-Esser"
[ -x "$app" ] || { echo "no Standalone app at $app: build it first" >&2; exit 1; }

home="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

# The voice as raw 32-bit float stereo, repeated for a few minutes.
/usr/bin/python3 - "$home/voice.raw" <<'PY'
import sys
import numpy as np
from scipy.io import wavfile
rate, x = wavfile.read("tests/data/sibilant-phrase-48k.wav")
x = x.astype(np.float32)
if np.abs(x).max() > 1.5:
    x /= 32768.0
if x.ndim == 1:
    x = np.stack([x, x], axis=1)
x = x / max(1e-9, float(np.abs(x).max())) * 0.7
np.tile(x, (40, 1)).astype("<f4").tofile(sys.argv[1])
PY

cat > "$home/.asoundrc" <<ALSA
pcm.!default {
    type asym
    playback.pcm "nullout"
    capture.pcm "voicein"
}
pcm.nullout { type null }
pcm.voicein {
    type file
    slave.pcm "nullcap"
    file "/dev/null"
    infile "$home/voice.raw"
    format "raw"
}
pcm.nullcap { type null }
ALSA

# The app mutes a device's own input by default (feedback); here the input is a file.
mkdir -p "$home/.config/Tarnby"
cat > "$home/.config/Hushlet De-Esser.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

shoot() {
    local scale="$1" name="$2" display="$3" screen="$4"
    Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=("$!")
    sleep 1
    cat > "$home/.config/Tarnby/DeEsser.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="windowScale" val="$scale"/>
</PROPERTIES>
XML
    HOME="$home" DISPLAY=":$display" "$app" >/dev/null 2>&1 &
    local app_pid=$!
    pids+=("$app_pid")
    sleep 6
    /usr/bin/python3 - ":$display" "$out/$name" <<'PY'
import sys
from PIL import ImageGrab
shot = ImageGrab.grab(xdisplay=sys.argv[1])
# Only the window: the bounding box of everything that is not the black root.
box = shot.convert("L").point(lambda v: 255 if v > 8 else 0).getbbox()
(shot.crop(box) if box else shot).save(sys.argv[2])
print("wrote", sys.argv[2], shot.crop(box).size if box else shot.size)
PY
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}

shoot 1.0 standalone-100.png 91 1280x1024
shoot 2.0 standalone-200.png 92 2200x1500
