#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Video files for real: tinsel records them headless, and Debian's ffprobe
and ffmpeg read them back. Usage: video_test.py TINSEL CASE. Exit 77 (a
skip) when ffprobe or ffmpeg is missing."""

import json
import math
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

FPS = 60
MASTER_HZ = 14_318_180


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run_tinsel(tinsel, work, *args, fsize=None):
    """A headless run in a demo directory of its own, so that every run makes
    the first start's setup and plays the same demo times."""
    def limit():
        if fsize is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))

    shop = tempfile.mkdtemp(prefix="shop-", dir=work)
    return subprocess.run([tinsel, "--headless", "--dir", shop,
                           "--keys", "yyy", *args], cwd=work, capture_output=True,
                          text=True, timeout=600, preexec_fn=limit)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-show_streams",
                          "-show_format", path], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def decoded_frame(path, index, width, height, to_rgb=""):
    """Frame `index` of the file, as rgb24 bytes."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf",
                          f"select=eq(n\\,{index}){to_rgb}", "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True)
    if len(out.stdout) != width * height * 3:
        fail(f"{path}: frame {index} decoded to {len(out.stdout)} bytes")
    return out.stdout


def pass_starts(tinsel, work, passes):
    """The demo times at which the whole passes start, from the DOS trace: the
    first scene opens its library at each pass's start, and once more in the
    pass (the closing scroll); the first pass after the title is the lead-in
    the melody started before."""
    trace = os.path.join(work, "passes.trace")
    result = run_tinsel(tinsel, work, "--music", "yes", "--passes", str(passes + 1),
                        "--trace", trace)
    if result.returncode != 0:
        fail("the traced run ended with " + str(result.returncode) + ": " + result.stderr)
    opens = [float(line.split()[0]) for line in open(trace)
             if " dos 3d chappic.pl " in line]
    # opens[0] is the title's; then two a pass.
    return opens[1::2][1:]


def case_mp4_is_h264_and_aac_at_60_frames_and_lasts_its_passes(tinsel, work):
    passes = 2
    starts = pass_starts(tinsel, work, passes)
    if len(starts) < passes + 1:
        fail(f"the trace shows {len(starts)} pass starts")
    expected_s = starts[passes] - starts[0]
    video = os.path.join(work, "window.mp4")
    result = run_tinsel(tinsel, work, "--music", "yes", "--passes", str(passes),
                        "--video", video)
    if result.returncode != 0:
        fail(f"status {result.returncode}: {result.stderr}")
    if "video: " not in result.stderr or "frames" not in result.stderr:
        fail("no progress on standard error: " + result.stderr)
    info = probe(video)
    streams = {s["codec_type"]: s for s in info["streams"]}
    v, a = streams.get("video"), streams.get("audio")
    if not v or not a or len(info["streams"]) != 2:
        fail("streams: " + str([s["codec_type"] for s in info["streams"]]))
    want = {"codec_name": "h264", "pix_fmt": "yuv420p", "width": 1440, "height": 1080,
            "r_frame_rate": f"{FPS}/1"}
    for key, value in want.items():
        if v.get(key) != value:
            fail(f"video {key} is {v.get(key)}, not {value}")
    if v.get("profile") not in ("Main", "High") or int(v.get("level", 99)) > 42:
        fail(f"profile {v.get('profile')} level {v.get('level')}")
    if a.get("codec_name") != "aac" or a.get("sample_rate") != "48000":
        fail(f"sound {a.get('codec_name')} at {a.get('sample_rate')}")
    frames = int(v["nb_frames"])
    for what, seconds in (("frames", frames / FPS), ("video", float(v["duration"])),
                          ("sound", float(a["duration"]))):
        if abs(seconds - expected_s) > 1 / FPS:
            fail(f"the {what} lasts {seconds:.4f} s, {passes} passes {expected_s:.4f} s")
    # The pictures are the screenshots at their times, as near as yuv420p
    # comes: its colour, shared by each 2 x 2 pixels, blurs the art's edges
    # to some 35 dB; a wrong colour or a shifted line is far below 30.
    start = recording_start_ticks(result.stderr, video)
    shots = []
    for frame in (0, frames // 3, frames * 2 // 3):
        shot = os.path.join(work, f"mp4-{frame}.png")
        shots.append((frame, shot))
    times = [a for frame, shot in shots
             for a in ("--screenshot", f"{frame_ticks(start, frame) / MASTER_HZ:.9f}={shot}")]
    result = run_tinsel(tinsel, work, "--music", "yes", "--passes", str(passes), *times)
    if result.returncode != 0:
        fail(f"the screenshots' run: status {result.returncode}: {result.stderr}")
    for frame, shot in shots:
        want = scaled_screenshot(shot, 1440, 1080)
        got = decoded_frame(video, frame, 1440, 1080,
                            ",scale=in_color_matrix=bt709:in_range=tv")
        error = sum((x - y) ** 2 for x, y in zip(got, want)) / len(want)
        psnr = 10 * math.log10(255 * 255 / error) if error else math.inf
        if psnr < 30:
            fail(f"frame {frame}: {psnr:.1f} dB from the screenshot at its time")


def scaled_screenshot(shot, width, height):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", shot, "-vf",
                           f"scale={width}:{height}:flags=neighbor", "-f", "rawvideo", "-pix_fmt",
                           "rgb24", "-"], capture_output=True, check=True).stdout


def recording_start_ticks(stderr, video):
    """The demo time the recorder says the video starts at, in master ticks."""
    marker = f"video: {video} from "
    for line in stderr.splitlines():
        if line.startswith(marker):
            return round(float(line[len(marker):].split()[0]) * MASTER_HZ)
    fail("standard error does not say where the video starts: " + stderr)


def frame_ticks(start, frame):
    return start + (frame * MASTER_HZ + FPS // 2) // FPS


def wav_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    return data[44:]  # 16-bit mono PCM after the 44-byte header


def decoded_sound(path):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le",
                           "-acodec", "pcm_s16le", "-"], capture_output=True, check=True).stdout


def case_mkv_frames_are_the_screenshots_and_its_sound_the_wav(tinsel, work):
    video, wav = os.path.join(work, "exact.mkv"), os.path.join(work, "exact.wav")
    result = run_tinsel(tinsel, work, "--music", "yes", "--passes", "1", "--video", video,
                        "--wav", wav)
    if result.returncode != 0:
        fail(f"status {result.returncode}: {result.stderr}")
    start = recording_start_ticks(result.stderr, video)
    frames = int(subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams",
                                 "v", "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0",
                                 video], capture_output=True, text=True, check=True).stdout)
    # The first frames, frames in the scenes' moves, and the second last;
    # the last is the screen as the pass ends.
    last = frames - 1
    chosen = [0, 1, frames // 7, frames // 3, frames // 2, frames * 5 // 6, last - 1]
    shots = []
    for frame in chosen:
        shot = os.path.join(work, f"frame{frame}.png")
        shots += ["--screenshot", f"{frame_ticks(start, frame) / MASTER_HZ:.9f}={shot}"]
    end = os.path.join(work, f"frame{last}.png")
    result = run_tinsel(tinsel, work, "--music", "yes", "--passes", "1", *shots,
                        "--screenshot-at-exit", end)
    chosen.append(last)
    if result.returncode != 0:
        fail(f"the screenshots' run: status {result.returncode}: {result.stderr}")
    pictures = {}
    for frame in chosen:
        shot = scaled_screenshot(os.path.join(work, f"frame{frame}.png"), 1440, 1080)
        pictures[frame] = decoded_frame(video, frame, 1440, 1080)
        if pictures[frame] != shot:
            differ = sum(1 for i in range(0, len(shot), 3)
                         if shot[i:i + 3] != pictures[frame][i:i + 3])
            fail(f"frame {frame}: {differ} pixels differ from the screenshot at its time")
    # The pass ends on the screen it starts from, and a repeating player
    # shows the first frame after the last: the same picture.
    if pictures[0] != pictures[last]:
        differ = sum(1 for i in range(0, len(pictures[0]), 3)
                     if pictures[0][i:i + 3] != pictures[last][i:i + 3])
        fail(f"the first and last frames differ in {differ} pixels: the loop has a seam")
    if len(set(pictures.values())) < 3:
        fail("the frames chosen show no moves: the test proves nothing")

    sound, recorded = decoded_sound(video), wav_samples(wav)
    first = start * 48000 // MASTER_HZ + 1  # the WAV's first sample after the start
    if sound != recorded[2 * first:2 * first + len(sound)]:
        fail("the video's sound is not the WAV's samples from its start")
    if abs(len(sound) // 2 - frames * 800) > 800:
        fail(f"{len(sound) // 2} samples of sound for {frames} frames")
    # The seam: the sound's last sample joins its first with no step larger
    # than the sound's own between neighbouring samples.
    values = struct.unpack(f"<{len(sound) // 2}h", sound)
    largest = max(abs(values[i + 1] - values[i]) for i in range(len(values) - 1))
    if abs(values[0] - values[-1]) > largest:
        fail(f"a step of {abs(values[0] - values[-1])} at the seam")


def webp_frames(path):
    """The canvas of an animated WebP and its frames' (duration ms, lossless)
    from its RIFF chunks: FFmpeg decodes no animated WebP to check them by."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WEBP":
        fail(f"{path} is not a RIFF WebP file")
    canvas, frames, at = None, [], 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"VP8X":
            canvas = (int.from_bytes(body[4:7], "little") + 1,
                      int.from_bytes(body[7:10], "little") + 1)
        elif kind == b"ANMF":
            frames.append((int.from_bytes(body[12:15], "little"), body[16:20] == b"VP8L"))
        at += 8 + size + (size & 1)
    return canvas, frames


