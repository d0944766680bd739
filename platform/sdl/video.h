// The window and what it shows: the display image, placed as layout.h
// says, drawn by the graphics card where the host has one.
//
// The image goes into a texture of its own size; the card widens it by
// whole factors into a second texture without filtering, and filters that
// down to the picture's place in the window. Vertical sync is asked for
// where the screen runs at 60 Hz or more, so that it never holds a frame
// back longer than the demonstration's own 59.92 frames a second.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/pc/display.h"
#include "platform/sdl/layout.h"

namespace sdl {

struct VideoOptions {
    int scale = 0;
    bool fullscreen = false;
    bool aspect = true;
};

class Video {
  public:
    // Null, with the reason, when no window can be opened.
    static std::unique_ptr<Video> open(const VideoOptions& options, std::string& error);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    void show(const pc::Image& image);  // a new picture
    void redraw();                      // the same picture again (exposed, resized)
    void toggle_fullscreen();
    uint32_t window_id() const { return SDL_GetWindowID(window_); }

    uint64_t presented = 0;

  private:
    Video() = default;
    bool upload(const pc::Image& image);
    void present();

    VideoOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;  // the image, at its own size
    SDL_Texture* wide_ = nullptr;    // widened by whole factors
    int source_w_ = 0, source_h_ = 0;
    int wide_w_ = 0, wide_h_ = 0;
    bool have_image_ = false;
};

}  // namespace sdl
