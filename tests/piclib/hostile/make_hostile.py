#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the hostile picture libraries of this folder: one malformed case
each, which the loader must survive without touching memory outside the
directory area and the picture's own block. tests/piclib/hostile_test.cpp
holds what each name must give; tests/fuzz uses the files as seeds.

Run it from anywhere: python3 tests/piclib/hostile/make_hostile.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def entry(offset, name):
    return struct.pack('<I', offset) + name.encode().ljust(12, b'\0')[:12]


def stored(width, height, bpp, data, size=None):
    size = 11 + len(data) if size is None else size
    return struct.pack('<HHHHHB', size, width, height, 0, 0, bpp) + data


def packed(width, height, bpp, stream, length=None):
    length = 12 + len(stream) if length is None else length
    return struct.pack('<HHHHHBB', length, width, height, 0, 0, 0xFF, bpp) + stream


def library(items, length=None, terminated=True):
    """items: (name, record bytes, or an int for a bare offset)."""
    directory = 16 * len(items) + (16 if terminated else 0)
    length = directory if length is None else length
    offset = 2 + max(length, directory)
    entries, records = b'', b''
    for name, record in items:
        if isinstance(record, int):
            entries += entry(record, name)
        else:
            entries += entry(offset + len(records), name)
            records += record
    if terminated:
        entries += bytes(16)
    entries = entries.ljust(max(length, directory), b'\0')
    return struct.pack('<H', length) + entries + records


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


ok = stored(8, 2, 2, bytes([0x1B, 0xE4, 0x55, 0xAA]))

# The directory
write('directory_too_long.pl',
      library([('p%d' % i, ok) for i in range(300)], length=5000))
write('no_length_word.pl', b'\x10')
write('empty.pl', b'')
write('no_terminator.pl',
      library([('n%d' % i, ok) for i in range(256)], terminated=False))
write('short_directory.pl', library([('solo', ok)], terminated=False))
write('name_without_nul.pl',
      struct.pack('<H', 32) + struct.pack('<I', 34) + b'abcdefghijkl' + bytes(16) + ok)

# Entry offsets
def past_end(edge):
    return library([('far', 1000000), ('neg', 0x80000000), ('all', 0xFFFFFFFF), ('edge', edge),
                    ('tiny', stored(0, 0, 2, b''))])


# 'edge' points at the file's end, where 'tiny', an 11-byte record, ends.
write('offset_past_end.pl', past_end(len(past_end(0))))

# Packed streams
write('packed_too_many.pl', library([
    ('run', packed(4, 2, 2, bytes([0xE0, 0xE0, 6, 0x1B]))),
    ('literals', packed(4, 2, 2, bytes([0xE0, 1, 2, 3, 4, 5, 6, 7, 8]))),
]))
write('packed_too_few.pl', library([('few', packed(8, 2, 2, bytes([0xE0, 0x77])))]))
write('packed_cut_token.pl', library([
    ('cut_count', packed(8, 2, 2, bytes([0xE0, 5, 0xE0]))),
    ('cut_value', packed(8, 2, 2, bytes([0xE0, 5, 0xE0, 3]))),
    ('cut_long', packed(8, 2, 2, bytes([0xE0, 5, 0xE0, 0, 2]))),
]))
write('packed_overtaking.pl', library([
    ('overtake', packed(44, 1, 2, bytes([0xE0, 0xE0, 10, 5, 0xE0, 1, 0xE0]))),
]))
write('packed_length_small.pl', library([
    ('five', packed(8, 2, 2, b'', length=5)),
    ('empty', packed(8, 2, 2, b'')),
]))
write('packed_past_end.pl', library([
    ('cut', packed(40, 4, 2, bytes([0xE0, 0xE0, 4, 0x33]), length=40)),
]))
write('packed_too_large.pl', library([
    ('wrap', packed(65535, 1, 2, bytes([0]))),
    ('huge', packed(320, 300, 4, bytes([0]))),
]))

# Stored records
write('stored_size_small.pl', library([
    ('zero', stored(8, 2, 2, b'', size=0)),
    ('five', stored(8, 2, 2, b'', size=5)),
    ('ten', stored(8, 2, 2, b'', size=10)),
]))
write('stored_size_past_end.pl',
      library([('cut', stored(40, 4, 2, bytes(range(1, 21)), size=51))]))
write('stored_header_too_big.pl', library([
    ('big', stored(320, 200, 2, bytes(range(1, 11)))),
    ('wrap', stored(65535, 1, 2, b'')),
]))
write('zero_mark.pl', library([('zero', stored(8, 2, 0, bytes(4)))]))