# Run by an interpreter with Pillow: an animated WebP's frames, each whole
# on its canvas, as a 4-byte duration in ms and the rgb24 bytes.
WEBP_DECODER = """
import sys
from PIL import Image, ImageSequence
out = sys.stdout.buffer
for frame in ImageSequence.Iterator(Image.open(sys.argv[1])):
    frame.load()  # which sets the duration
    out.write(int(frame.info["duration"]).to_bytes(4, "little"))
    out.write(frame.convert("RGB").tobytes())
"""


def python_with_pillow():
    """This interpreter, or Debian's (package python3-pil), when it has
    Pillow; else none."""
    for python in (sys.executable, "/usr/bin/python3"):
        if shutil.which(python) and subprocess.run([python, "-c", "import PIL"],
                                                   capture_output=True).returncode == 0:
            return python
    return None


def webp_pictures(path, width, height):
    """The frames of an animated WebP as (start ms, end ms, rgb24 bytes)."""
    data = subprocess.run([python_with_pillow(), "-c", WEBP_DECODER, path],
                          capture_output=True, check=True).stdout
    size, pictures, at, start = width * height * 3, [], 0, 0
    while at < len(data):
        duration = int.from_bytes(data[at:at + 4], "little")
        pictures.append((start, start + duration, data[at + 4:at + 4 + size]))
        start += duration
        at += 4 + size
    return pictures


