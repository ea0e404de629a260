#!/usr/bin/env python3
"""Writes the palettes shipped in lib/color/: the 216 web-safe colours and the 16 HTML colours.

Run from the top of the repository: python3 tools/make_palettes.py
"""
import struct
from pathlib import Path

HTML_COLORS = [  # in the order the colour assistant names them
    (0x00, 0x00, 0x00), (0xFF, 0xFF, 0xFF), (0x80, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x00, 0x00, 0x80), (0x00, 0x00, 0xFF), (0x80, 0x00, 0x00), (0xFF, 0x00, 0x00),
    (0x00, 0x80, 0x80), (0x00, 0xFF, 0xFF), (0x80, 0x80, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x80, 0x00), (0x00, 0xFF, 0x00), (0x80, 0x00, 0x80), (0xFF, 0x00, 0xFF),
]

WEB_SAFE = [(r, g, b) for r in range(0, 256, 51) for g in range(0, 256, 51) for b in range(0, 256, 51)]


def riff_palette(colors):
    entries = b"".join(struct.pack("<BBBB", r, g, b, 0) for r, g, b in colors)
    data = struct.pack("<HH", 0x300, len(colors)) + entries
    chunk = b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"PAL " + chunk


def main():
    folder = Path(__file__).resolve().parent.parent / "lib" / "color"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "websafe.pal").write_bytes(riff_palette(WEB_SAFE))
    (folder / "html.pal").write_bytes(riff_palette(HTML_COLORS))


if __name__ == "__main__":
    main()
