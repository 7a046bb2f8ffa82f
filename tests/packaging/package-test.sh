#!/usr/bin/env bash
# Builds the Debian package from the binaries this build already made, then
# checks it as a user's system would see it: the file list, the control fields,
# lintian, the LV2 bundle's metadata against the LV2 schemas, and the extracted
# hushlet-render.
# Usage: package-test.sh <build folder> <version>
set -euo pipefail

build="$1"
version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }

deb="$scratch/package/hushlet-de-esser_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/package"; echo "FAIL: no $deb"; exit 1; }
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

#------------------------------------------------------------------------------
# Files: what the package must install, and nothing outside /usr.
dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sed 's|^\./|/|' >"$scratch/files"

for path in \
    "/usr/lib/vst3/Hushlet De-Esser.vst3/Contents/x86_64-linux/Hushlet De-Esser.so" \
    "/usr/lib/lv2/Hushlet De-Esser.lv2/manifest.ttl" \
    "/usr/lib/lv2/Hushlet De-Esser.lv2/plugins.ttl" \
    "/usr/lib/lv2/Hushlet De-Esser.lv2/ui.ttl" \
    "/usr/lib/lv2/Hushlet De-Esser.lv2/presets.ttl" \
    "/usr/lib/lv2/Hushlet De-Esser.lv2/hushlet-de-esser.so" \
    "/usr/bin/hushlet-de-esser" \
    "/usr/bin/hushlet-render" \
    "/usr/share/applications/hushlet-de-esser.desktop" \
    "/usr/share/icons/hicolor/256x256/apps/hushlet-de-esser.png" \
    "/usr/share/man/man1/hushlet-render.1.gz" \
    "/usr/share/man/man1/hushlet-de-esser.1.gz" \
    "/usr/share/doc/hushlet-de-esser/copyright" \
    "/usr/share/doc/hushlet-de-esser/changelog.gz" \
    "/usr/share/doc/hushlet-de-esser/THIRD-PARTY-NOTICES.txt.gz"; do
    grep -qxF "$path" "$scratch/files" || fail "the package does not install $path"
done

if grep -v '^/usr/' "$scratch/files" | grep -q .; then
    fail "files outside /usr: $(grep -v '^/usr/' "$scratch/files" | tr '\n' ' ')"
fi

#------------------------------------------------------------------------------
# Control fields; Depends comes from dpkg-shlibdeps, so it names the libraries
# the binaries really link.
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = hushlet-de-esser ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), VERSION says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section is $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Installed-Size)" ] || fail "no Installed-Size"

depends="$(field Depends)"
for library in libc6 libstdc++6 libfreetype6 libasound2 libflac12 libvorbisenc2; do
    [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"

#------------------------------------------------------------------------------
# lintian: no errors. Warnings and notes are printed for the record.
lintian --tag-display-limit 0 -I "$deb" >"$scratch/lintian" 2>&1 || true
grep -v 'running with root privileges' "$scratch/lintian" || true

if grep -q '^E:' "$scratch/lintian"; then
    fail "lintian reports errors"
fi

#------------------------------------------------------------------------------
# The installed tree, extracted into the scratch folder.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# The LV2 metadata against the LV2 schemas of lv2-dev: no error at all.
bundle="$root/usr/lib/lv2/Hushlet De-Esser.lv2"
# The schemas only: other plug-ins installed beside them (the peers the benchmark
# loads, an installed copy of ours) are not what is checked here.
mapfile -t schemas < <(dpkg-query -L lv2-dev | grep -E '^/usr/lib/lv2/.*\.ttl$' | sort)
[ ${#schemas[@]} -gt 20 ] || fail "the LV2 schemas are missing (install lv2-dev)"
sord_validate "${schemas[@]}" "$bundle"/*.ttl >"$scratch/sord" 2>&1 || true

if grep -q '^error: ' "$scratch/sord"; then
    fail "sord_validate: $(grep -A3 '^error: ' "$scratch/sord")"
fi
grep '^Found\|^Checked' "$scratch/sord" || true
grep -q 'checked [0-9]* restrictions' "$scratch/sord" || fail "sord_validate did not run: $(head -3 "$scratch/sord")"

# The extracted renderer runs and reports the package's version.
reported="$("$root/usr/bin/hushlet-render" --version)"
[ "$reported" = "hushlet-render $version" ] || fail "extracted hushlet-render --version says: $reported"
echo "extracted: $reported"

if [ $failures -gt 0 ]; then
    echo "$failures failed checks"
    exit 1
fi
echo "package checks passed"
