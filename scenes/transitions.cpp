// SPDX-License-Identifier: MIT
// Screen transitions: random dissolve, scroll-in from the right, random reveal.
#include "scenes/transitions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "graphics/modes.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "scenes/random.h"

namespace scenes {

using graphics::Picture;
using runtime::data_area;

namespace {

// Charges made as one while the run reaches nothing due
// (platform::clear_ticks); a charge that would goes by spend.
class ChargeRun {
  public:
    // Adds a charge to the run, or says that it must go by spend.
    bool add(uint64_t ticks) {
        if (used_ + ticks >= room_) return false;
        used_ += ticks;
        return true;
    }
    // Charges the run, then does the charges of `by_spend` one by one.
    template <class Charges>
    void then(Charges by_spend) {
        charge();
        by_spend();
        room_ = platform::clear_ticks();
    }
    void charge() {
        platform::spend_clear_ticks(used_);
        used_ = 0;
    }

  private:
    uint64_t room_ = platform::clear_ticks(), used_ = 0;
};

// Random numbers below n, as rand_below(n) makes them, charged in a run on
// a copy of the generator's state (rand_lo, rand_hi would be stored and
// read again for every number), which goes back for a number made by
// rand_below and at the end.
class RandomsBelow {
  public:
    explicit RandomsBelow(uint16_t n) : n_(n), below_(n) {}
    RandomsBelow(const RandomsBelow&) = delete;
    RandomsBelow& operator=(const RandomsBelow&) = delete;
    ~RandomsBelow() {
        rand_lo = lo_;
        rand_hi = hi_;
        run_.charge();
    }
    [[gnu::always_inline]] uint16_t next() {
        if (run_.add(ticks_)) [[likely]]
            return below_.remainder(rand16_uncharged(lo_, hi_));
        rand_lo = lo_;
        rand_hi = hi_;
        uint16_t r = 0;
        run_.then([&] { r = rand_below(n_); });
        lo_ = rand_lo;
        hi_ = rand_hi;
        return r;
    }

