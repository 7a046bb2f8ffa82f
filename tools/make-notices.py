#!/usr/bin/env python3
"""Writes resources/THIRD-PARTY-NOTICES.txt, the licence notices the plug-in shows.

The notices are taken from the copyright files of the Debian packages the plug-in
is built against and linked with, and from the font package's licence text, so
that they name exactly what the build uses. Run it again after a change of the
linked libraries or of their Debian versions, and commit the result.
"""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "resources" / "THIRD-PARTY-NOTICES.txt"
VERSION = (ROOT / "VERSION").read_text(encoding="utf-8").strip()
FONT_PACKAGE = ROOT / "node_modules" / "@expo-google-fonts" / "dm-sans"
DOC = pathlib.Path("/usr/share/doc")
COMMON = pathlib.Path("/usr/share/common-licenses")
RULE = "=" * 78

# (heading, licence summary, Debian package, what it is used for, common licences to append)
COMPONENTS = [
    ("JUCE", "GPL-3.0 (this product's licence); ISC for the core, events and audio modules",
     "juce-modules-source", "the plug-in framework: plug-in wrappers, audio, graphics and user interface", []),
    ("JUCE: libFLAC", "BSD-3-Clause (the library)",
     "libflac12", "FLAC audio decoding and encoding in JUCE's audio formats", []),
    ("JUCE: Ogg Vorbis (libvorbis, libogg)", "BSD-3-Clause",
     ["libvorbis0a", "libogg0"], "Ogg Vorbis audio decoding and encoding in JUCE's audio formats", []),
    ("JUCE: zlib", "zlib licence",
     "zlib1g", "compression in JUCE's streams, PNG images and zip files", []),
    ("JUCE: libpng", "PNG Reference Library License version 2 (libpng licence)",
     "libpng16-16", "PNG image decoding in JUCE's image formats", []),
    ("JUCE: libjpeg (libjpeg-turbo)", "IJG licence, BSD-3-Clause, zlib licence",
     "libjpeg62-turbo", "JPEG image decoding in JUCE's image formats", []),
    ("libcurl", "curl licence (MIT/X derivative)",
     "libcurl4", "HTTPS requests made through JUCE's web streams", []),
    ("libsodium", "ISC licence",
     "libsodium23", "Ed25519 verification of the signed update list", []),
    ("FreeType", "FreeType License (FTL), chosen from FTL or GPL-2.0",
     "libfreetype6", "font rendering in JUCE's graphics on Linux", []),
    ("ALSA library (alsa-lib)", "LGPL-2.1-or-later",
     "libasound2", "audio input and output of the standalone application on Linux", ["LGPL-2.1"]),
]


def package_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                            capture_output=True, text=True, check=True)
    return result.stdout.strip()


def read(path):
    return path.read_text(encoding="utf-8", errors="replace").replace("\r\n", "\n").rstrip() + "\n"


def section(number, heading, lines):
    return "\n".join([RULE, f"{number}. {heading}", RULE, ""] + lines) + "\n"


def main():
    font_meta = FONT_PACKAGE / "package.json"
    if not font_meta.exists():
        sys.exit("The DM Sans package is missing: run `npm ci` first.")

    sections = []
    contents = []
    for number, (heading, licence, packages, use, extra) in enumerate(COMPONENTS, start=1):
        packages = packages if isinstance(packages, list) else [packages]
        lines = [f"Used for: {use}.", f"Licence: {licence}.", ""]
        for package in packages:
            lines.append(f"Notices and licence from the Debian package {package} {package_version(package)}:")
            lines.append("")
            lines.append(read(DOC / package / "copyright"))
        for name in extra:
            lines.append(f"Full text of the {name} licence referred to above:")
            lines.append("")
            lines.append(read(COMMON / name))
        sections.append(section(number, heading, lines))
        contents.append(f"  {number:2d}. {heading}: {licence}")

    number = len(COMPONENTS) + 1
    font_licence = read(FONT_PACKAGE / "LICENSE_FONT")
    sections.append(section(number, "DM Sans typeface", [
        "Used for: the editor's text, embedded as DMSans-Regular.ttf and DMSans-Bold.ttf",
        "(DM Sans version 4.004, static Regular 400 and Bold 700 instances, from the npm",
        "package @expo-google-fonts/dm-sans 0.4.2).",
        "Licence: SIL Open Font License, Version 1.1.",
        "",
        font_licence,
    ]))
    contents.append(f"  {number:2d}. DM Sans typeface: SIL Open Font License 1.1")

    header = "\n".join([
        f"Hushlet De-Esser {VERSION} by Tarnby: third-party notices",
        "",
        "Hushlet De-Esser is free software under the GNU General Public License,",
        "version 3 (the LICENSE file that comes with it). It is built with the components",
        "listed below; each keeps its own copyright and licence, whose notices and texts",
        "follow. Where a notice refers to a licence by the path of a file under",
        "/usr/share/common-licenses, that file holds the licence's standard text; the",
        "GNU General Public License version 3 is the same text as this product's LICENSE.",
        "",
        "Contents",
        "",
    ] + contents) + "\n\n"

    OUTPUT.parent.mkdir(parents=True, exist_ok=True)
    OUTPUT.write_text(header + "\n".join(sections), encoding="utf-8")
    print(f"wrote {OUTPUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
