// SPDX-License-Identifier: MIT
// The window front end: the demonstration in a window, with its sound, in
// real time.
//
// The window is titled "Tinsel" and resizable; the display keeps its 4:3
// shape (or 16:10 with aspect off) with sharp scaling, letterboxed.
// Pause holds the program as the BIOS does (machine.h) until any key;
// M mutes and unmutes the sound while the scenes play (in the text screens
// it is a letter for the program). Alt+Enter switches full screen (not in
// kiosk mode); the mouse cursor
// hides after 2 s without movement, and always in full screen; the window's
// place and full-screen state are kept for the next run; F12 saves a 1600 x 1200 PNG screenshot in
// the demo directory ("tinsel-YYYYMMDD-HHMMSS.png") and says where on
// standard error. Keys reach the program as DOS reads them (keys.h);
// Ctrl+Pause and Ctrl+C are Ctrl-Break; closing the window ends the run with
// status 0. The demo clock is kept in step with the wall clock, speed times
// faster, by sleeping (in the scenes the machine runs up to 0.12 s ahead and
// the front end wakes a few times a second); a frame is drawn whenever the
// picture changed, four frames after its time, with its sound.
//
// With TINSEL_SDL_STATS=FILE in the environment the front end writes, each
// second, a line "<wall s> <demo s> <frames> <presented> <pacing restarts>
// <audio underruns> <silence cut> <samples dropped> <s held back for the
// audio device>", for the benchmarks.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/pc/machine.h"

namespace sdl {

struct WindowOptions {
    int scale = 0;  // lines x 200 at the start; 0: the last run's size or the largest that fits
    bool fullscreen = false;
    bool kiosk = false;  // full screen for good, the cursor never shown
    int display = 0;
    std::optional<bool> fill;  // none: fill in full screen only
    bool aspect = true;
    double speed = 1.0;
    // In the scenes the machine runs a little ahead of the wall clock and
    // the front end wakes a few times a second (window.cpp); off, it keeps
    // to each frame, as in the text screens.
    bool run_ahead = true;
    int volume_percent = 100;  // of the speaker's full sound; M mutes in the scenes
    // Where the window's place is kept between runs; none: not kept.
    std::optional<std::filesystem::path> state_file;
};

// How long a kiosk shows the end screen of a program that ended by itself
// before the run starts again.
constexpr double kiosk_end_screen_s = 60;

class Window : public pc::Frontend {
  public:
    // The person ended the run: closed the window (or the session).
    virtual bool closed() const = 0;
    // After a run that ended by itself: the window goes on showing the
    // machine's last screen until a key is pressed or the window is closed
    // (false), or in kiosk mode, where only Ctrl-Break ends it, for
    // kiosk_seconds (true: start again). F12 still saves a screenshot.
    virtual bool hold_end_screen(pc::Machine& machine, double kiosk_seconds) = 0;
    // Ready for a new machine from its power-on, in the same window.
    virtual void start_again() = 0;
    // A host message shown for a while in a corner of the window, over the
    // picture (overlay.h); the caller writes it to standard error.
    virtual void message(const std::string& text) = 0;
};

// The window front end, or null with a one-line reason when no window can be opened.
std::unique_ptr<Window> make_window_frontend(const WindowOptions& options, std::string& error);

}  // namespace sdl