  private:
    uint16_t n_;
    Divisor below_;
    uint64_t ticks_ = platform::work_ticks(platform::Work::random);
    ChargeRun run_;
    uint16_t lo_ = rand_lo, hi_ = rand_hi;
};

}  // namespace

void deal_dissolve_phases(uint16_t phase_of, uint16_t cells, uint16_t phases) {
    // The phases in turn: 0, 1, ... phases - 1 (as bytes), again and again.
    // Where the buffer does not wrap at the data area's end, the first
    // round is copied on, in pieces that double.
    const uint32_t round = phases == 0 ? 0x10000u : phases;  // a 16-bit count wraps to 0
    if (uint32_t{phase_of} + cells <= data_area.size()) {
        uint8_t* const phase = &data_area[phase_of];
        const uint32_t first = std::min<uint32_t>(round, cells);
        for (uint32_t i = 0; i < first; ++i) phase[i] = static_cast<uint8_t>(i);
        for (uint32_t done = first; done < cells; done *= 2)
            std::memcpy(phase + done, phase, std::min<uint32_t>(done, cells - done));
    } else {
        for (uint16_t i = 0; i < cells; ++i)
            data_area[static_cast<uint16_t>(phase_of + i)] = static_cast<uint8_t>(i % round);
    }
    if (cells == 0) return;
    // Every cell swaps with one drawn from the whole range, not from i on:
    // not a uniform shuffle, but it is the pattern the viewer knows.
    RandomsBelow partner{cells};
    for (uint16_t i = 0; i < cells; ++i) {
        const uint16_t r = partner.next();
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
    // byte, in scan order, are listed once (sorted by counting), so that a
    // phase visits only its own; the scan's cost is still charged cell by
    // cell between them. The cells go in four quarters, each with places of
    // its own in every phase's list, side by side: four chains of stores
    // to the places at once take about two thirds of the time of one.
    const std::span<const uint8_t> block = runtime::bytes_at(phase_of, cells);
    const std::vector<uint8_t> phase(block.begin(), block.end());
    const uint32_t quarter = cells / 4u;
    const auto quarter_end = [&](uint32_t q) { return q == 3 ? cells : (q + 1) * quarter; };
    std::array<std::array<uint32_t, 256>, 4> place{};  // by quarter and phase byte
    for (uint32_t q = 0; q < 4; ++q) {
        for (uint32_t j = q * quarter; j < quarter_end(q); ++j) ++place[q][phase[j]];
    }
    std::array<uint32_t, 257> starts{};  // phase byte p's cells: [starts[p], starts[p + 1])
    uint32_t at = 0;
    for (size_t p = 0; p < 256; ++p) {
        starts[p] = at;
        for (std::array<uint32_t, 256>& in_quarter : place) {
            const uint32_t count = in_quarter[p];
            in_quarter[p] = at;
            at += count;
        }
    }
    starts[256] = at;
    std::vector<uint16_t> listed(cells);
    const auto list = [&](uint32_t q, uint32_t j) { listed[place[q][phase[j]]++] = uint16_t(j); };
    for (uint32_t j = 0; j < quarter; ++j) {
        list(0, j);
        list(1, j + quarter);
        list(2, j + 2 * quarter);
        list(3, j + 3 * quarter);
    }
    for (uint32_t j = 4 * quarter; j < cells; ++j) list(3, j);

    // Cell j, in row j / cols and column j % cols of the rectangle.
    const Divisor per_row{std::max<uint16_t>(cols, 1)};
    const uint16_t x0 = graphics::gs.position_x, y0 = graphics::gs.position_y;
    const auto cell_x = [&](uint16_t j) {
        return static_cast<uint16_t>(x0 + 4 * per_row.remainder(j));
    };
    const auto cell_y = [&](uint16_t j) { return static_cast<uint16_t>(y0 + per_row.quotient(j)); };

    const graphics::DrawPlan plan = graphics::plan_draw(cell);
    const uint64_t scan_ticks = platform::work_ticks(platform::Work::scan_step);
    const uint64_t draw_ticks = platform::work_ticks(platform::Work::call) +
                                platform::work_ticks(platform::Work::copy_byte);
    // While the whole rectangle lies inside the screen for the plan (no
    // cell's place wraps in 16 bits), a cell drawn as draw_planned would
    // draw it is a store to its screen byte, worked out for every cell
    // first, and its charges go in a run with the scan's.
    const graphics::GraphicsState& gs = graphics::gs;
    const uint16_t plan_x = static_cast<uint16_t>(x0 + plan.x_offset);
    const uint16_t plan_y = static_cast<uint16_t>(y0 + plan.y_offset);
    const uint32_t right = plan_x + 4u * (std::max<uint16_t>(cols, 1) - 1u);
    const std::span<const uint16_t> rows = gs.row_table;
    const uint8_t pixel_shift = gs.pixel_shift;
    const bool inside = plan.picture && plan.one_byte &&
                        uint32_t{plan_y} + height <= plan.rows_end && right <= 0xFFFF &&
                        (right >> pixel_shift) < plan.columns_end && plan.screen.size() <= 0x10000;
    std::vector<uint16_t> screen_byte(inside ? cells : 0);  // cell j's place in the screen
    for (uint32_t row = 0; row < height && inside; ++row) {
        const uint16_t row_offset = rows[plan_y + row];
        uint16_t* const out = &screen_byte[row * cols];
        if (pixel_shift == 2) {  // four pixels a byte: a cell a byte
            const uint32_t first = row_offset + (plan_x >> 2);
            for (uint32_t column = 0; column < cols; ++column)
                out[column] = uint16_t(first + column);
        } else {
            for (uint32_t column = 0; column < cols; ++column)
                out[column] = uint16_t(row_offset + ((plan_x + 4 * column) >> pixel_shift));
        }
    }
    bool stores = false;
    uint8_t byte = 0;
    // Whether the cells are stores, again after anything else ran.
    const auto look = [&] {
        stores = inside && gs.xor_mode != 1 && gs.pixel_shift == pixel_shift &&
                 gs.row_table.data() == rows.data() && gs.row_table.size() == rows.size();
        byte = stores ? plan.source[0] : uint8_t{0};
    };
    look();
    uint8_t* const screen = plan.screen.data();
    ChargeRun run;
    int32_t moved = -1;  // the last cell drawn by a store since a draw_planned, if any
    const auto move_to_moved = [&] {
        if (moved >= 0) graphics::move_to(cell_x(uint16_t(moved)), cell_y(uint16_t(moved)));
        moved = -1;
    };
    for (uint16_t k = 0; k < phases; ++k) {
        uint32_t next = 0;  // the first cell not yet scanned in this phase
        const uint8_t p = static_cast<uint8_t>(k);
        const uint32_t end = starts[p + 1u];
        for (uint32_t i = starts[p]; i < end; ++i) {
            const uint16_t j = listed[i];
            if (stores && run.add(scan_ticks * (j + 1u - next) + draw_ticks)) {
                screen[screen_byte[j]] = byte;
                moved = j;
            } else {
                run.then([&] {
                    move_to_moved();
                    platform::spend(platform::Work::scan_step, j + 1 - next);
                    graphics::move_to(cell_x(j), cell_y(j));
                    graphics::draw_planned(plan);
                });
                look();
            }
            next = j + 1u;
        }
        if (next != cells && !run.add(scan_ticks * (cells - next))) {
            run.then([&] {
                move_to_moved();
                platform::spend(platform::Work::scan_step, cells - next);
            });
            look();
        }
    }
    run.charge();
    move_to_moved();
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
    // The block holds the order whole: its entries are its words, in place.
    uint8_t* const order = runtime::bytes_at(reveal_order, 2u * count).data();
    for (uint16_t i = 0; i < count; ++i) {
        order[2 * i] = static_cast<uint8_t>(i);
        order[2 * i + 1] = static_cast<uint8_t>(i >> 8);
    }
    // Safe form: with fewer than two data bytes there is no pair of different
    // entries to swap (the redraw would never end), so the order stays as made.
    if (count < 2) return;
    RandomsBelow entry{count};
    for (uint16_t n = 0; n < count; ++n) {
        const uint16_t a = entry.next();
        uint16_t b = entry.next();
        while (b == a) b = entry.next();
        std::swap_ranges(order + 2 * a, order + 2 * a + 2, order + 2 * b);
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
