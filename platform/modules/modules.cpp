// SPDX-License-Identifier: MIT
#include "platform/modules/modules.h"

// dlopen is the C library's own (glibc 2.34 and later): no libdl to link.
#include <dlfcn.h>

#include <system_error>

namespace modules {

namespace {

// The loader's reason without the file's name, which it often begins with.
std::string reason(const std::filesystem::path& file, const char* why) {
    std::string text = why ? why : "unknown reason";
    const std::string named = file.string() + ": ";
    if (text.starts_with(named)) text.erase(0, named.size());
    return text;
}

}  // namespace

std::filesystem::path folder() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return {};
    return program.parent_path().parent_path() / "lib" / "tinsel";
}

void* find(std::string_view name, const char* symbol, std::string& error) {
    const std::filesystem::path dir = folder();
    if (dir.empty()) {
        error = "cannot find the module " + std::string(name) +
                ": the program's own path cannot be read";
        return nullptr;
    }
    const std::filesystem::path file = dir / (std::string(name) + ".so");
    // An absolute path: the loader searches nowhere else. A module loaded
    // before is the same handle again.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = "cannot load the module " + file.string() + ": " + reason(file, dlerror());
        return nullptr;
    }
    dlerror();
    void* function = dlsym(module, symbol);
    if (!function) {
        error = "cannot use the module " + file.string() + ": " + reason(file, dlerror());
        dlclose(module);
        return nullptr;
    }
    return function;
}

}  // namespace modules
