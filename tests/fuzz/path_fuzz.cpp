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

#include "control/heap.h"
#include "control/runtime.h"
#include "control/startup.h"
#include "graphics/modes.h"
#include "piclib/libfile.h"
#include "piclib/piclib.h"
#include "platform/pc/machine.h"
#include "scenes/scenes.h"

namespace fmt = piclib::format;

namespace {

struct NoKeys : pc::Frontend {
    pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
};

const std::filesystem::path& empty_dir() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / "tinsel_path_fuzz";
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "path_fuzz: %s\n", what);
    std::abort();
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

int blocks_in_use() {
    int count = 0;
    for (uint32_t block = control::heap_base; block + 4 <= control::heap.heap_break;) {
        const uint16_t link = control::word_at(uint16_t(block));
        const uint16_t size = control::word_at(uint16_t(block + 2));
        if (link == block) ++count;
        block += 4u + size;
    }
    return count;
}

// The static data but the free list's head and the directory area (plopen fills it).
using Static = std::array<uint8_t, control::heap_base>;
Static static_data() {
    Static copy;
    std::memcpy(copy.data(), control::data_area.data(), copy.size());
    std::memset(copy.data() + control::free_list_head, 0, 4);
    std::memset(copy.data() + control::directory_area, 0, control::directory_area_bytes);
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t missing = data[0];
    const size_t rest = size - 3;
    const size_t x_bytes = std::min<size_t>(size_t(data[1] | data[2] << 8), rest);
    const std::span<const uint8_t> x_file(data + 3, x_bytes);
    const std::span<const uint8_t> y_file(data + 3 + x_bytes, rest - x_bytes);

    pc::Config config;
    config.demo_dir = empty_dir();
    config.builtin.push_back({"skpic.pl", skpic()});
    config.builtin.push_back({"chappic.pl", chappic()});
    if (!(missing & 1)) config.builtin.push_back({"xccc.dat", x_file});
    if (!(missing & 2)) config.builtin.push_back({"yccc.dat", y_file});
    config.console = [](std::string_view) {};
    config.report = [](std::string_view) {};
    NoKeys keys;
    pc::Machine machine(std::move(config), keys);
    pc::make_current(&machine);
    control::reset_program_state();
    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::clear_screen(1);
    piclib::plopen("skpic");
    const Static before = static_data();

    try {
        scenes::scene_skpic();
    } catch (const platform::ProgramExit&) {
        finding("the program ended");
    }
    if (static_data() != before) finding("the static data changed");
    if (blocks_in_use() != 0) finding("a block was not given back");
    if (scenes::path_x != 0 || scenes::path_y != 0) finding("the path blocks were kept");
    if (control::open_file_count() != 1 || piclib::library.handle < 0)
        finding("other files than the library are open");
    pc::make_current(nullptr);
    return 0;
}
