#include "platform/sdl/video.h"

#include <cstdlib>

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

}  // namespace

std::unique_ptr<Video> Video::open(const VideoOptions& options, std::string& error) {
    if (!display_named(error)) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Video> video(new Video);
    video->options_ = options;
    int scale = options.scale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 1024, 768};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale = fitting_scale(usable.w, usable.h, options.aspect);
    }
    const Size size = window_size(scale, options.aspect);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    video->window_ = SDL_CreateWindow("Tinsel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      size.w, size.h, flags);
    if (!video->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(video->window_, picture_width(display_lines / 2, options.aspect),
                             display_lines / 2);
    set_icon(video->window_);
    if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);

    SDL_DisplayMode mode{};
    const bool fast_screen = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 60;
    const Uint32 vsync = fast_screen ? SDL_RENDERER_PRESENTVSYNC : 0;
    video->renderer_ = SDL_CreateRenderer(video->window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!video->renderer_) video->renderer_ = SDL_CreateRenderer(video->window_, -1, 0);
    if (!video->renderer_) {
        error = std::string("cannot draw in a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetRenderDrawColor(video->renderer_, 0, 0, 0, 255);
    SDL_RenderClear(video->renderer_);
    SDL_RenderPresent(video->renderer_);
    return video;
}

Video::~Video() {
    if (wide_) SDL_DestroyTexture(wide_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Video::upload(const pc::Image& image) {
    if (!source_ || image.width != source_w_ || image.height != source_h_) {
        if (source_) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    image.width, image.height);
        if (!source_) return false;
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        source_w_ = image.width;
        source_h_ = image.height;
    }
    return SDL_UpdateTexture(source_, nullptr, image.rgb.data(), image.width * 3) == 0;
}

void Video::show(const pc::Image& image) {
    have_image_ = upload(image);
    present();
}

void Video::redraw() {
    present();
}

void Video::present() {
    SDL_Texture* shown = nullptr;
    SDL_Rect rect{};
    if (have_image_) {
        int out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
        const Placement place = place_picture(out_w, out_h, source_w_, source_h_, options_.aspect);
        rect = {place.picture.x, place.picture.y, place.picture.w, place.picture.h};
        const int wide_w = source_w_ * place.prescale_x;
        const int wide_h = source_h_ * place.prescale_y;
        shown = source_;
        // Whole factors both ways need no second texture.
        if ((wide_w != rect.w || wide_h != rect.h) && SDL_RenderTargetSupported(renderer_)) {
            if (!wide_ || wide_w != wide_w_ || wide_h != wide_h_) {
                if (wide_) SDL_DestroyTexture(wide_);
                wide_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_TARGET, wide_w, wide_h);
                if (wide_) SDL_SetTextureScaleMode(wide_, SDL_ScaleModeLinear);
                wide_w_ = wide_w;
                wide_h_ = wide_h;
            }
            if (wide_ && SDL_SetRenderTarget(renderer_, wide_) == 0) {
                SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                shown = wide_;
            }
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (shown) SDL_RenderCopy(renderer_, shown, nullptr, &rect);
    SDL_RenderPresent(renderer_);
    ++presented;
}

void Video::toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    present();
}

}  // namespace sdl
