// SPDX-License-Identifier: MIT
// What the pltool tests share: a fresh folder per test, pltool and tinsel
// run as programs in it, small images, and a snapshot of the folder's files
// to tell what a command left behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/libfile.h"
#include "formats/png_io.h"
#include "tests/support/files.h"

namespace pltool_test {

namespace fs = std::filesystem;
namespace fmt = formats;
using Bytes = std::vector<uint8_t>;

struct Result {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under a folder (its path relative to the folder) with its bytes.
using Snapshot = std::map<std::string, std::string>;
inline Snapshot snapshot(const fs::path& dir) {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (name == ".out" || name == ".err") continue;
        files[name] = entry.is_regular_file() ? slurp(entry.path()) : std::string("(folder)");
    }
    return files;
}

// The built-in libraries as the build packed them.
inline fs::path default_data() {
    return fs::path(TINSEL_BINARY_DIR) / "data/default";
}

class Pltool : public ::testing::Test {
  protected:
    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs a shell command line in the test's folder; PLTOOL and TINSEL name the programs.
    Result shell(const std::string& line) const {
        const std::string command = "cd '" + dir_.string() +
                                    "' && PLTOOL='" PLTOOL_PATH "' TINSEL='" TINSEL_PATH "' && " +
                                    line + " >.out 2>.err";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(path(".out")),
                slurp(path(".err"))};
    }
    // Runs pltool with these arguments in the test's folder.
    Result run(const std::string& args) const { return shell("\"$PLTOOL\" " + args); }

    void write_image(const std::string& name, const fmt::Image& image,
                     const std::vector<fmt::Rgb>& colours) const {
        fmt::write_png(path(name).string(), image, colours);
    }

    const tinsel_test::TempDir temp_{"pltool"};
    const fs::path dir_ = temp_.path();
};

// Bands and a diagonal, so that some rows pack and some do not.
inline fmt::Image test_image(uint32_t width, uint32_t height, uint8_t bpp) {
    fmt::Image image{width, height, {}};
    const uint32_t values = 1u << bpp;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.values.push_back(static_cast<uint8_t>(x == y ? values - 1 : (y / 3) % values));
    return image;
}

}  // namespace pltool_test
