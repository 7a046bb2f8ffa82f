#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: compilers, CMake, Debian's
# JUCE with the libraries it links, GoogleTest, Google Benchmark, Xvfb, and the Python
# imaging packages that tools/artwork/generate.py draws the scene art with, the font
# and geometry packages that tools/logo/generate.py draws the logotype with, and
# Node.js with npm for the fonts (`npm ci`, pinned by package-lock.json). The
# renderer needs CLI11 and libebur128; its tests espeak-ng and sox (the spoken test
# phrase), ffmpeg (MP3 files and pipes from and to another program) and GNU parallel
# (the README's recipe for spreading a batch over machines), and its benchmark against
# ffmpeg's de-esser (tools/bench-ffmpeg.sh) ffmpeg as well; the package and its test
# dpkg-dev, fakeroot, lintian, sordi and lv2-dev;
# the LV2 plug-in's tests lilv (to host it) and jalv with a JACK server (a real host);
# tools/check-format.sh clang-format 14; the long fuzz runs (libFuzzer) and the
# ThreadSanitizer build clang 14 with its runtimes; the peer benchmark (tools/bench-peers.sh and
# its smoke test) the Calf and LSP LV2 plug-ins it times ours against.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgl-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    libsodium-dev
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth x11-utils
    python3-pil python3-numpy python3-scipy python3-fonttools python3-shapely
    libcli11-dev libebur128-dev
    espeak-ng sox ffmpeg parallel
    dpkg-dev fakeroot lintian sordi lv2-dev
    liblilv-dev lilv-utils jalv jackd2 libxtst-dev
    clang-format-14 clang clang-14 libclang-rt-14-dev
    calf-plugins lsp-plugins-lv2
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# Node.js and npm by command, not by package: a Node.js build from elsewhere
# already brings its own npm and conflicts with Debian's npm package.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The DM Sans fonts the editor embeds come from npm, pinned by package-lock.json.
# Installed again only when the lock file is newer than the installed tree.
cd "$(dirname "$0")/.."
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --ignore-scripts --no-audit --no-fund
fi
