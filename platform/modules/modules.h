// SPDX-License-Identifier: MIT
// The program's loadable modules: the parts that need large host libraries
// (the window: SDL; video files: FFmpeg) are built apart from the program
// and loaded only when a run asks for them, so that a run without them maps
// none of those libraries.
//
// A module NAME is the file NAME.so in the one folder beside the program,
// <folder of the program>/../lib/tinsel, found from the program's own path
// (/proc/self/exe), never from the working folder, the environment or the
// loader's search path; the build tree has the same shape as an install
// (build/release/app/tinsel, build/release/lib/tinsel/). A module is loaded
// at most once (RTLD_NOW | RTLD_LOCAL), stays for the run, and uses the
// program's own code (the PC, the recordings), which the program exports.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace modules {

// <folder of the program>/../lib/tinsel; empty when the program's own path
// cannot be read.
std::filesystem::path folder();

// The address of the module's function `symbol`, or null with error set to
// one line naming the file and the loader's reason.
void* find(std::string_view name, const char* symbol, std::string& error);

// The same, as the function's own type.
template <typename Function>
Function* find_function(std::string_view name, const char* symbol, std::string& error) {
    return reinterpret_cast<Function*>(find(name, symbol, error));
}

}  // namespace modules
