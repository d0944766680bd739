// SPDX-License-Identifier: MIT
#include "platform/sdl/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/sdl/icon.h"

namespace sdl {
namespace {

constexpr int icon_size = 64;

void set_icon(SDL_Window* window) {
    IconImage icon = draw_icon(icon_size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgba.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// A display to open a window on: the X server or the Wayland compositor
// named by the environment, unless SDL is told which video driver to use.
bool display_named(std::string& error) {
#if defined(__linux__) || defined(__FreeBSD__)
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
#endif
    (void)error;
    return true;
}

// What the environment names as the display, for a message: "DISPLAY=:0".
std::string display_variables() {
    std::string named;
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(name); value && value[0]) {
            if (!named.empty()) named += ", ";
            named += std::string(name) + "=" + value;
        }
    return named;
}

// SDL falls back to a driver that draws nowhere when no display answers; a
// window nobody sees is no window, unless the user asked for that driver.
bool reached_a_display(std::string& error) {
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    const char* driver = SDL_GetCurrentVideoDriver();  // null: none started
    if (driver && std::string_view(driver) != "offscreen" && std::string_view(driver) != "dummy")
        return true;
    error = "no display could be reached (" + display_variables() + ")";
    return false;
}

}  // namespace

std::unique_ptr<Video> Video::open(const VideoOptions& options, std::string& error) {
    if (!display_named(error)) return nullptr;
    // The window system's own shared-memory images, not a graphics library
    // behind the surface: the drawing is ours and small.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only an X display named: no Wayland compositor is tried (its library
    // would say on standard error that it found none).
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("SDL_VIDEODRIVER") && (!wayland || !wayland[0]))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        if (!reached_a_display(error)) {
            if (!why.empty()) error += ": " + why;
            return nullptr;
        }
        error = "cannot open a window: " + why;
        return nullptr;
    }
    if (!reached_a_display(error)) return nullptr;
    std::unique_ptr<Video> video(new Video);
    video->options_ = options;
    int display = options.display;
    if (display >= SDL_GetNumVideoDisplays()) {
        video->notes.push_back("there is no display " + std::to_string(display) +
                               "; the window opens on display 0");
        display = 0;
    }
    SDL_Rect bounds{0, 0, 1024, 768}, usable{0, 0, 1024, 768};
    SDL_GetDisplayBounds(display, &bounds);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = bounds;
    video->screen_ = {bounds.x, bounds.y, bounds.w, bounds.h};

    // The window's own place: the scale asked for (no larger than fits), the
    // last run's, or the largest whole scale that fits.
    const int fitting = fitting_scale(usable.w, usable.h, options.aspect);
    std::optional<WindowPlace> remembered;
    if (options.remembered && options.scale <= 0) {
        std::vector<Rect> screens;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect b;
            if (SDL_GetDisplayBounds(i, &b) == 0) screens.push_back({b.x, b.y, b.w, b.h});
        }
        remembered = usable_place(*options.remembered, screens);
    }
    Rect windowed;
    if (remembered) {
        windowed = remembered->window;
    } else {
        const int scale = options.scale > 0 ? std::min(options.scale, fitting) : fitting;
        if (options.scale > fitting)
            video->notes.push_back("scale " + std::to_string(options.scale) +
                                   " does not fit on the screen; " + std::to_string(fitting) +
                                   " does");
        const Size size = window_size(scale, options.aspect);
        windowed = {usable.x + (usable.w - size.w) / 2, usable.y + (usable.h - size.h) / 2, size.w,
                    size.h};
    }
    video->windowed_ = windowed;
    video->window_ = SDL_CreateWindow("Tinsel", windowed.x, windowed.y, windowed.w, windowed.h,
                                      SDL_WINDOW_RESIZABLE);
    if (!video->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(video->window_, picture_width(display_lines / 2, options.aspect),
                             display_lines / 2);
    set_icon(video->window_);
    if (options.kiosk) SDL_DisableScreenSaver();
    if (options.kiosk || options.fullscreen || (remembered && remembered->fullscreen))
        video->set_fullscreen(true);
    if (!video->take_surface()) {
        error = std::string("cannot draw in a window: ") + SDL_GetError();
        return nullptr;
    }
    video->redraw();
    return video;
}

void Video::set_fullscreen(bool full) {
    if (full == full_) return;
    full_ = full;
    if (full) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        // Without a window manager nobody else moves the window.
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen_.x, screen_.y);
        SDL_SetWindowSize(window_, screen_.w, screen_.h);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_ShowCursor(SDL_ENABLE);
    }
    across_.clear();  // a new placement
}

WindowPlace Video::place() const {
    WindowPlace place{windowed_, full_};
    if (!full_) {
        SDL_GetWindowPosition(window_, &place.window.x, &place.window.y);
        SDL_GetWindowSize(window_, &place.window.w, &place.window.h);
    }
    return place;
}

