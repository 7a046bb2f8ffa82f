#!/usr/bin/python3
"""Writes the fuzz targets' seed corpora into tests/fuzz/corpus: small, valid
inputs of each format (and a few near misses), from which the fuzzers mutate.
Run it again after a format changes: /usr/bin/python3 tests/fuzz/make-corpus.py"""

import base64
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

PARAMS = [("amount", "0.5"), ("voice", "1.0"), ("speed", "1.0"), ("listen", "0.0"),
          ("mix", "1.0"), ("input", "0.0"), ("output", "0.0"), ("bypass", "0.0")]
TWEAKED = [("amount", "0.83"), ("voice", "2.0"), ("speed", "0.0"), ("listen", "1.0"),
           ("mix", "0.4"), ("input", "-7.5"), ("output", "3.25"), ("bypass", "1.0")]


def params_xml(values):
    return "".join('<PARAM id="%s" value="%s"/>' % pair for pair in values)


def state_xml(values, program=0, extra="", attributes=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<DeEsser program="%d"%s>%s%s</DeEsser>'
            % (program, attributes, params_xml(values), extra))


def wrap(text):
    """The plug-in framework's binary wrapping of a state document."""
    data = text.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(data)) + data + b"\0"


MAPPINGS = '<MIDI_MAPPINGS><MAP cc="7" ch="2" param="mix"/><MAP cc="1" ch="1" param="amount"/></MIDI_MAPPINGS>'
OTHER = ('<COMPARE active="B"><OTHER preset="program:9">'
         + "".join('<P id="%s" v="0.25"/>' % name for name, _ in PARAMS) + "</OTHER></COMPARE>")

STATES = {
    "fresh": state_xml(PARAMS, extra='<COMPARE active="A"/>'),
    "tweaked-with-mappings-and-compare": state_xml(TWEAKED, 5, MAPPINGS + OTHER),
    "user-preset": state_xml(TWEAKED, 3, '<COMPARE active="A"><OTHER preset="user:Lead">'
                             + "".join('<P id="%s" v="0.5"/>' % name for name, _ in PARAMS)
                             + "</OTHER></COMPARE>", ' userPreset="Lead Vocal"'),
    "older-without-compare": state_xml(PARAMS[:3], 99),
}

PRESET = ('<?xml version="1.0" encoding="UTF-8"?>\n\n<DeEsser program="%d" product="DeEsser" '
          'productName="Hushlet De-Esser" presetFormat="1" presetName="%s">\n%s\n</DeEsser>\n')

PRESETS = {
    "default.deesserpreset": PRESET % (0, "Default", "\n".join('  <PARAM id="%s" value="%s"/>' % p for p in PARAMS)),
    "tweaked.deesserpreset": PRESET % (7, "Tweaked", "\n".join('  <PARAM id="%s" value="%s"/>' % p for p in TWEAKED)),
    "amount-only.deesserpreset": PRESET % (0, "Amount", '  <PARAM id="amount" value="0.9"/>'),
    "other-product.deesserpreset": PRESET.replace('product="DeEsser"', 'product="Other"') % (0, "X", ""),
    "empty-root.deesserpreset": '<DeEsser/>\n',
    # A name the framework's parser does not know it reads again as markup, up to
    # the ';' of a reference it leaves open there, and past the end of that text.
    "unknown-reference.deesserpreset": PRESET % (0, "Ref", '  <PARAM id="amount" value="0.9"/>&<PARAM id="mix" value="1">x&#X;'),
}

PAYLOAD = {
    "schema": 1,
    "issued": "2026-12-01T10:00:00Z",
    "allowed_hosts": ["downloads.tarnby.audio"],
    "products": {
        "DeEsser": {
            "name": "Hushlet De-Esser",
            "version": "1.0.1",
            "notes": "Smoother release on fast speech.",
            "page": "https://tarnby.audio/hushlet-de-esser",
            "platforms": {
                "linux-x86_64": {"url": "https://downloads.tarnby.audio/DeEsser-1.0.1-linux-x86_64.deb",
                                 "size": 1234, "sha256": "0123456789abcdef" * 4},
                "mac-universal": {"url": "https://downloads.tarnby.audio/DeEsser-1.0.1.pkg",
                                  "size": 5678, "sha256": "0123456789abcdef" * 4, "min_os": "11.0"},
            },
        }
    },
}


