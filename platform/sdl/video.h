// SPDX-License-Identifier: MIT
// The window and what it shows: the display image, placed and scaled as
// layout.h says, drawn by the processor straight into the window's
// surface.
//
// Only what changed is drawn again and handed to the window system: in each
// line of the picture, the columns from the first pixel that differs from
// the picture shown to the last, so that a moving figure costs its own size
// and a still picture nothing. A line of the window that repeats the line
// above it (a whole-factor scale repeats each) is copied, not computed, and
// a pixel of the window that takes one colour (inside a picture pixel, or
// between two of the same colour) is that colour, not a blend.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/overlay.h"
#include "platform/sdl/window_state.h"

namespace sdl {

struct VideoOptions {
    int scale = 0;  // 0: the remembered size, else the largest that fits
    bool fullscreen = false;
    // Full screen for good: no frame, no cursor, no Alt+Enter, the screen
    // saver held off.
    bool kiosk = false;
    int display = 0;           // the screen to open on, from 0
    std::optional<bool> fill;  // none: fill in full screen, whole multiples in a window
    bool aspect = true;
    std::optional<WindowPlace> remembered;  // the last run's window
};

class Video {
  public:
    // Null, with the reason, when no window can be opened.
    static std::unique_ptr<Video> open(const VideoOptions& options, std::string& error);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    void show(const pc::Image& image);  // a new picture: what changed is drawn
    void redraw();                      // all of it again (exposed, resized)
    void toggle_fullscreen();           // not in kiosk mode
    bool fullscreen() const { return full_; }
    // A host message over the picture for a while (overlay.h).
    void message(const std::string& text, double now_s);
    void tick(double now_s);  // takes away the messages whose time is up
    // Where the window is, for the next run (its windowed place when full).
    WindowPlace place() const;

    uint64_t presented = 0;
    // What opening the window had to say (no such display, a scale that
    // does not fit), for the front end to show.
    std::vector<std::string> notes;

  private:
    Video() = default;
    bool take_surface();  // the window's surface and the placement for its size
    // Full screen covers the whole screen with or without a window manager:
    // the window loses its frame and takes the screen's bounds itself.
    void set_fullscreen(bool full);
    // Draws the window pixels that the changed columns of the picture's
    // lines touch, adding their rectangles to rects_.
    void draw_changed();
    void draw_line(uint32_t* out, const Tap& row, int ox0, int ox1);
    uint32_t map(int r, int g, int b) const;                    // a colour in the surface's format
    void map_line(int y, int x0, int x1, uint32_t* out) const;  // pixels [x0, x1) of line y
    SDL_Rect paint_overlay();  // over what is drawn; the box, empty when none
    uint32_t blend(const Tap& column, const Tap& row) const;

    VideoOptions options_;
    SDL_Window* window_ = nullptr;
    bool full_ = false;
    Rect screen_;                     // the bounds of the screen the window opened on
    Rect windowed_;                   // the window's place before it went full screen
    SDL_Surface* surface_ = nullptr;  // the window's own
    int surface_w_ = 0, surface_h_ = 0;
    pc::Image image_;  // the picture shown
    Placement place_;
    std::vector<Tap> across_, down_;
    // For each source column x, the window columns whose taps take it:
    // from first_touching_[x] up to, not including, past_touching_[x].
    std::vector<int> first_touching_, past_touching_;
    // The window columns in runs of one tap, and the run each column is in.
    struct ColumnRun {
        int from = 0, past = 0;
        Tap tap;
    };
    std::vector<ColumnRun> runs_;
    std::vector<int> run_at_;
    int longest_run_ = 0;
    static constexpr int wide_store = 8;  // pixels, two or four vector stores
    Overlay overlay_;
    // Scratch kept between frames: the columns [x0, x1) of each source line
    // that changed (none when x0 == x1), the rectangles handed to the
    // window system, the source lines a window line takes in the surface's
    // format, and those two blended down.
    struct Span {
        int x0 = 0, x1 = 0;
    };
    std::vector<Span> changed_;
    std::vector<SDL_Rect> rects_;
    std::vector<uint32_t> top_, bottom_, down_blend_;
};

}  // namespace sdl
