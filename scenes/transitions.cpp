// SPDX-License-Identifier: MIT
// Screen transitions: random dissolve, scroll-in from the right, random reveal.
#include "scenes/transitions.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "graphics/modes.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "scenes/random.h"

namespace scenes {

using graphics::Picture;
using runtime::data_area;

void deal_dissolve_phases(uint16_t phase_of, uint16_t cells, uint16_t phases) {
    uint16_t phase = 0;
    for (uint16_t i = 0; i < cells; ++i) {
        data_area[static_cast<uint16_t>(phase_of + i)] = static_cast<uint8_t>(phase);
        if (++phase == phases) phase = 0;
    }
    // Every cell swaps with one drawn from the whole range, not from i on:
    // not a uniform shuffle, but it is the pattern the viewer knows.
    for (uint16_t i = 0; i < cells; ++i) {
        const uint16_t r = rand_below(cells);
        std::swap(data_area[static_cast<uint16_t>(phase_of + i)],
                  data_area[static_cast<uint16_t>(phase_of + r)]);
    }
}

void dissolve_fill(uint16_t width, uint16_t height, uint16_t phases) {
    const uint16_t cols = static_cast<uint16_t>(static_cast<uint16_t>(width + 3) / 4);
    const uint16_t cells = static_cast<uint16_t>(cols * height);
    const uint16_t phase_of = runtime::alloc(cells);  // one byte per cell: its phase
    const Picture cell = graphics::new_picture(graphics::gs.draw_colour, 4, 1);
    deal_dissolve_phases(phase_of, cells, phases);

    // Each phase scans every cell for its own. The cells of each phase
    // byte, in scan order and with their places, are listed once (sorted by
    // counting), so that a phase visits only its own; the scan's cost is
    // still charged cell by cell between them.
    struct Listed {
        uint16_t index, x, y;
    };
    std::array<uint32_t, 257> starts{};  // phase byte p's cells: [starts[p], starts[p + 1])
    for (uint16_t j = 0; j < cells; ++j) ++starts[data_area[uint16_t(phase_of + j)] + 1u];
    for (size_t p = 1; p < starts.size(); ++p) starts[p] += starts[p - 1];
    std::vector<Listed> listed(cells);
    std::array<uint32_t, 256> filled{};
    std::copy_n(starts.begin(), filled.size(), filled.begin());
    uint16_t x = graphics::gs.position_x, y = graphics::gs.position_y;
    const uint16_t x0 = x;
    for (uint16_t j = 0, column = 0; j < cells; ++j) {
        listed[filled[data_area[uint16_t(phase_of + j)]]++] = {j, x, y};
        x = static_cast<uint16_t>(x + 4);
        if (++column == cols) {
            column = 0;
            x = x0;
            ++y;
        }
    }

    const graphics::DrawPlan cell_plan = graphics::plan_draw(cell);
    for (uint16_t k = 0; k < phases; ++k) {
        uint32_t next = 0;  // the first cell not yet scanned in this phase
        const uint8_t p = static_cast<uint8_t>(k);
        for (uint32_t i = starts[p]; i < starts[p + 1u]; ++i) {
            const Listed& at = listed[i];
            platform::spend(platform::Work::scan_step, at.index + 1 - next);
            next = at.index + 1u;
            graphics::move_to(at.x, at.y);
            graphics::draw_planned(cell_plan);
        }
        if (next != cells) platform::spend(platform::Work::scan_step, cells - next);
    }
    runtime::release(cell.addr);
    runtime::release(phase_of);
}

uint16_t scroll_columns(Picture picture) {
    return static_cast<uint16_t>(
        static_cast<uint16_t>(picture.size() - graphics::picture_header_bytes) / picture.height());
}

Picture make_scroll_strip(Picture picture) {
    const uint16_t height = picture.height();
    const uint16_t size = static_cast<uint16_t>(height + graphics::picture_header_bytes);
    const Picture strip{runtime::alloc(size)};
    runtime::set_word_at(strip.addr, size);
    runtime::set_word_at(static_cast<uint16_t>(strip.addr + 2), 4);
    runtime::set_word_at(static_cast<uint16_t>(strip.addr + 4), height);
    data_area[static_cast<uint16_t>(strip.addr + 10)] = picture.bits_per_pixel();
    return strip;
}

void fill_scroll_strip(Picture strip, Picture picture, uint16_t column) {
    const uint16_t height = picture.height();
    const uint16_t columns = scroll_columns(picture);
    uint16_t from = static_cast<uint16_t>(picture.data() + column);
    for (uint16_t j = 0; j < height; ++j) {
        data_area[static_cast<uint16_t>(strip.data() + j)] = data_area[from];
        from = static_cast<uint16_t>(from + columns);
    }
    platform::spend(platform::Work::copy_byte, height);
}

void scroll_in(Picture picture, uint16_t row) {
    // Safe form: a picture without rows has no row length, so nothing scrolls.
    if (picture.height() == 0) return;
    const uint16_t columns = scroll_columns(picture);
    const Picture strip = make_scroll_strip(picture);
    for (uint16_t c = 0; c < columns; ++c) {
        fill_scroll_strip(strip, picture, c);
        graphics::move_to(4, 0);
        const Picture screen = graphics::capture_picture(319, 199);
        graphics::move_to(0, 0);
        graphics::wait_vertical_retrace();
        graphics::draw_picture(screen);
        graphics::move_to(316, row);
        graphics::draw_picture(strip);
        runtime::release(screen.addr);
    }
    runtime::release(strip.addr);
}

namespace {

uint16_t order_entry(uint16_t index) {
    return runtime::word_at(static_cast<uint16_t>(reveal_order + 2 * index));
}

void set_order_entry(uint16_t index, uint16_t value) {
    runtime::set_word_at(static_cast<uint16_t>(reveal_order + 2 * index), value);
}

// The data bytes a picture's block holds after its header.
uint32_t data_room(Picture picture) {
    const uint32_t capacity = runtime::block_capacity(picture.addr);
    return capacity > graphics::picture_header_bytes ? capacity - graphics::picture_header_bytes
                                                     : 0;
}

}  // namespace

void reveal_prepare(Picture picture) {
    const uint16_t count = static_cast<uint16_t>(picture.size() - graphics::picture_header_bytes);
    reveal_release();
    // Safe form: an order of more than 32,767 entries does not fit in 16 bits
    // (2 x count would wrap to a small block); it is asked for as what it is,
    // too big for the heap, and ends the program with "ALLOC".
    const uint16_t order_bytes = count > 0x7FFF ? 0xFFFF : static_cast<uint16_t>(2 * count);
    reveal_order = runtime::alloc(order_bytes);
    for (uint16_t i = 0; i < count; ++i) set_order_entry(i, i);
    // Safe form: with fewer than two data bytes there is no pair of different
    // entries to swap (the redraw would never end), so the order stays as made.
    if (count < 2) return;
    for (uint16_t n = 0; n < count; ++n) {
        const uint16_t a = rand_below(count);
        uint16_t b = rand_below(count);
        while (b == a) b = rand_below(count);
        const uint16_t held = order_entry(a);
        set_order_entry(a, order_entry(b));
        set_order_entry(b, held);
    }
}

uint16_t reveal_run(Picture picture, uint16_t steps) {
    if (steps == 0 || !picture) return 0;
    const uint16_t count = static_cast<uint16_t>(picture.size() - graphics::picture_header_bytes);
    const Picture canvas =
        graphics::new_picture(graphics::gs.draw_colour, picture.width(), picture.height());
    // The source's header, so that the canvas is drawn with its offsets.
    graphics::move_bytes(picture.addr, canvas.addr, graphics::picture_header_bytes);

    uint16_t per = 1;
    uint16_t draws = count;
    if (count > steps) {
        per = static_cast<uint16_t>(count / steps);
        draws = steps;
    }
    // Safe form: only data bytes that both blocks hold are copied. The canvas
    // has the mode's depth, so a picture of another depth has more data
    // bytes than the canvas made for its width and height can take.
    const uint32_t room = std::min(data_room(canvas), data_room(picture));
    uint16_t index = 0;
    uint16_t made = 0;
    const auto reveal_bytes = [&] {
        uint16_t copied = 0;
        for (; copied < per && index < count; ++copied, ++index) {
            const uint16_t e = order_entry(index);
            if (e >= room) continue;
            data_area[static_cast<uint16_t>(canvas.data() + e)] =
                data_area[static_cast<uint16_t>(picture.data() + e)];
        }
        platform::spend(platform::Work::copy_byte, copied);
        graphics::draw_picture(canvas);
        ++made;
    };
    for (uint16_t d = 0; d < draws; ++d) reveal_bytes();
    while (index < count) reveal_bytes();
    runtime::release(canvas.addr);
    return made;
}

void reveal_release() {
    if (reveal_order != 0) runtime::release(reveal_order);
    reveal_order = 0;
}

}  // namespace scenes
