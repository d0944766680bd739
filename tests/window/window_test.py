#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window for real: tinsel on a virtual X display of its own (Xvfb, no
window manager), looked at through screenshots of the X screen (xwd) and
driven with xdotool.

    window_test.py TINSEL SOURCE_DIR CASE

Exit status 0: passed; 77: skipped (a tool is missing); else failed.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def need(*tools):
    for tool in tools:
        if not shutil.which(tool):
            print(f"skipped: needs {tool}")
            sys.exit(SKIP)


class Display:
    """An Xvfb screen of the given size, gone at the end."""

    def __init__(self, width, height):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: a client that leaves (xwd, xdotool) does not make the
            # server start over, refusing connections meanwhile.
            ["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        # Answering, before anything is started on it.
        for _ in range(100):
            if subprocess.run(["xwininfo", "-root", "-display", self.name],
                              capture_output=True).returncode == 0:
                return
            time.sleep(0.05)
        raise AssertionError(f"Xvfb {self.name} does not answer")

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        env.update(extra)
        return env

    def screenshot(self):
        """The screen as (width, height, rgb bytes)."""
        xwd = subprocess.run(["xwd", "-root", "-silent", "-display", self.name],
                             check=True, capture_output=True).stdout
        ppm = subprocess.run(["xwdtopnm"], input=xwd, check=True, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout
        return parse_ppm(ppm)

    def close(self):
        self.proc.terminate()
        self.proc.wait()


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
    assert fields[0] == b"P6" and fields[3] in (b"255", b"65535"), fields
    pixels = data[at + 1:]
    if fields[3] == b"65535":  # two bytes a sample, the high one first
        pixels = pixels[0::2]
    return int(fields[1]), int(fields[2]), pixels


def picture_box(shot):
    """The bounding box (x, y, w, h) of what is not black."""
    w, h, rgb = shot
    rows = [y for y in range(h) if rgb[y * w * 3:(y + 1) * w * 3].strip(b"\0")]
    if not rows:
        return None
    cols = [x for x in range(w) if any(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] != b"\0\0\0"
                                       for y in range(rows[0], rows[-1] + 1, 7))]
    return cols[0], rows[0], cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1


def colour_at(shot, x, y):
    w, _, rgb = shot
    return tuple(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3])


class Run:
    """tinsel in a demo directory whose store name is chosen."""

    def __init__(self, display, args, work, env=None):
        self.display = display
        self.work = work
        self.err_path = os.path.join(work, f"stderr-{time.monotonic_ns()}")
        with open(self.err_path, "w") as err:
            self.proc = subprocess.Popen(
                [TINSEL, "--dir", os.path.join(work, "demo"), *args],
                env=display.env(XDG_CONFIG_HOME=os.path.join(work, "config"),
                                XDG_STATE_HOME=os.path.join(work, "state"), **(env or {})),
                stdout=subprocess.DEVNULL, stderr=err)

    def stderr(self):
        with open(self.err_path) as err:
            return err.read()

    def window(self):
        """The window's id, once it is shown."""
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "^Tinsel$"],
                                   env=self.display.env(), capture_output=True, text=True)
            if found.stdout.strip():
                return found.stdout.split()[0]
            if self.proc.poll() is not None:
                raise AssertionError(f"tinsel ended: {self.proc.returncode} {self.stderr()}")
            time.sleep(0.1)
        raise AssertionError("no window")

    def geometry(self):
        out = subprocess.run(["xwininfo", "-id", self.window()], env=self.display.env(),
                             capture_output=True, text=True, check=True).stdout
        value = {}
        for line in out.splitlines():
            key, _, rest = line.strip().partition(":")
            value[key] = rest.strip()
        return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]),
                int(value["Width"]), int(value["Height"]))

    def key(self, keys):
        subprocess.run(["xdotool", "key", "--window", self.window(), keys],
                       env=self.display.env(), check=True)

    def end(self, timeout=5):
        """Its status and standard error once it ends (SIGTERM if it does not)."""
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(5)
        return self.proc.returncode, self.stderr()


def demo_dir(work):
    demo = os.path.join(work, "demo")
    os.makedirs(demo)
    shutil.copy(os.path.join(SOURCE, "tests/golden/scenario/first_run_default_name/demo/dealer.pic"),
                demo)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


# ---- The cases ----

