// SPDX-License-Identifier: MIT
// Fuzz target: any bytes as "xccc.dat" and "yccc.dat" (either may be
// missing), and the path scene played over them with small frame pictures.
// Whatever the positions, the scene must draw only inside the screen, give
// every block back, leave the static data as it was and end with "chappic"
// the one open file.
//
// Input: byte 0 bit 0 "xccc.dat" missing, bit 1 "yccc.dat" missing; bytes 1
// and 2 the length of "xccc.dat" (cut to what is left); then the bytes of
// "xccc.dat", then those of "yccc.dat".
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "formats/libfile.h"
#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "platform/pc/machine.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "scenes/scenes.h"
#include "tests/fuzz/fuzz_support.h"

namespace fmt = formats;

namespace {

using fuzz_support::directory_area;
using fuzz_support::free_list_head;
using fuzz_support::static_data;

[[noreturn]] void finding(const char* what) {
    fuzz_support::finding("path_fuzz", what);
}

// Runs of 8 equal bytes when `runs`, so that the record packs.
fmt::PictureData patterned(uint16_t width, uint16_t height, uint8_t seed, bool runs = false) {
    fmt::PictureData picture;
    picture.width = width;
    picture.height = height;
    picture.data.resize(fmt::data_bytes(width, height, 2));
    for (size_t i = 0; i < picture.data.size(); ++i)
        picture.data[i] = uint8_t(seed + (runs ? i / 8 : i) * 37);
    return picture;
}

// The frames the scene asks for, in both forms, and the opening picture.
const std::vector<uint8_t>& skpic() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<fmt::LibraryItem> items;
        auto add = [&](int n) {
            char name[12];
            std::snprintf(name, sizeof name, "skr%03d", n);
            const bool packed = n % 2 == 1;
            items.push_back(
                {name, patterned(uint16_t(12 + n % 9), uint16_t(8 + n % 13), uint8_t(n), packed),
                 packed ? fmt::Form::packed : fmt::Form::stored});
        };
        for (int n = 0; n <= 195; ++n) add(n);
        for (int n = 200; n <= 211; ++n) add(n);
        for (int n = 225; n <= 240; ++n) add(n);
        return fmt::build_library(items);
    }();
    return bytes;
}

const std::vector<uint8_t>& chappic() {
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<fmt::LibraryItem> items{{"chap0", patterned(16, 30, 7)}};
        return fmt::build_library(items);
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t missing = data[0];
    const size_t rest = size - 3;
    const size_t x_bytes = std::min<size_t>(size_t(data[1] | data[2] << 8), rest);
    const std::span<const uint8_t> x_file(data + 3, x_bytes);
    const std::span<const uint8_t> y_file(data + 3 + x_bytes, rest - x_bytes);

    std::vector<pc::DataFile> files{{"skpic.pl", skpic()}, {"chappic.pl", chappic()}};
    if (!(missing & 1)) files.push_back({"xccc.dat", x_file});
    if (!(missing & 2)) files.push_back({"yccc.dat", y_file});
    const fuzz_support::QuietMachine machine("path_fuzz", std::move(files));
    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::clear_screen(1);
    piclib::plopen("skpic");
    const auto before = static_data(free_list_head | directory_area);

    try {
        scenes::scene_skpic();
    } catch (const platform::ProgramExit&) {
        finding("the program ended");
    }
    if (static_data(free_list_head | directory_area) != before) finding("the static data changed");
    if (fuzz_support::blocks_in_use() != 0) finding("a block was not given back");
    if (scenes::path_x != 0 || scenes::path_y != 0) finding("the path blocks were kept");
    if (runtime::open_file_count() != 1 || piclib::library.handle < 0)
        finding("other files than the library are open");
    return 0;
}
