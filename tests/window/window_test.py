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

from ppm import parse_ppm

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

    def end(self, timeout=30):
        """Its status and standard error once it ends (SIGTERM if it does not).
        Ctrl+Break stops the program at its next file access or key wait,
        which in the scenes can be 15 s of demo time away."""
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


def wait_for(condition, what, timeout_s=15):
    """condition()'s value once it is true, looked at every 0.1 s; past the
    deadline a failure saying what did not happen and the last value."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {timeout_s} s: {what} (last {value!r})")
        time.sleep(0.1)


def stays(condition, seconds):
    """Whether condition() holds all through the next seconds."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if not condition():
            return False
        time.sleep(0.1)
    return condition()


# ---- The cases ----

def kiosk_covers_the_screen_without_a_window_manager(work):
    """On a 1366 x 768 screen with nobody managing windows: the window is the
    whole screen, borderless, the picture 1024 x 768; Ctrl+Pause
    ends the run with status 0."""
    display = Display(1366, 768)
    try:
        run = Run(display, ["--kiosk", "--music", "yes"], work)
        check(run.geometry() == (0, 0, 1366, 768), f"window at {run.geometry()}")
        wait_for(lambda: picture_box(display.screenshot()) == (171, 0, 1024, 768),
                 "the title filling the picture at (171, 0, 1024, 768)")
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
        # The window system has placed it; the front end reads the place
        # from the events it takes before the signal's quit.
        wait_for(lambda: run.geometry() == (50, 40, 640, 480), "the window moved and resized")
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
        wait_for(lambda: "ABORT:- Pic Library Not Found" in run.stderr(), "the fatal message")
        wait_for(lambda: red_text_shows(display.screenshot()), "the library name on the screen")
        check(stays(lambda: run.proc.poll() is None, 1), "the window closed at the end")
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
        wait_for(lambda: "ABORT:-" in run.stderr(), "the fatal message")
        ended = time.monotonic()  # the end screen from here
        run.key("space")  # a kiosk's end screen takes no key but Ctrl-Break
        check(stays(lambda: run.proc.poll() is None, 1), "a key ended the kiosk")
        wait_for(lambda: "starting again (restart 1)" in run.stderr(), "the run starting again",
                 timeout_s=75)
        took = time.monotonic() - ended
        check(58 <= took <= 66, f"started again after {took:.0f} s")
        wait_for(lambda: run.stderr().count("ABORT:-") == 2, "the second run's own end")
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
        wait_for(lambda: picture_box(display.screenshot()), "the title on the screen")
        check(amber_pixels(display.screenshot()) == 0, "a message before any")
        run.key("F12")
        wait_for(lambda: amber_pixels(display.screenshot()) > 100, "the message in the window")
        wait_for(lambda: "screenshot saved to" in run.stderr(), "the message on standard error")
        shots = [f for f in os.listdir(os.path.join(work, "demo")) if f.startswith("tinsel-")]
        check(len(shots) == 1, f"screenshots {shots}")
        png = subprocess.run(["pngtopnm", os.path.join(work, "demo", shots[0])], check=True,
                             stdout=subprocess.PIPE).stdout
        saved = parse_ppm(png)
        check(saved[:2] == (1600, 1200), f"saved {saved[:2]}")
        check(amber_pixels(saved) == 0, "the message is in the saved screenshot")
        wait_for(lambda: amber_pixels(display.screenshot()) == 0, "the message gone", timeout_s=5)
        run.key("ctrl+Pause")
        run.end()
    finally:
        display.close()


def f12_where_the_directory_cannot_be_reached_says_so_and_plays_on(work):
    display = Display(1024, 768)
    try:
        run = Run(display, ["--kiosk", "--music", "yes"], work)
        run.window()
        wait_for(lambda: picture_box(display.screenshot()), "the title on the screen")
        # The demo directory's name becomes a link to itself: nothing under it
        # can be looked up (as root as well as as anyone else).
        demo = os.path.join(work, "demo")
        os.rename(demo, demo + ".away")
        os.symlink(demo, demo)
        run.key("F12")
        wait_for(lambda: "no screenshot: " in run.stderr(), "the message on standard error")
        check("symbolic links" in run.stderr(), run.stderr())
        check(run.proc.poll() is None, "the demonstration ended")
        check(amber_pixels(display.screenshot()) > 100, "no message in the window")
        run.key("ctrl+Pause")
        status, err = run.end()
        check(status == 0, f"status {status}: {err}")
        check("internal error" not in err, err)
    finally:
        display.close()


def demo_seconds(stats):
    """The demo time of the front end's last statistics line (window.h), 0 before one."""
    try:
        with open(stats) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return 0
    return float(lines[-1].split()[1]) if lines else 0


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
        stats = os.path.join(work, "stats")
        run = Run(display, ["--kiosk", "--music", "yes"], work,
                  env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound,
                       "TINSEL_SDL_STATS": stats})
        run.window()
        wait_for(lambda: demo_seconds(stats) >= 10, "the first scene, its figures moving")
        run.key("Pause")
        wait_for(lambda: "paused: any key goes on" in run.stderr(), "the pause said")
        wait_for(lambda: amber_pixels(display.screenshot()) == 0, "the message gone")
        heard = os.path.getsize(sound)
        shots = []
        for _ in range(4):
            shots.append(display.screenshot()[2])
            time.sleep(0.7)
        check(all(shot == shots[0] for shot in shots), "the picture moved while paused")
        check(loud_samples(sound, heard) > 10000, "the tune stopped with the picture")
        run.key("space")
        wait_for(lambda: display.screenshot()[2] != shots[0], "the picture moving after the key",
                 timeout_s=5)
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
