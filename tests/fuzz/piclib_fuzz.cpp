// SPDX-License-Identifier: MIT
// Fuzz target: any bytes opened as a picture library on the emulated PC,
// every name of its directory loaded. Each load must give exactly the
// picture that the host-side reader says the file holds, or end the program
// where the reader says it does not load (or, for a picture too big for the
// heap, with "ALLOC"), and must leave the static data outside the directory
// area as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "control/program_state.h"
#include "formats/libfile.h"
#include "piclib/piclib.h"
#include "platform/pc/machine.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "tests/fuzz/fuzz_support.h"

namespace fmt = formats;

namespace {

[[noreturn]] void finding(const char* what, const std::string& name) {
    fuzz_support::finding("piclib_fuzz", std::string(what) + " (picture \"" + name + "\")");
}

// The static data but the directory area: nothing a load may write.
bool static_data_equal(const std::array<uint8_t, runtime::data_area_bytes>& before) {
    const auto* a = before.data();
    const auto* b = runtime::data_area.data();
    const size_t dir_end = runtime::directory_area + runtime::directory_area_bytes;
    return std::memcmp(a, b, runtime::directory_area) == 0 &&
           std::memcmp(a + dir_end, b + dir_end, runtime::heap_base - dir_end) == 0;
}

// The block a load of the record at offset asks alloc for (0: none).
uint32_t block_request(std::span<const uint8_t> file, uint32_t offset) {
    uint8_t head[12] = {};
    for (size_t i = 0; i < 12 && size_t(offset) + i < file.size(); ++i) head[i] = file[offset + i];
    const uint32_t word0 = head[0] | head[1] << 8;
    if (head[10] == 0) return 0;
    if (head[10] != 0xFF) return word0 >= 11 ? word0 : 0;
    const uint32_t width = head[2] | head[3] << 8, height = head[4] | head[5] << 8;
    const uint32_t total = 11 + fmt::data_bytes(width, height, head[11]);
    return word0 >= 12 && total + total / 128 <= 0xFFFF ? total + total / 128 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    const fuzz_support::QuietMachine machine("piclib_fuzz", {{"fuzz.pl", file}});

    // The names to ask for: each first one of the directory, and one never there.
    const fmt::Directory dir = fmt::read_directory(file);
    std::vector<std::pair<std::string, const fmt::DirectoryEntry*>> names{{"\x01missing", nullptr}};
    std::set<std::string> seen;
    for (const fmt::DirectoryEntry& entry : dir.entries)
        if (entry.name_terminated && seen.insert(entry.name).second)
            names.emplace_back(entry.name, &entry);

    for (const auto& [name, entry] : names) {
        // The run-time forgets its files at a reset; the machine must not keep them.
        if (piclib::library.handle >= 0) runtime::close_file(piclib::library.handle);
        control::reset_program_state();
        piclib::plopen("fuzz");
        const auto before = runtime::data_area;
        fmt::Record expected;
        uint32_t request = 0;
        if (entry) {
            expected = fmt::read_record(file, entry->offset);
            request = block_request(file, entry->offset);
        }
        // What the heap can give at most: a bigger block ends the load with "ALLOC".
        const uint32_t room =
            runtime::heap.stack_position - runtime::heap.heap_break - runtime::stack_margin - 4;
        try {
            const graphics::Picture picture = piclib::pload(name);
            if (!expected.loads) finding("loaded a picture the reader refuses", name);
            const fmt::PictureData& want = expected.picture;
            if (picture.width() != want.width || picture.height() != want.height ||
                picture.x_offset() != want.x_offset || picture.y_offset() != want.y_offset ||
                picture.bits_per_pixel() != want.bits_per_pixel)
                finding("header differs from the reader's", name);
            // A stored record holds what its size word says, which may be
            // fewer pixel bytes than its header asks for.
            const size_t held = picture.size() - graphics::picture_header_bytes;
            const bool stored = expected.form == fmt::Form::stored;
            if (picture.size() < graphics::picture_header_bytes ||
                (!stored && held < want.data.size()) ||
                picture.size() > runtime::block_capacity(picture.addr))
                finding("picture does not fit its block", name);
            const size_t compared = std::min(held, want.data.size());
            if (!std::equal(want.data.begin(), want.data.begin() + long(compared),
                            runtime::data_area.begin() + picture.data()))
                finding("pixels differ from the reader's", name);
            if (!static_data_equal(before)) finding("static data changed", name);
            runtime::release(picture.addr);
        } catch (const platform::ProgramExit& exit) {
            const bool too_big_for_heap = exit.code == 7 && request > room;
            if (expected.loads && !too_big_for_heap)
                finding("refused a picture the reader loads", name);
            if (exit.code != 0 && !too_big_for_heap)
                finding("ended with an unexpected status", name);
        }
    }
    return 0;
}