def juce_base64(data):
    """The framework's size-prefixed Base64 (MemoryBlock::toBase64Encoding):
    its own alphabet, six bits a character taken from the lowest bits up."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(alphabet[(bits >> (6 * i)) & 63] for i in range(chars)))


def lv2_state(layout, program, text):
    """The LV2 state fuzzer's input: what the host holds (first byte), the
    program number (second), the text."""
    return bytes([layout, program & 0xff]) + text


def write(folder, name, data):
    os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
    with open(os.path.join(CORPUS, folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


FILE_LISTS = {
    "two-names": b"episode-001.wav\nepisode-002.wav\n",
    "crlf-and-blank-lines": b"a.wav\r\n\r\n  \r\nfolder/b.flac\r\n",
    "bom-and-no-last-newline": b"\xef\xbb\xbfinterview \xc3\xa9t\xc3\xa9.mp3\n/abs/path/c.ogg",
    "standard-input": b"-\n",
    "utf16-with-bom": "\ufeffa.wav\r\nb.wav\r\n".encode("utf-16-le"),
    "old-mac-line-ends": b"a.wav\rb.wav\r",
    "not-text": b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00",
    "broken-utf8": b"a.wav\nb\xc3.wav\n",
}


def main():
    for name, data in FILE_LISTS.items():
        write("file-list", name, data)

    for name, text in STATES.items():
        write("state", name, wrap(text))
        # hushlet-render's state files: first byte even, then the file.
        write("render-settings", "state-" + name, b"\0" + wrap(text))

    write("render-settings", "state-as-xml-text", b"\0" + STATES["tweaked-with-mappings-and-compare"].encode())
    # Text with an overlong form of the null character after white space: as a
    # string, trimmed, the framework would copy it past the end of its buffer.
    write("render-settings", "state-text-overlong", b"\0 < a=\"b\xe0\x80\x80\"-7.5\"/><P")
    write("render-settings", "texts", b"\1" + "\n".join(["060 %", "1Air", "2slow", "3on", "450 %", "5-3 dB",
                                                           "6+2.5 dB", "7off"]).encode())
    write("render-settings", "texts-after-a-preset", b"\1@Podcast Voice\n0100%\n1low\n")
    write("render-settings", "texts-out-of-range", b"\1" + "0120 %\n5-30 dB\n1Mid\n3maybe".encode())

    for name, text in PRESETS.items():
        write("preset", name, text)

    write("render-settings", "preset-file-tweaked", b"\2" + PRESETS["tweaked.deesserpreset"].encode())
    write("render-settings", "preset-file-other-product", b"\2" + PRESETS["other-product.deesserpreset"].encode())

    # The LV2 state: 0x20 counts the terminating zero, as hosts store strings;
    # the low two bits choose the state key (0), the first release's key (1) or
    # both (2); 0x04 adds a program number, under the first release's key with 0x08.
    for name, text in STATES.items():
        body = text.split("\n", 1)[1].encode()
        write("lv2-state", "text-" + name, lv2_state(0x20, 0, body))

    write("lv2-state", "legacy-tweaked", lv2_state(0x21, 0, juce_base64(wrap(STATES["tweaked-with-mappings-and-compare"])).encode()))
    write("lv2-state", "legacy-with-program", lv2_state(0x2d, 4, juce_base64(wrap(STATES["fresh"])).encode()))
    # An overlong UTF-8 form in an element's name: read as "m", written back changed.
    write("lv2-state", "overlong-utf8-in-a-name",
          lv2_state(0x20, 0, b'<DeEsser program="5"><P\xc1\xadAM id="amount" value="0.83"/></DeEsser>'))
    write("state", "overlong-utf8-in-a-name",
          wrap('<DeEsser program="5"><PARAM id="amount" value="0.8"/></DeEsser>').replace(b"PARAM", b"P\xc1\xadAM"))
    # A document type whose nested brackets hid an instruction in the root's
    # text from the safety check: the parser then looped for ever.
    doctype = b'<!DOCTYPE <><?p>><DeEsser program="1"><PARAM id="amount" value="1"/><??>x</DeEsser>'
    write("lv2-state", "doctype-with-brackets", lv2_state(0x20, 0, doctype))
    write("state", "doctype-with-brackets", wrap(doctype.decode()))
    write("lv2-state", "program-only", lv2_state(0x07, 6, b""))
    write("lv2-state", "both-keys", lv2_state(0x22, 0, STATES["user-preset"].encode()))
    # Text before an element with elements of its own, which the framework's
    # single-line writer once followed a null pointer on.
    write("lv2-state", "text-between-elements", lv2_state(0x20, 0, b'<DeEsser program="1">x<COMPARE active="A">'
                                                           b'<OTHER preset="program:2"/></COMPARE></DeEsser>'))

    payload = json.dumps(PAYLOAD, indent=2).encode()
    # The manifest fuzzer: first byte odd, a payload it signs itself; even, an
    # envelope as it comes (this one's signature is made up, so it is refused).
    write("manifest", "signed-payload", b"\1" + payload)
    # A minus sign before a non-digit, which the framework's parser reads as a
    # digit: 18 digits after it overflowed its integer.
    write("manifest", "minus-before-a-non-digit", b"\1" + b"[-\x05" + b"2" * 18 + b"/")
    write("manifest", "payload-without-platforms",
          b"\1" + json.dumps(dict(PAYLOAD, products={"DeEsser": dict(PAYLOAD["products"]["DeEsser"], platforms={})})).encode())
    write("manifest", "envelope", b"\0" + json.dumps({
        "format": "tarnby-update-manifest/1",
        "payload": base64.b64encode(payload).decode(),
        "signature": base64.b64encode(bytes(64)).decode()}).encode())


if __name__ == "__main__":
    main()