Video::~Video() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Video::take_surface() {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    if (surface_->w != surface_w_ || surface_->h != surface_h_ || across_.empty()) {
        surface_w_ = surface_->w;
        surface_h_ = surface_->h;
        place_ = place_picture(surface_w_, surface_h_, std::max(image_.width, 1),
                               std::max(image_.height, 1), options_.aspect,
                               options_.fill.value_or(full_));
        across_ = sharp_taps(image_.width, place_.picture.w);
        down_ = sharp_taps(image_.height, place_.picture.h);
        // A tap takes its first source column and, blended, the next one:
        // the taps that take x are those from the first whose second is x
        // or more to the last whose first is x or less.
        first_touching_.assign(size_t(std::max(image_.width, 0)), 0);
        past_touching_.assign(first_touching_.size(), 0);
        runs_.clear();
        run_at_.assign(across_.size(), 0);
        longest_run_ = 0;
        for (int ox = 0; ox < int(across_.size()); ++ox) {
            if (runs_.empty() || !(runs_.back().tap == across_[size_t(ox)]))
                runs_.push_back({ox, ox, across_[size_t(ox)]});
            runs_.back().past = ox + 1;
            longest_run_ = std::max(longest_run_, runs_.back().past - runs_.back().from);
            run_at_[size_t(ox)] = int(runs_.size() - 1);
        }
        for (int x = 0, from = 0, past = 0; x < image_.width; ++x) {
            while (from < int(across_.size()) && across_[size_t(from)].second < x) ++from;
            while (past < int(across_.size()) && across_[size_t(past)].first <= x) ++past;
            first_touching_[size_t(x)] = from;
            past_touching_[size_t(x)] = past;
        }
    }
    return true;
}

// SDL_MapRGB's own arithmetic for the 32-bit formats, without the call.
uint32_t Video::map(int r, int g, int b) const {
    const SDL_PixelFormat* f = surface_->format;
    return uint32_t(r) >> f->Rloss << f->Rshift | uint32_t(g) >> f->Gloss << f->Gshift |
           uint32_t(b) >> f->Bloss << f->Bshift | f->Amask;
}

void Video::map_line(int y, int x0, int x1, uint32_t* out) const {
    // The format's fields once, not at each pixel: the stores to out might
    // otherwise be taken to change them.
    const SDL_PixelFormat f = *surface_->format;
    const uint8_t* p = &image_.rgb[(size_t(y) * size_t(image_.width) + size_t(x0)) * 3];
    for (int x = x0; x < x1; ++x, p += 3)
        out[x] = uint32_t(p[0]) >> f.Rloss << f.Rshift | uint32_t(p[1]) >> f.Gloss << f.Gshift |
                 uint32_t(p[2]) >> f.Bloss << f.Bshift | f.Amask;
}

uint32_t Video::blend(const Tap& column, const Tap& row) const {
    auto at = [&](int x, int y) {
        return &image_.rgb[(size_t(y) * size_t(image_.width) + size_t(x)) * 3];
    };
    const uint8_t* a = at(column.first, row.first);
    const uint8_t* b = at(column.second, row.first);
    const uint8_t* c = at(column.first, row.second);
    const uint8_t* d = at(column.second, row.second);
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        const int top = a[i] * (256 - column.weight_256) + b[i] * column.weight_256;
        const int bottom = c[i] * (256 - column.weight_256) + d[i] * column.weight_256;
        rgb[i] =
            uint8_t((top * (256 - row.weight_256) + bottom * row.weight_256 + (1 << 15)) >> 16);
    }
    return map(rgb[0], rgb[1], rgb[2]);
}

void Video::draw_line(uint32_t* out, const Tap& row, int ox0, int ox1) {
    // The source pixels the window columns take, in the surface's format:
    // on a line between two source lines, each source column blended
    // down once (as blend() does for a column inside one source pixel).
    const int x0 = across_[size_t(ox0)].first, x1 = across_[size_t(ox1 - 1)].second + 1;
    top_.resize(size_t(image_.width));
    map_line(row.first, x0, x1, top_.data());
    const bool between = row.weight_256 != 0;
    if (between) {
        bottom_.resize(top_.size());
        down_blend_.resize(top_.size());
        map_line(row.second, x0, x1, bottom_.data());
        for (int x = x0; x < x1; ++x) {
            down_blend_[size_t(x)] =
                top_[size_t(x)] == bottom_[size_t(x)] ? top_[size_t(x)] : blend({x, x, 0}, row);
        }
    }
    const std::vector<uint32_t>& taken = between ? down_blend_ : top_;
    // Each run of window columns with the same tap is one colour: a blend
    // only where its two source pixels differ. (Plain pointers: the stores
    // to the window would otherwise make each look-up reload its vector.)
    const uint32_t* const take = taken.data();
    const uint32_t* const top = top_.data();
    const uint32_t* const bottom = between ? bottom_.data() : top;
    auto colour = [&](const ColumnRun& run) {
        const Tap& column = run.tap;
        if (column.first != column.second && (top[column.first] != top[column.second] ||
                                              bottom[column.first] != bottom[column.second]))
            return blend(column, row);
        return take[column.first];
    };
    const ColumnRun* run = runs_.data() + run_at_[size_t(ox0)];
    const ColumnRun* const end = runs_.data() + runs_.size();
    // No run is longer than wide_store: each is stored that wide at once,
    // the next runs over the rest, while that stays inside the changed
    // columns.
    if (longest_run_ <= wide_store)
        for (; run < end && std::max(run->from, ox0) + wide_store <= ox1; ++run) {
            const uint32_t value = colour(*run);
            uint32_t* at = out + std::max(run->from, ox0);
            for (int k = 0; k < wide_store; ++k) at[k] = value;
        }
    for (; run < end && run->from < ox1; ++run)
        std::fill(out + std::max(run->from, ox0), out + std::min(run->past, ox1), colour(*run));
}

