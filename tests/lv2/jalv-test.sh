#!/usr/bin/env bash
# jalv, a real LV2 host, runs the bundle this build produced under a private
# JACK server with the dummy backend (no sound card needed):
# - its console lists the eight controls with their defaults, not zeros;
# - `set` moves a control and the sound follows: a tone recorded from the
#   plug-in's output before and after `set output -12` is 12 dB quieter;
# - with a display, jalv.gtk3 embeds the plug-in's window, which is not blank.
# Usage: jalv-test.sh <bundle folder> [screenshot.png]
set -euo pipefail

bundle="$1"
shot="${2:-}"
uri="https://tarnby.audio/plugins/hushlet-de-esser"

work="$(mktemp -d)"
pids=()
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # A program that hangs on its way out must not hold the test: a few
    # seconds, then for good.
    for _ in $(seq 20); do
        alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.25
    done
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A home of its own: an installed copy in ~/.lv2 must not stand in for the build.
export HOME="$work/home"
mkdir -p "$HOME/.lv2"
ln -s "$bundle" "$HOME/.lv2/Hushlet De-Esser.lv2"
export LV2_PATH="$HOME/.lv2"
export JACK_DEFAULT_SERVER="hushlet-jalv-$$"
export JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 15 -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1 || { cat "$work/jackd.log"; echo "FAIL: no JACK server"; exit 1; }

#------------------------------------------------------------------------------
# The console: controls, set, and the sound.
mkfifo "$work/commands"
stdbuf -oL jalv -x -n hush "$uri" <"$work/commands" >"$work/jalv.out" 2>&1 &
pids+=($!)
exec 3>"$work/commands"

for _ in $(seq 50); do
    jack_lsp 2>/dev/null | grep -q '^hush:out_r$' && break
    sleep 0.2
done
jack_lsp 2>/dev/null | grep -q '^hush:out_r$' || { cat "$work/jalv.out"; echo "FAIL: jalv did not start the plug-in"; exit 1; }

# A steady tone into both inputs.
jack_metro -n tone -b 60 -f 440 -A 0.25 -D 990 -a 1 -d 1 >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
tone_port="$(jack_lsp 2>/dev/null | grep '^tone:' | head -1)"
jack_connect "$tone_port" hush:in_l
jack_connect "$tone_port" hush:in_r

echo controls >&3
sleep 1

expected=(amount=50.000000 voice=1.000000 speed=1.000000 listen=0.000000 mix=100.000000 input=0.000000 output=0.000000 enabled=1.000000)
listed="$(tr -d ' ' <"$work/jalv.out" | sed 's/^>//' | grep -E '^[a-z_]+=' || true)"
for line in "${expected[@]}"; do
    grep -qx "$line" <<<"$listed" || fail "the console does not list $line (it lists: $(tr '\n' ' ' <<<"$listed"))"
done

record() {
    timeout 20 jack_rec -f "$1" -d 2 hush:out_l >/dev/null 2>&1 || fail "jack_rec did not record $1"
}
level() {
    # RMS in dB of the recording's second half (the metronome is on all the time).
    sox "$1" -n trim 1 1 stat 2>&1 | awk '/RMS +amplitude/ { print 20 * log($3) / log(10) }'
}

record "$work/before.wav"
echo "set output -12" >&3
sleep 0.5
echo controls >&3
record "$work/after.wav"

before="$(level "$work/before.wav")"
after="$(level "$work/after.wav")"
echo "output level before: $before dB, after set output -12: $after dB"
drop="$(awk -v a="$before" -v b="$after" 'BEGIN { print a - b }')"
awk -v d="$drop" 'BEGIN { exit !(d > 11.5 && d < 12.5) }' || fail "set output -12 lowered the sound by $drop dB, not 12"
grep -q 'output = -12.000000' "$work/jalv.out" || fail "the console does not show output = -12 after set"

echo quit >&3 2>/dev/null || true
exec 3>&-

#------------------------------------------------------------------------------
# The window embedded in jalv.gtk3.
if [ -n "${DISPLAY:-}" ]; then
    jalv.gtk3 -n hushgui "$uri" >"$work/gtk.out" 2>&1 &
    gui=$!
    pids+=($gui)
    window=""
    for _ in $(seq 60); do
        window="$(xwininfo -root -tree 2>/dev/null | grep -i 'Hushlet De-Esser' | grep -v 'has no name' | head -1 | awk '{ print $1 }' || true)"
        [ -n "$window" ] && break
        sleep 0.25
    done

    if [ -z "$window" ]; then
        fail "jalv.gtk3 opened no window: $(tail -5 "$work/gtk.out")"
    else
        sleep 2
        # The window's pixels from the X server, and how many colours they hold:
        # the drawn editor has many, an empty socket one.
        read -r x y w h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
        colours="$(/usr/bin/python3 - "$x" "$y" "$w" "$h" "$work/window.png" <<'PY'
import sys
from PIL import ImageGrab
x, y, w, h = (int(v) for v in sys.argv[1:5])
image = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=None).convert("RGB")
image.save(sys.argv[5])
print(len(image.getcolors(maxcolors=1 << 24) or []))
PY
)"
        echo "jalv.gtk3 window $window: ${w}x${h}, $colours colours"
        [ "${colours:-0}" -gt 500 ] || fail "the embedded window looks blank ($colours colours)"
        if [ -n "$shot" ]; then
            cp "$work/window.png" "$shot"
        fi
    fi
else
    echo "no display: the embedded window is not checked"
fi

if [ $failures -gt 0 ]; then
    echo "$failures failed checks"
    exit 1
fi
echo "jalv checks passed"
