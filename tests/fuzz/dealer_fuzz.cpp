// SPDX-License-Identifier: MIT
// Fuzz target: any bytes as "dealer.pic", read and revealed as the board
// scene shows the store name, and read as a picture file and drawn, whole
// rows and pixel by pixel. The
// name is revealed exactly when its header describes 3,035 bytes and its
// pixels lie inside them; nothing
// outside the screen and the pictures' blocks may be written, and every
// block must go back to the heap.
//
// Input: byte 0 chooses the file. Bit 0 clear: the file is the rest of the
// input. Bit 0 set: the saved record with the rest of the input over its
// first bytes, cut or lengthened by bits 1 and 2 (3,035 bytes; as long as the
// rest; 4,000 bytes; 3,035 and as many again as the rest).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "piclib/picture_file.h"
#include "platform/pc/machine.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "scenes/bpic.h"
#include "scenes/stage.h"
#include "scenes/transitions.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::free_list_head;
using fuzz_support::static_data;

[[noreturn]] void finding(const char* what) {
    fuzz_support::finding("dealer_fuzz", what);
}

uint16_t word(std::span<const uint8_t> file, size_t at) {
    return uint16_t((at < file.size() ? file[at] : 0) | (at + 1 < file.size() ? file[at + 1] : 0)
                                                            << 8);
}

// A header the scene reveals: size 3,035, some bits a pixel, and pixels that
// lie inside those bytes.
bool is_store_name(std::span<const uint8_t> file) {
    if (file.size() < 11 || word(file, 0) != 3035 || file[10] == 0) return false;
    const uint64_t row_bytes = (uint64_t(word(file, 2)) * file[10] + 7) / 8;
    return row_bytes * word(file, 4) <= 3024;
}

// A patterned store name as the setup saves it.
std::vector<uint8_t> saved_record() {
    std::vector<uint8_t> record{0xDB, 0x0B, 0x90, 0x00, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    for (int i = 0; i < 36 * 84; ++i) record.push_back(uint8_t(i * 7 / 5));
    return record;
}

std::vector<uint8_t> file_of(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (!(data[0] & 1)) return {rest.begin(), rest.end()};
    static const std::vector<uint8_t> saved = saved_record();
    std::vector<uint8_t> file = saved;
    switch ((data[0] >> 1) & 3) {
        case 0:
            break;
        case 1:
            file.resize(rest.size());
            break;
        case 2:
            file.resize(4000, 0xFF);
            break;
        case 3:
            file.resize(saved.size() + rest.size(), 0x55);
            break;
    }
    std::copy_n(rest.begin(), std::min(rest.size(), file.size()), file.begin());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes = file_of(data, size);
    const std::span<const uint8_t> file(bytes);
    const fuzz_support::QuietMachine machine("dealer_fuzz", {{"dealer.pic", file}});
    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::clear_screen(1);
    const auto before = static_data(free_list_head);

    try {
        // The board scene's way: a block of the record's size, the header trusted only when it
        // describes that block.
        graphics::gs.draw_colour = 3;
        const graphics::Picture name{runtime::alloc(scenes::store_name_bytes)};
        const bool shown = scenes::read_store_name(name.addr);
        if (shown != is_store_name(file)) finding("the name's record was misjudged");
        if (shown) {
            scenes::reveal_prepare(name);
            scenes::reveal_at(name, 140, 80, 200);
        }
        runtime::release(name.addr);
        scenes::reveal_release();

        // The picture file's own reader: whatever it takes, it keeps to its block.
        const graphics::Picture picture = piclib::read_picture_file("dealer.pic");
        if (picture.addr != 0) {
            if (picture.size() > runtime::block_capacity(picture.addr))
                finding("the picture file's record is larger than its block");
            graphics::move_to(140, 80);
            graphics::draw_picture(picture);
            graphics::move_to(300, 190);
            graphics::draw_picture(picture);
            graphics::move_to(2, 2);
            graphics::draw_picture_pixels(picture);
            runtime::release(picture.addr);
        }
    } catch (const platform::ProgramExit& exit) {
        // Only a picture too big for the heap may end the program: "ALLOC".
        if (exit.code != 7) finding("the program ended");
        if (static_data(free_list_head) != before) finding("the static data changed");
        return 0;
    }
    if (static_data(free_list_head) != before) finding("the static data changed");
    if (fuzz_support::blocks_in_use() != 0) finding("a block was not given back");
    if (runtime::open_file_count() != 0) finding("a file was left open");
    return 0;
}
