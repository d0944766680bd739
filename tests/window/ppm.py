# SPDX-License-Identifier: MIT
"""Binary PPM (P6) pictures, as xwdtopnm, pngtopnm and pnmdepth write them:
read into (width, height, RGB bytes) at 8 bits a sample, and written back.

    header  "P6", width, height, maximum sample value: decimal fields
            between white space, a "#" comment running to the end of a line
    pixels  after one white-space byte: R, G, B a pixel, top line first;
            a sample is one byte, or two (the high one first) when the
            maximum is over 255
"""


def parse_ppm(data):
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] not in (b"255", b"65535"):
        raise ValueError(f"not an 8- or 16-bit binary PPM: {fields}")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    if fields[3] == b"65535":
        pixels = pixels[0::2]
    return width, height, bytes(pixels[:width * height * 3])


def read_ppm(path):
    with open(path, "rb") as f:
        return parse_ppm(f.read())


def write_ppm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
