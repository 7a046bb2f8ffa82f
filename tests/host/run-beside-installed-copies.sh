#!/usr/bin/env bash
# Runs the LV2 host tests the way they run on a user's machine that already has
# the plug-in installed: copies of the bundle (with other modification times)
# in the home folder's ~/.lv2, in a folder named by LV2_PATH and, where a mount
# namespace can be had, in /usr/lib/lv2. The tests must still load the build's
# own bundle.
# Usage: run-beside-installed-copies.sh <host test executable> <built LV2 bundle>
set -euo pipefail

host_test="$1"
bundle="$2"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

install_copy() {
    mkdir -p "$1"
    cp -r "$bundle" "$1/"
    # An older copy, as an earlier install would be.
    find "$1" -exec touch -d '2020-01-01 12:00' {} +
}

install_copy "$scratch/home/.lv2"
install_copy "$scratch/lv2-path"
install_copy "$scratch/system-lv2"

run=(env HOME="$scratch/home" LV2_PATH="$scratch/lv2-path" "$host_test" --gtest_filter='*/LV2')

# A private mount namespace shows the system copy in /usr/lib/lv2 to this process
# only (as root, or through a user namespace elsewhere).
namespace=()
if [ -d /usr/lib/lv2 ]; then
    if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
        namespace=(unshare --mount --propagation private)
    elif unshare --mount --map-root-user true 2>/dev/null; then
        namespace=(unshare --mount --map-root-user --propagation private)
    fi
fi

if [ ${#namespace[@]} -gt 0 ]; then
    echo "copies in $scratch/home/.lv2, LV2_PATH=$scratch/lv2-path and /usr/lib/lv2 (private mount)"
    "${namespace[@]}" bash -c 'mount --bind "$1" /usr/lib/lv2 && shift && exec "$@"' \
        mount "$scratch/system-lv2" "${run[@]}"
else
    echo "no mount namespace here: copies in $scratch/home/.lv2 and LV2_PATH=$scratch/lv2-path only"
    "${run[@]}"
fi
