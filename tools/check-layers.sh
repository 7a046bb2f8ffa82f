#!/usr/bin/env bash
# Checks that our folders include each other only the way the layers allow
# (docs/ARCHITECTURE.md has the rule and its picture). Changes nothing.
#   tools/check-layers.sh            prints every include that breaks the rule; exit 1 on any
#   tools/check-layers.sh --arrows   prints every arrow between folders, with its count
#   tools/check-layers.sh --renderer BINARY
#                                    also checks that the built renderer holds no code
#                                    of the window's layer and does not load libsodium
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer a file or an include belongs to: its top folder, except the look (a
# layer of its own inside editor/) and the renderer's tests (held to the renderer's rule).
layer_of()
{
    case "$1" in
        editor/look/*) echo look ;;
        tests/render/*) echo render ;;
        *) echo "${1%%/*}" ;;
    esac
}

# What each layer may include besides itself.
below()
{
    case "$1" in
        engine | look | update) echo "" ;;
        processor | session) echo "engine processor session" ;;
        kit | scene) echo "look" ;;
        editor) echo "engine processor session look kit scene update" ;;
        lv2) echo "engine processor session look kit scene update editor" ;;
        render) echo "engine processor session" ;;
    esac
}

# Single arrows that the named classes need of each other: the knob holds the undo
# history across a wheel burst, the reduction meter draws the scene behind it, and
# the logo reports its painted layout in the header widgets' record.
exception()
{
    case "$1 $2" in
        "kit/RoomKnob.h session/UndoHistory.h") return 0 ;;
        "kit/ReductionMeter.h scene/SceneArt.h") return 0 ;;
        "scene/LogoView.h kit/HeaderLayout.h") return 0 ;;
    esac
    return 1
}

folders=(engine processor session editor kit scene update lv2 render tests/render)
mode=check
renderer=""
case "${1:-}" in
    --arrows) mode=arrows ;;
    --renderer) renderer="${2:?--renderer needs the built hushlet-render}" ;;
    "") ;;
    *) echo "usage: check-layers.sh [--arrows | --renderer BINARY]" >&2; exit 2 ;;
esac

includes="$(grep -rHoE '^#include "[a-z0-9_]+/[^"]+"' "${folders[@]}" --include='*.h' --include='*.cpp' \
    | sed -E 's/:#include "/ /; s/"$//')"

if [ "$mode" = arrows ]; then
    while read -r file target; do
        from="$(layer_of "$file")"
        to="$(layer_of "$target")"
        [ "$from" != "$to" ] && echo "$from -> $to"
    done <<< "$includes" | sort | uniq -c | sort -k2
    exit 0
fi

broken=0
while read -r file target; do
    from="$(layer_of "$file")"
    to="$(layer_of "$target")"
    [ "$from" = "$to" ] && continue
    [[ " $(below "$from") " == *" $to "* ]] && continue
    exception "$file" "$target" && continue
    echo "$file includes $target: $from may not know $to"
    broken=1
done <<< "$includes"

if [ -n "$renderer" ]; then
    window_symbols="$(nm -C "$renderer" | grep -cE 'VeduvEditor|tarnby::update|sparkkit::|desskit::|veduv::|SceneArt|motion::' || true)"
    if [ "$window_symbols" -ne 0 ]; then
        echo "$renderer holds $window_symbols symbols of the window's layer"
        broken=1
    fi
    if readelf -d "$renderer" | grep -q 'libsodium'; then
        echo "$renderer loads libsodium, which only the update checker needs"
        broken=1
    fi
fi

if [ "$broken" -ne 0 ]; then
    echo "check-layers: includes against the layer rule (docs/ARCHITECTURE.md)" >&2
    exit 1
fi
echo "check-layers: every include follows the layer rule"