def kiosk_covers_the_screen_without_a_window_manager(work):
    """On a 1366 x 768 screen with nobody managing windows: the window is the
    whole screen, borderless, the picture 1024 x 768; Ctrl+Pause
    ends the run with status 0."""
    display = Display(1366, 768)
    try:
        run = Run(display, ["--kiosk", "--music", "yes"], work)
        check(run.geometry() == (0, 0, 1366, 768), f"window at {run.geometry()}")
        time.sleep(2)  # the title
        shot = display.screenshot()
        check(picture_box(shot) == (171, 0, 1024, 768), f"picture at {picture_box(shot)}")
        run.key("ctrl+Pause")
        status, err = run.end()
        check(status == 0, f"status {status}: {err}")
    finally:
        display.close()


def a_display_that_does_not_answer_is_one_line_and_status_1(work):
    start = time.monotonic()
    proc = subprocess.run([TINSEL, "--dir", os.path.join(work, "demo")],
                          env=dict(os.environ, DISPLAY=":197", XDG_CONFIG_HOME=work),
                          capture_output=True, text=True, timeout=10)
    took = time.monotonic() - start
    check(proc.returncode == 1, f"status {proc.returncode}")
    check(proc.stderr.count("\n") == 1 and "DISPLAY=:197" in proc.stderr, proc.stderr)
    check(took < 2, f"took {took:.1f} s")


def the_scale_is_clamped_and_the_window_remembers_its_place(work):
    display = Display(1366, 768)
    try:
        run = Run(display, ["--scale", "16", "--music", "yes"], work)
        x, y, w, h = run.geometry()
        check((w, h) == (800, 600), f"window {w} x {h}")  # 3 x 200 lines fit in 768
        subprocess.run(["xdotool", "windowsize", run.window(), "640", "480",
                        "windowmove", run.window(), "50", "40"], env=display.env(), check=True)
        time.sleep(0.5)
        run.proc.send_signal(signal.SIGTERM)  # as the session ends
        status, err = run.end()
        check(status == 0 and "scale 16 does not fit" in err, f"{status}: {err}")
        again = Run(display, ["--music", "yes"], work)
        check(again.geometry() == (50, 40, 640, 480), f"window at {again.geometry()}")
        again.proc.send_signal(signal.SIGTERM)
        again.end()
    finally:
        display.close()


def red_text_shows(shot):
    """The fatal message's first line: the library's name, in red."""
    w, h, rgb = shot
    return any(rgb[i] > 150 and rgb[i + 1] < 60 and rgb[i + 2] < 60
               for i in range(0, w * h * 3, 3))


def the_end_screen_stays_until_a_key(work):
    """A picture library missing: the window keeps the program's last
    screen (the library's name and the ABORT line) until a key."""
    os.makedirs(os.path.join(work, "empty"))
    display = Display(1024, 768)
    try:
        run = Run(display, ["--data", os.path.join(work, "empty"), "--music", "yes"], work)
        run.window()
        time.sleep(3)
        check(run.proc.poll() is None, "the window closed at the end")
        check(red_text_shows(display.screenshot()), "no library name on the screen")
        check("ABORT:- Pic Library Not Found" in run.stderr(), run.stderr())
        run.key("space")
        status, err = run.end()
        check(status == 255, f"status {status}: {err}")
    finally:
        display.close()


def a_kiosk_starts_again_a_minute_after_the_end(work):
    os.makedirs(os.path.join(work, "empty"))
    display = Display(1024, 768)
    try:
        run = Run(display, ["--kiosk", "--data", os.path.join(work, "empty"), "--music", "yes"],
                  work)
        run.window()
        time.sleep(3)
        run.key("space")  # a kiosk's end screen takes no key but Ctrl-Break
        time.sleep(1)
        check(run.proc.poll() is None, "a key ended the kiosk")
        started = time.monotonic()
        while "restart 1" not in run.stderr() and time.monotonic() - started < 75:
            time.sleep(0.5)
        took = time.monotonic() - started + 4
        check("starting again (restart 1)" in run.stderr(), run.stderr())
        check(58 <= took <= 66, f"started again after {took:.0f} s")
        for _ in range(50):  # the second run's own end
            if run.stderr().count("ABORT:-") == 2:
                break
            time.sleep(0.1)
        check(run.stderr().count("ABORT:-") == 2, run.stderr())
        run.key("ctrl+Pause")
        status, err = run.end()
        check(status == 255, f"status {status}: {err}")
    finally:
        display.close()


AMBER = bytes([0xFF, 0xD2, 0x4A])  # the messages' ink, no colour of the machine's


def amber_pixels(shot):
    w, h, rgb = shot
    return sum(1 for i in range(0, w * h * 3, 3) if rgb[i:i + 3] == AMBER)