void Video::draw_changed() {
    if (surface_->format->BytesPerPixel != 4 || image_.width <= 0) return;
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    const Rect& r = place_.picture;
    auto line = [&](int oy) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) +
                                           size_t(r.y + oy) * size_t(surface_->pitch)) +
               r.x;
    };
    const size_t rects_before = rects_.size();
    for (int oy = 0; oy < int(down_.size()); ++oy) {
        const Tap& row = down_[size_t(oy)];
        Span span = changed_[size_t(row.first)];
        if (row.weight_256 != 0) {
            const Span& next = changed_[size_t(row.second)];
            if (span.x0 >= span.x1)
                span = next;
            else if (next.x0 < next.x1)
                span = {std::min(span.x0, next.x0), std::max(span.x1, next.x1)};
        }
        if (span.x0 >= span.x1) continue;
        const int ox0 = first_touching_[size_t(span.x0)];
        const int ox1 = past_touching_[size_t(span.x1 - 1)];
        if (ox0 >= ox1) continue;
        uint32_t* out = line(oy);
        // The line above with the same taps changed in the same columns.
        if (oy > 0 && row == down_[size_t(oy - 1)])
            std::memcpy(out + ox0, line(oy - 1) + ox0, size_t(ox1 - ox0) * 4);
        else
            draw_line(out, row, ox0, ox1);
        const SDL_Rect drawn = {r.x + ox0, r.y + oy, ox1 - ox0, 1};
        if (rects_.size() > rects_before) {
            SDL_Rect& last = rects_.back();
            if (last.x == drawn.x && last.w == drawn.w && last.y + last.h == drawn.y) {
                ++last.h;
                continue;
            }
        }
        rects_.push_back(drawn);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

void Video::show(const pc::Image& image) {
    if (image.width != image_.width || image.height != image_.height) {
        image_ = image;
        across_.clear();  // a new placement
        redraw();
        return;
    }
    // Each line's change, from its first pixel that differs to its last:
    // two figures far apart cost their own sizes, not the space between.
    changed_.assign(size_t(image.height), Span{});
    bool any = false;
    const size_t stride = size_t(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* a = &image.rgb[size_t(y) * stride];
        uint8_t* b = &image_.rgb[size_t(y) * stride];
        if (std::memcmp(a, b, stride) == 0) continue;
        int first = 0, last = image.width - 1;
        while (std::memcmp(a + first * 3, b + first * 3, 3) == 0) ++first;
        while (std::memcmp(a + last * 3, b + last * 3, 3) == 0) --last;
        std::memcpy(b + first * 3, a + first * 3, size_t(last + 1 - first) * 3);
        changed_[size_t(y)] = {first, last + 1};
        any = true;
    }
    if (!any) return;
    SDL_Surface* before = surface_;
    if (!take_surface()) return;
    if (surface_ != before) {
        redraw();
        return;
    }
    rects_.clear();
    draw_changed();
    if (const SDL_Rect box = paint_overlay(); box.w > 0) rects_.push_back(box);
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    ++presented;
}

void Video::redraw() {
    if (!take_surface()) return;
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    changed_.assign(size_t(std::max(image_.height, 0)), Span{0, image_.width});
    rects_.clear();
    draw_changed();
    paint_overlay();
    SDL_UpdateWindowSurface(window_);
    ++presented;
}

SDL_Rect Video::paint_overlay() {
    if (overlay_.empty() || surface_->format->BytesPerPixel != 4) return {};
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    // Not a colour of the machine's: it cannot be taken for the picture.
    overlay_.paint(static_cast<uint32_t*>(surface_->pixels), surface_->pitch / 4, surface_->w,
                   surface_->h, SDL_MapRGB(surface_->format, 0xFF, 0xD2, 0x4A),
                   SDL_MapRGB(surface_->format, 0x18, 0x18, 0x18));
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    const Rect r = overlay_.box(surface_->w, surface_->h);
    return {r.x, r.y, r.w, r.h};
}

void Video::message(const std::string& text, double now_s) {
    overlay_.add(text, now_s);
    if (!take_surface()) return;
    const SDL_Rect box = paint_overlay();
    if (box.w > 0) SDL_UpdateWindowSurfaceRects(window_, &box, 1);
}

void Video::tick(double now_s) {
    if (overlay_.expire(now_s)) redraw();
}

void Video::toggle_fullscreen() {
    if (options_.kiosk) return;
    set_fullscreen(!full_);
    redraw();
}

}  // namespace sdl
