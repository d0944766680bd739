// SPDX-License-Identifier: MIT
// The window module's entry (window.so, platform/modules): the window front
// end for the program, which links no SDL.
#include "platform/sdl/module.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(tinsel_make_window), sdl::MakeWindow>);

extern "C" sdl::Window* tinsel_make_window(const sdl::WindowOptions& options, std::string& error) {
    return sdl::make_window_frontend(options, error).release();
}
