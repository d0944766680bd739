// SPDX-License-Identifier: MIT
// The boundary of the window module (window.so, platform/modules): the
// window front end of window.h, made by the module's one C function, which
// the program finds by name. The program holds it as a Window and deletes
// it; SDL stays inside the module.
#pragma once

#include <string>

#include "platform/sdl/window.h"

namespace sdl {

constexpr const char* window_module = "window";
constexpr const char* window_module_factory = "tinsel_make_window";
// make_window_frontend: a new window front end, or null with a one-line reason.
using MakeWindow = Window*(const WindowOptions& options, std::string& error);

}  // namespace sdl

extern "C" sdl::Window* tinsel_make_window(const sdl::WindowOptions& options, std::string& error);