def f12_says_where_the_screenshot_went_in_the_window_only(work):
    display = Display(1024, 768)
    try:
        run = Run(display, ["--kiosk", "--music", "yes"], work)
        run.window()
        time.sleep(1.5)
        check(amber_pixels(display.screenshot()) == 0, "a message before any")
        run.key("F12")
        time.sleep(0.5)
        check(amber_pixels(display.screenshot()) > 100, "no message in the window")
        check("screenshot saved to" in run.stderr(), run.stderr())
        shots = [f for f in os.listdir(os.path.join(work, "demo")) if f.startswith("tinsel-")]
        check(len(shots) == 1, f"screenshots {shots}")
        png = subprocess.run(["pngtopnm", os.path.join(work, "demo", shots[0])], check=True,
                             stdout=subprocess.PIPE).stdout
        saved = parse_ppm(png)
        check(saved[:2] == (1600, 1200), f"saved {saved[:2]}")
        check(amber_pixels(saved) == 0, "the message is in the saved screenshot")
        time.sleep(3)
        check(amber_pixels(display.screenshot()) == 0, "the message stayed")
        run.key("ctrl+Pause")
        run.end()
    finally:
        display.close()


def f12_where_the_directory_cannot_be_reached_says_so_and_plays_on(work):
    display = Display(1024, 768)
    try:
        run = Run(display, ["--kiosk", "--music", "yes"], work)
        run.window()
        time.sleep(1.5)
        # The demo directory's name becomes a link to itself: nothing under it
        # can be looked up (as root as well as as anyone else).
        demo = os.path.join(work, "demo")
        os.rename(demo, demo + ".away")
        os.symlink(demo, demo)
        run.key("F12")
        time.sleep(1)
        check("no screenshot: " in run.stderr(), run.stderr())
        check("symbolic links" in run.stderr(), run.stderr())
        check(run.proc.poll() is None, "the demonstration ended")
        check(amber_pixels(display.screenshot()) > 100, "no message in the window")
        run.key("ctrl+Pause")
        status, err = run.end()
        check(status == 0, f"status {status}: {err}")
        check("internal error" not in err, err)
    finally:
        display.close()


def loud_samples(path, start):
    """The samples after byte start of a disk-audio file (16-bit) far from silence."""
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read()
    values = [int.from_bytes(data[i:i + 2], "little", signed=True)
              for i in range(0, len(data) - 1, 2)]
    return sum(1 for v in values if abs(v) > 2000)


def pause_freezes_the_picture_while_the_tune_plays_on(work):
    display = Display(1024, 768)
    sound = os.path.join(work, "sound.raw")
    try:
        run = Run(display, ["--kiosk", "--music", "yes"], work,
                  env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound})
        run.window()
        time.sleep(10)  # into the first scene, its figures moving
        run.key("Pause")
        time.sleep(3)  # and its message gone
        heard = os.path.getsize(sound)
        shots = []
        for _ in range(4):
            shots.append(display.screenshot()[2])
            time.sleep(0.7)
        check(all(shot == shots[0] for shot in shots), "the picture moved while paused")
        check(loud_samples(sound, heard) > 10000, "the tune stopped with the picture")
        run.key("space")
        time.sleep(1.5)
        check(display.screenshot()[2] != shots[0], "the picture stayed after the key")
        run.key("ctrl+Pause")
        status, err = run.end()
        check(status == 0, f"status {status}: {err}")
        check("paused: any key goes on" in err, err)
    finally:
        display.close()


CASES = {f.__name__: f for f in [
    kiosk_covers_the_screen_without_a_window_manager,
    a_display_that_does_not_answer_is_one_line_and_status_1,
    the_scale_is_clamped_and_the_window_remembers_its_place,
    the_end_screen_stays_until_a_key,
    a_kiosk_starts_again_a_minute_after_the_end,
    f12_says_where_the_screenshot_went_in_the_window_only,
    f12_where_the_directory_cannot_be_reached_says_so_and_plays_on,
    pause_freezes_the_picture_while_the_tune_plays_on,
]}

if __name__ == "__main__":
    TINSEL, SOURCE, case = sys.argv[1:4]
    need("Xvfb", "xwd", "xwdtopnm", "pngtopnm", "xdotool", "xwininfo")
    with tempfile.TemporaryDirectory(prefix="tinsel-window-") as work:
        demo_dir(work)
        try:
            CASES[case](work)
        except AssertionError as failure:
            print(f"{case}: {failure}")
            sys.exit(1)
    print(f"{case}: passed")
