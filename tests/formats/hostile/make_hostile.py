#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the hostile PNG images, manifests and the contact-sheet bomb that
pltool's tests use and the fuzz targets start from. Run it in this folder;
the files it writes are kept in the tree, so the tests need no Python."""
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, extra=b"", interlace=0, idat=None):
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    data = idat if idat is not None else zlib.compress(b"".join(b"\0" + r for r in rows), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def save(name, data):
    with open(name, "wb") as f:
        f.write(data)


PLTE4 = chunk(b"PLTE", bytes([0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0xFF, 0xFF]))

# Headers that ask for more than a picture holds, with almost no pixel data.
save("huge_header.png", png(32768, 32767, 8, 0, [], idat=zlib.compress(b"\0" * 64)))
save("huge_rgba_header.png", png(30000, 30000, 16, 6, [], idat=zlib.compress(b"\0" * 64)))
save("wide_header.png", png(65536, 1, 1, 0, [], idat=zlib.compress(b"\0" * 64)))
# A row that packs to 2 KB but whose image is 600 x 900, past 65,535 bytes at 1 bit.
save("just_too_big.png", png(600, 900, 1, 0, [bytes(75)] * 900))
# Cut off in the middle of its image data.
whole = png(16, 16, 8, 2, [bytes(48)] * 16)
save("truncated.png", whole[: len(whole) - 30])
save("not_a_png.png", b"GIF89a this is no PNG image")
# Every colour type and depth, 8 x 4 pixels: rows of black and white.
for colour, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
    for depth in depths:
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
        bits = 8 * channels * depth
        row_bytes = (bits + 7) // 8
        # Odd rows white, or palette entry 1 (light cyan) in every pixel.
        top = 0xFF if colour != 3 else {1: 0xFF, 2: 0x55, 4: 0x11, 8: 0x01}[depth]
        rows = [bytes([top]) * row_bytes if y % 2 else bytes(row_bytes) for y in range(4)]
        if colour in (4, 6):  # opaque: every alpha sample full
            rows = [bytes(b | 0xFF if (i // (depth // 8)) % channels == channels - 1 else b
                          for i, b in enumerate(r)) for r in rows]
        extra = PLTE4 if colour == 3 else b""
        save(f"c{colour}d{depth}.png", png(8, 4, depth, colour, rows, extra))


# Interlaced, 5 x 5 of palette entries 1 and 2: the seven passes of Adam7.
def adam7(pixels, width, height):
    passes = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
    data = b""
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = bytes(pixels[y][x] for x in range(x0, width, dx))
            if row:
                data += b"\0" + row
    return zlib.compress(data, 9)


checks = [[1 + (x + y) % 2 for x in range(5)] for y in range(5)]
save("interlaced.png", png(5, 5, 8, 3, [], PLTE4, interlace=1, idat=adam7(checks, 5, 5)))
# Palette index 7 of a palette of 4 colours.
save("index_past_palette.png", png(4, 2, 8, 3, [bytes([0, 1, 2, 7])] * 2, PLTE4))
# A palette of 300 entries, more than a PNG allows.
save("palette_too_long.png", png(2, 2, 8, 3, [bytes(2)] * 2, chunk(b"PLTE", bytes(900))))
# 16-bit RGB without gAMA: light cyan and light red by their stored values
# (taken as linear light they would be other colours).
save("rgb16_no_gamma.png", png(2, 1, 16, 2, [bytes([0x55, 0x55, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55])]))

# Manifests: every kind of fault, one a line, and names that need quoting.
save("faults.manifest", b"\n".join([
    b"ok      ok.png",
    b"toolongname12 ok.png",
    b"two     ok.png 1",
    b"\"open  ok.png",
    b"bad\"q  ok.png",
    b"ok      ok.png",
    b"x       ok.png 1 70000",
    b"y       ok.png 0 0 squeezed",
    b"\"a b\"  \"with space.png\" 1 2 stored 4",
    b"\"\\x1b[2J\" ok.png",
]) + b"\n")

# The contact-sheet bomb: 255 packed pictures at 1 bit a pixel, one 65000 x 1
# and 254 of 8 x 65000, each a single long run (8.7 KB in all).
def packed(width, height):
    size = (width + 7) // 8 * height
    stream = bytes([0xAA, 0xAA, 0, size & 0xFF, size >> 8, 0x55])
    return struct.pack("<HHHHHBB", 12 + len(stream), width, height, 0, 0, 0xFF, 1) + stream

records = [packed(65000, 1)] + [packed(8, 65000)] * 254
directory_bytes = 16 * (len(records) + 1)
out = bytearray(struct.pack("<H", directory_bytes))
offset = 2 + directory_bytes
for i, record in enumerate(records):
    out += struct.pack("<I", offset) + (b"b%03d" % i).ljust(12, b"\0")
    offset += len(record)
out += bytes(16)
for record in records:
    out += record
save("sheet_bomb.pl", bytes(out))