def case_animated_pictures_are_silent_at_30_frames_and_exact(tinsel, work):
    if not python_with_pillow():
        print("SKIP: decoding animated WebP needs Pillow (Debian's python3-pil)")
        sys.exit(77)
    # A few seconds from the title on, on a frame with bars at the sides.
    seconds, width, height = 3, 400, 240
    for name in ["short.gif", "short.webp"]:
        picture = os.path.join(work, name)
        result = run_tinsel(tinsel, work, "--video-from", "title", "--break-after",
                            str(seconds), "--video-size", f"{width}x{height}", "--video", picture)
        if result.returncode != 0 or not os.path.exists(picture):
            fail(f"{name}: status {result.returncode}: {result.stderr}")
        streams = probe(picture)["streams"]
        kinds = [(s["codec_type"], s["codec_name"]) for s in streams]
        if kinds != [("video", name.split(".")[1])]:
            fail(f"{name}: streams {kinds}, not one silent picture stream")
        start = recording_start_ticks(result.stderr, picture)
        if name.endswith(".webp"):
            canvas, frames = webp_frames(picture)
            # The encoder merges unchanged frames into one of a longer time.
            count = int(re.findall(r"(\d+) frames", result.stderr)[-1])
            shown_ms = sum(duration for duration, _ in frames)
            if canvas != (width, height) or not all(lossless for _, lossless in frames):
                fail(f"{name}: canvas {canvas}, frames {frames[:4]}...")
            if count < 30 * seconds or abs(shown_ms - count * 1000 / 30) > 34:
                fail(f"{name}: {count} frames shown for {shown_ms} ms")
            pictures = webp_pictures(picture, width, height)

            def decoded(frame):
                # The picture shown in the middle of the frame's time.
                middle_ms = (frame + 0.5) * 1000 / 30
                return next(rgb for begin, end, rgb in pictures if begin <= middle_ms < end)
        else:
            video = streams[0]
            if ((video["width"], video["height"]) != (width, height) or
                    video["r_frame_rate"] != "30/1"):
                fail(f"{name}: {video}")
            count = int(subprocess.run(["ffprobe", "-v", "error", "-count_frames",
                                        "-select_streams", "v", "-show_entries",
                                        "stream=nb_read_frames", "-of", "csv=p=0", picture],
                                       capture_output=True, text=True, check=True).stdout)
            duration = float(probe(picture)["format"]["duration"])
            if count < 30 * seconds or abs(count - 30 * duration) > 1:
                fail(f"{name}: {count} frames in {duration} s")

            def decoded(frame):
                return decoded_frame(picture, frame, width, height)
        # Frames of the title's moves against the screenshots at their
        # times (frame n is frame 2n of the 60-frame timeline), and the
        # last against the screen as the run ends.
        last = count - 1
        chosen = [0, count // 3, count // 2, count * 2 // 3, last - 1]
        shots = []
        for frame in chosen:
            shot = os.path.join(work, f"{name}-{frame}.png")
            shots += ["--screenshot", f"{frame_ticks(start, 2 * frame) / MASTER_HZ:.9f}={shot}"]
        result = run_tinsel(tinsel, work, "--video-from", "title", "--break-after",
                            str(seconds), *shots, "--screenshot-at-exit",
                            os.path.join(work, f"{name}-{last}.png"))
        if result.returncode != 0:
            fail(f"the screenshots' run: status {result.returncode}: {result.stderr}")
        seen = set()
        for frame in chosen + [last]:
            shot = subprocess.run(["ffmpeg", "-v", "error", "-i",
                                   os.path.join(work, f"{name}-{frame}.png"), "-vf",
                                   f"scale=320:240:flags=neighbor,pad={width}:{height}:40:0",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                  capture_output=True, check=True).stdout
            got = decoded(frame)
            if got != shot:
                differ = sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] != got[i:i + 3])
                fail(f"{name} frame {frame}: {differ} pixels differ from the screenshot")
            seen.add(got)
        if len(seen) < 3:
            fail(f"{name}: the frames chosen show no moves: the test proves nothing")


