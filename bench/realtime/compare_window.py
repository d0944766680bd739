#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Scales a capture of the window back to the display's pixels and finds the
headless screenshot it matches.

    compare_window.py WINDOW.ppm SHOT.ppm...
    compare_window.py --crop X,Y,W,H SCREEN.ppm WINDOW.ppm   (cuts the window out)

The picture's place in the window is found as the window front end places
it (4:3, a whole multiple of 200 lines, centred); each display pixel is read
at its centre. Prints the closest screenshot and how many pixels differ."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/window"))
from ppm import read_ppm, write_ppm  # noqa: E402


def picture_rect(window_w, window_h):
    k = window_h // 200
    width = lambda h: (h * 4 + 1) // 3
    while k > 1 and width(200 * k) > window_w:
        k -= 1
    h = 200 * k
    w = width(h)
    return (window_w - w) // 2, (window_h - h) // 2, w, h


def scaled_back(window, image_w, image_h):
    ww, wh, pixels = window
    x0, y0, w, h = picture_rect(ww, wh)
    out = bytearray()
    for y in range(image_h):
        wy = y0 + int((y + 0.5) * h / image_h)
        for x in range(image_w):
            wx = x0 + int((x + 0.5) * w / image_w)
            at = (wy * ww + wx) * 3
            out += pixels[at:at + 3]
    return bytes(out)


def crop(geometry, screen_path, out_path):
    x, y, w, h = map(int, geometry.split(","))
    sw, sh, pixels = read_ppm(screen_path)
    rows = [pixels[((y + r) * sw + x) * 3:((y + r) * sw + x + w) * 3] for r in range(h)]
    write_ppm(out_path, w, h, b"".join(rows))


def main():
    if sys.argv[1] == "--crop":
        crop(sys.argv[2], sys.argv[3], sys.argv[4])
        return
    window = read_ppm(sys.argv[1])
    best = None
    for path in sys.argv[2:]:
        w, h, shot = read_ppm(path)
        back = scaled_back(window, w, h)
        differ = sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] != back[i:i + 3])
        if best is None or differ < best[0]:
            best = (differ, path, w * h)
    differ, path, total = best
    print(f"closest screenshot {path}: {differ} of {total} pixels differ")
    sys.exit(0 if differ == 0 else 1)


if __name__ == "__main__":
    main()