def case_the_picture_keeps_its_shape_on_black_bars(tinsel, work):
    # frame size -> the picture's area (x, y, width, height)
    table = [((1920, 1080), (240, 0, 1440, 1080)),
             ((960, 720), (0, 0, 960, 720)),
             ((1440, 1200), (0, 60, 1440, 1080))]
    for (width, height), (x, y, w, h) in table:
        video = os.path.join(work, f"{width}x{height}.mp4")
        # The opening picture of the first pass.
        result = run_tinsel(tinsel, work, "--music", "no", "--passes", "1",
                            "--video-size", f"{width}x{height}", "--video", video)
        if result.returncode != 0:
            fail(f"{width}x{height}: status {result.returncode}: {result.stderr}")
        info = probe(video)["streams"][0]
        if (info["width"], info["height"]) != (width, height):
            fail(f"{width}x{height}: the file is {info['width']}x{info['height']}")
        rgb = decoded_frame(video, 0, width, height)

        def pixel(px, py):
            at = (py * width + px) * 3
            return rgb[at:at + 3]

        bars = [(px, py) for px in range(0, width, 7) for py in range(0, height, 7)
                if not (x <= px < x + w and y <= py < y + h)]
        lit = [p for p in bars if max(pixel(*p)) > 24]
        if lit:
            fail(f"{width}x{height}: the bars are not black at {lit[:3]}")
        inside = [(px, py) for px in range(x + 8, x + w - 8, 5) for py in range(y + 8, y + h - 8, 5)]
        if not any(max(pixel(*p)) > 64 for p in inside):
            fail(f"{width}x{height}: nothing shows in the picture's area")


def case_a_video_that_cannot_be_written_is_status_1_and_no_file(tinsel, work):
    cases = [("no folder", os.path.join(work, "missing", "v.mp4"), None),
             ("a full disk", os.path.join(work, "full.mp4"), 256 * 1024)]
    for name, video, fsize in cases:
        result = run_tinsel(tinsel, work, "--music", "yes", "--passes", "1", "--video", video,
                            fsize=fsize)
        if result.returncode != 1:
            fail(f"{name}: status {result.returncode}, not 1: {result.stderr}")
        if video not in result.stderr:
            fail(f"{name}: standard error does not name the file: {result.stderr}")
        if os.path.exists(video):
            fail(f"{name}: the partial file is left behind")


def case_video_options_that_cannot_be_are_usage_errors(tinsel, work):
    table = [["--video", "v.avi"], ["--video", "v.png"], ["--video-size", "1441x1080"], ["--video-size", "1440"],
             ["--video-from", "middle"], ["--passes", "0"]]
    for args in table:
        result = run_tinsel(tinsel, work, *args)
        if result.returncode != 64 or args[0] not in result.stderr:
            fail(f"{args}: status {result.returncode}: {result.stderr}")


def main():
    tinsel, case = sys.argv[1], sys.argv[2]
    if not shutil.which("ffprobe") or not shutil.which("ffmpeg"):
        print("SKIP: ffprobe and ffmpeg (Debian's ffmpeg package) are not installed")
        sys.exit(77)
    with tempfile.TemporaryDirectory(prefix="tinsel-video-") as work:
        globals()["case_" + case](tinsel, work)
    print("ok")


if __name__ == "__main__":
    main()
