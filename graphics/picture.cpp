// SPDX-License-Identifier: MIT
// Picture records: make, capture and draw them; the data area's byte blocks.
//
// Pictures come from data files, so neither a Picture's fields nor the
// position it is drawn at are trusted to fit: every read of a Picture stays
// inside its heap block (runtime::block_capacity) and every screen access
// inside the mode's screen rows and buffer.
#include "graphics/picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "graphics/modes.h"
#include "platform/platform.h"
#include "runtime/heap.h"

namespace graphics {

namespace {

using runtime::data_area;

uint16_t field(uint16_t addr, uint16_t offset) {
    return runtime::word_at(static_cast<uint16_t>(addr + offset));
}

// Bytes of pixel data the Picture's block really holds after its header.
uint32_t data_capacity(Picture picture) {
    const uint16_t capacity = runtime::block_capacity(picture.addr);
    return capacity > picture_header_bytes ? capacity - picture_header_bytes : 0;
}

// Writes a new Picture's header; a header longer than its block (a size
// that wrapped in 16 bits) is cut at the block's end.
void write_header(uint16_t addr, uint16_t size, uint16_t width, uint16_t height) {
    std::array<uint8_t, picture_header_bytes> header{};  // offsets 0, 0
    const auto put_word = [&](unsigned at, uint16_t value) {
        header[at] = static_cast<uint8_t>(value);
        header[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    put_word(0, size);
    put_word(2, width);
    put_word(4, height);
    header[10] = gs.bits_per_pixel;
    const uint16_t capacity = runtime::block_capacity(addr);
    std::memcpy(&data_area[addr], header.data(), std::min<std::size_t>(capacity, header.size()));
}

// Calls each_row(copy) with a copy(to, from) of count bytes, at least 1,
// chosen once for all the rows of a picture. A row of 17 to 128 bytes goes
// in 16-byte pieces, the last one ending at the row's end over the one
// before it: the fewest vector loads and stores (five for a screen row of
// 79 or 80 bytes, where two overlapping 64-byte copies took eight). A
// shorter row goes by two copies of a fixed size that overlap in the
// middle, which cover any count from that size to twice it.
template <class EachRow>
void with_row_copy(uint32_t count, EachRow each_row) {
    using std::integral_constant;
    constexpr uint32_t piece = 16;
    const auto pieces = [&](auto n) {  // count in (16 (n - 1), 16 n]
        each_row([count, n](uint8_t* to, const uint8_t* from) {
            for (uint32_t i = 0; i + 1 < n; ++i)
                std::memcpy(to + piece * i, from + piece * i, piece);
            std::memcpy(to + count - piece, from + count - piece, piece);
        });
    };
    const auto both_ends = [&](auto size) {
        each_row([count, size](uint8_t* to, const uint8_t* from) {
            std::memcpy(to, from, size);
            std::memcpy(to + count - size, from + count - size, size);
        });
    };
    if (count > 8 * piece) {
        each_row([count](uint8_t* to, const uint8_t* from) { std::memcpy(to, from, count); });
    } else if (count > piece) {
        switch ((count + piece - 1) / piece) {
            case 2:
                return pieces(integral_constant<uint32_t, 2>{});
            case 3:
                return pieces(integral_constant<uint32_t, 3>{});
            case 4:
                return pieces(integral_constant<uint32_t, 4>{});
            case 5:
                return pieces(integral_constant<uint32_t, 5>{});
            case 6:
                return pieces(integral_constant<uint32_t, 6>{});
            case 7:
                return pieces(integral_constant<uint32_t, 7>{});
            default:
                return pieces(integral_constant<uint32_t, 8>{});
        }
    } else if (count >= 8) {
        both_ends(integral_constant<size_t, 8>{});
    } else if (count >= 4) {
        both_ends(integral_constant<size_t, 4>{});
    } else if (count >= 2) {
        both_ends(integral_constant<size_t, 2>{});
    } else {
        each_row([](uint8_t* to, const uint8_t* from) { *to = *from; });
    }
}

// The highest offset in the current row table, worked out once per table
// (the mode table's row tables are constant): a picture whose rows lie
// inside the screen's rows and row length, and whose last byte column from
// that offset lies inside the buffer, needs no check row by row.
uint32_t highest_row_offset() {
    static std::span<const uint16_t> table;
    static uint32_t highest = 0;
    if (gs.row_table.data() != table.data() || gs.row_table.size() != table.size()) {
        table = gs.row_table;
        highest = table.empty() ? 0 : *std::max_element(table.begin(), table.end());
    }
    return highest;
}

// The end of the rows a picture may take whole: inside the clip window and
// the row table.
uint32_t rows_end() {
    return std::min<uint32_t>(uint32_t(gs.clip_max_y) + 1, gs.row_table.size());
}

// The screen row of pixel row y, or nothing when y is not a row of the
// screen (above the top line, or "below 0", which wraps to a large number).
const uint16_t* screen_row(uint16_t y) {
    if (y > gs.clip_max_y || y >= gs.row_table.size()) return nullptr;
    return &gs.row_table[y];
}

}  // namespace

uint16_t Picture::size() const {
    return field(addr, 0);
}
uint16_t Picture::width() const {
    return field(addr, 2);
}
uint16_t Picture::height() const {
    return field(addr, 4);
}
uint16_t Picture::x_offset() const {
    return field(addr, 6);
}
uint16_t Picture::y_offset() const {
    return field(addr, 8);
}
uint8_t Picture::bits_per_pixel() const {
    return data_area[uint16_t(addr + 10)];
}

uint16_t picture_data_size(uint16_t width, uint16_t height, uint8_t bits_per_pixel) {
    const uint16_t stride = static_cast<uint16_t>(uint16_t(width * bits_per_pixel + 7) >> 3);
    return static_cast<uint16_t>(stride * height);
}

void move_to(uint16_t x, uint16_t y) {
    gs.position_x = x;
    gs.position_y = y;
}

Picture new_picture(uint8_t colour, uint16_t width, uint16_t height) {
    platform::spend(platform::Work::call);
    uint16_t fill = 0;
    for (unsigned i = 0; i < gs.pixels_per_byte; ++i) {
        fill = static_cast<uint16_t>(fill << gs.bits_per_pixel | colour);
    }
    const uint16_t data_size = picture_data_size(width, height, gs.bits_per_pixel);
    const uint16_t size = static_cast<uint16_t>(data_size + picture_header_bytes);
    const Picture picture{runtime::alloc(size)};
    write_header(picture.addr, size, width, height);
    // Safe form: the fill stops at the block's end when the size wrapped.
    const uint16_t count =
        static_cast<uint16_t>(std::min<uint32_t>(data_size, data_capacity(picture)));
    std::memset(&data_area[picture.data()], uint8_t(fill), count);
    platform::spend(platform::Work::fill_byte, count);
    return picture;
}

DrawPlan plan_draw(Picture picture) {
    DrawPlan plan;
    if (!picture) return plan;
    plan.picture = picture;
    plan.available = data_capacity(picture);
    plan.x_offset = picture.x_offset();
    plan.y_offset = picture.y_offset();
    plan.row_bytes =
        static_cast<uint16_t>(uint16_t(picture.width() + gs.pixels_per_byte - 1) >> gs.pixel_shift);
    plan.height = picture.height();
    plan.source = &data_area[picture.data()];
    plan.screen = screen_buffer();
    // The rows a whole picture may take: inside the clip window and the row
    // table; the byte columns: its last inside the row, and inside the
    // buffer in the row of the highest offset.
    const uint32_t highest = highest_row_offset();
    const uint32_t line_end = std::min<uint32_t>(
        current_mode().row_bytes,
        plan.screen.size() > highest ? uint32_t(plan.screen.size() - highest) : 0);
    if (plan.height > 0 && uint32_t(plan.height) * plan.row_bytes <= plan.available &&
        line_end >= plan.row_bytes) {
        plan.rows_end = rows_end();
        plan.columns_end = line_end - plan.row_bytes + 1;
        plan.one_byte = plan.height == 1 && plan.row_bytes == 1;
    }
    return plan;
}

namespace {

// The rows of a picture that lies inside the screen, row r at out + rows[r].
[[gnu::noinline]] void put_inside_rows(const DrawPlan& plan, uint8_t* out, const uint16_t* rows,
                                       bool exclusive_or) {
    const uint8_t* source = plan.source;
    const uint32_t row_bytes = plan.row_bytes, height = plan.height;
    if (exclusive_or) {
        for (uint32_t r = 0; r < height; ++r, source += row_bytes) {
            uint8_t* to = out + rows[r];  // once a row: the byte stores may alias rows
            for (uint32_t i = 0; i < row_bytes; ++i) to[i] ^= source[i];
        }
        return;
    }
    with_row_copy(row_bytes, [&](auto copy) {
        for (uint32_t r = 0; r < height; ++r) copy(out + rows[r], source + r * row_bytes);
    });
}

// Safe form: rows off the screen and bytes past a row's end are left out,
// and the rows stop where the Picture's block ends. The bytes written.
[[gnu::noinline]] uint32_t put_clipped_rows(const DrawPlan& plan, uint16_t y, uint16_t column,
                                            bool exclusive_or) {
    const uint32_t available = plan.available, row_bytes = plan.row_bytes;
    uint32_t written = 0;
    for (uint32_t r = 0, start = 0; r < plan.height && start < available; ++r, start += row_bytes) {
        const uint16_t* row = screen_row(static_cast<uint16_t>(y + r));
        if (!row) continue;
        const uint32_t count = std::min<uint32_t>(row_bytes, available - start);
        written +=
            put_row_bytes(plan.screen, *row, column, {plan.source + start, count}, exclusive_or);
    }
    return written;
}

// The rows of a planned picture at the current position. Kept small, for
// the dissolve's cells: a byte inside the screen is a store and a charge.
void draw_rows(const DrawPlan& plan) {
    const uint16_t x = static_cast<uint16_t>(gs.position_x + plan.x_offset);
    const uint16_t y = static_cast<uint16_t>(gs.position_y + plan.y_offset);
    const uint16_t column = static_cast<uint16_t>(x >> gs.pixel_shift);
    if (plan.row_bytes == 0) return;
    const bool exclusive_or = gs.xor_mode == 1;
    const platform::Work work = exclusive_or ? platform::Work::xor_byte : platform::Work::copy_byte;
    if (uint32_t(y) + plan.height <= plan.rows_end && column < plan.columns_end) {
        uint8_t* out = plan.screen.data() + column;
        const uint16_t* rows = &gs.row_table[y];
        if (plan.one_byte && !exclusive_or) {
            out[rows[0]] = plan.source[0];
        } else {
            put_inside_rows(plan, out, rows, exclusive_or);
        }
        platform::spend(work, uint32_t(plan.height) * plan.row_bytes);
        return;
    }
    platform::spend(work, put_clipped_rows(plan, y, column, exclusive_or));
}

}  // namespace

void draw_picture(Picture picture) {
    if (!picture) return;
    platform::spend(platform::Work::call);
    draw_rows(plan_draw(picture));
}

void draw_planned(const DrawPlan& plan) {
    if (!plan.picture) return;
    platform::spend(platform::Work::call);
    draw_rows(plan);
}

void draw_picture_pixels(Picture picture) {
    if (!picture) return;
    platform::spend(platform::Work::call);
    const uint8_t bits = picture.bits_per_pixel();
    // Safe form: only 1 to 8 bits a pixel are drawn; 0 has no pixels to take.
    if (bits == 0 || bits > 8) return;
    const uint8_t saved_colour = gs.draw_colour;
    uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    if (mask > gs.max_colour) mask = gs.max_colour;

    const uint32_t available = data_capacity(picture);
    const uint16_t width = picture.width();
    const uint16_t height = picture.height();
    const uint32_t stride = (uint32_t(width) * bits + 7) >> 3;
    const uint8_t* data = &data_area[picture.data()];
    const uint16_t x0 = static_cast<uint16_t>(gs.position_x + picture.x_offset());
    uint16_t y = static_cast<uint16_t>(gs.position_y + picture.y_offset());
    for (uint32_t r = 0; r < height; ++r, ++y) {
        const uint32_t row_start = r * stride;
        if (row_start + stride > available) break;  // Safe form: not past the block's end
        uint16_t x = x0;
        for (uint32_t j = 0; j < width; ++j, ++x) {
            const uint32_t bit = j * bits;
            const uint32_t at = row_start + (bit >> 3);
            // Safe form: a pixel of 3, 5, 6 or 7 bits that crosses into the next
            // byte takes its low bits from there instead of shifting by a negative count.
            const uint32_t pair = uint32_t(data[at]) << 8 | (at + 1 < available ? data[at + 1] : 0);
            gs.draw_colour = static_cast<uint8_t>((pair >> (16 - bits - (bit & 7))) & mask);
            plot_pixel(x, y);
        }
    }
    gs.draw_colour = saved_colour;
}

Picture capture_picture(uint16_t x, uint16_t y) {
    platform::spend(platform::Work::call);
    const uint16_t left = std::min(x, gs.position_x);
    const uint16_t width = static_cast<uint16_t>(std::max(x, gs.position_x) - left + 1);
    const uint16_t bottom = std::min(y, gs.position_y);
    const uint16_t height = static_cast<uint16_t>(std::max(y, gs.position_y) - bottom + 1);
    const uint16_t stride =
        static_cast<uint16_t>(uint16_t(width + gs.pixels_per_byte - 1) >> gs.pixel_shift);
    const uint16_t size = static_cast<uint16_t>(stride * height + picture_header_bytes);
    const std::span<const uint8_t> screen = screen_buffer();
    const uint32_t row_bytes = current_mode().row_bytes;
    const uint32_t column = left >> gs.pixel_shift;
    const unsigned k = (left & (gs.pixels_per_byte - 1u)) * gs.bits_per_pixel;
    // A rectangle inside the screen whose size did not wrap: every row is
    // read whole (a shifted one with the byte after it, inside the buffer
    // in the row of the highest offset), and every byte of the block is
    // written here, so the block needs no zeroing first.
    const uint32_t data_bytes = uint32_t(stride) * height;
    const bool inside = data_bytes > 0 && data_bytes + picture_header_bytes <= 0xFFFF &&
                        uint32_t(bottom) + height <= rows_end() && column + stride <= row_bytes &&
                        highest_row_offset() + column + stride + (k != 0) <= screen.size();
    const Picture picture{inside ? runtime::alloc_overwritten(size) : runtime::alloc(size)};
    write_header(picture.addr, size, width, height);
    uint8_t* out = &data_area[picture.data()];
    if (inside) {
        const uint16_t* rows = &gs.row_table[bottom];
        const uint8_t* in = screen.data() + column;
        if (k == 0) {
            with_row_copy(stride, [&](auto copy) {
                for (uint32_t r = 0; r < height; ++r) copy(out + r * stride, in + rows[r]);
            });
        } else {
            for (uint32_t r = 0; r < height; ++r) {
                const uint8_t* source = in + rows[r];
                uint8_t* target = out + r * stride;
                for (uint32_t i = 0; i < stride; ++i)
                    target[i] = static_cast<uint8_t>(source[i] << k | source[i + 1] >> (8 - k));
            }
        }
        platform::spend(k == 0 ? platform::Work::copy_byte : platform::Work::shift_byte,
                        data_bytes);
        return picture;
    }

    const uint32_t available = data_capacity(picture);
    // Safe form: screen bytes outside the row or the buffer read as 0 (the
    // block is zeroed already). A shifted row also takes its last byte's
    // padding bits from the byte right after the row's source bytes, which
    // at the right edge is the byte just past the row, as on the machine.
    // readable: how many bytes from the rectangle's first byte column the
    // row lets one read, below a column limit.
    auto readable = [&](uint32_t row_offset, uint32_t limit) -> uint32_t {
        const uint32_t in_buffer =
            row_offset < screen.size() ? uint32_t(screen.size()) - row_offset : 0;
        const uint32_t end = std::min(limit, in_buffer);
        return end > column ? end - column : 0;
    };
    uint32_t stored = 0;
    for (uint32_t r = 0, start = 0; r < height && start < available; ++r, start += stride) {
        const uint16_t* row = screen_row(static_cast<uint16_t>(bottom + r));
        const uint32_t count = std::min<uint32_t>(stride, available - start);
        stored += count;
        if (!row) continue;
        const uint32_t inside = readable(*row, row_bytes);
        const uint32_t ahead = readable(*row, row_bytes + 1);  // inside, or one more
        if (ahead == 0) continue;
        const uint8_t* source = screen.data() + *row + column;
        uint8_t* target = out + start;
        if (k == 0) {
            std::memcpy(target, source, std::min(count, inside));
            continue;
        }
        const uint32_t both = std::min(count, ahead > 0 ? ahead - 1 : 0);
        for (uint32_t i = 0; i < both; ++i) {
            target[i] = static_cast<uint8_t>(source[i] << k | source[i + 1] >> (8 - k));
        }
        for (uint32_t i = both; i < count; ++i) {
            const uint8_t here = i < inside ? source[i] : 0;
            const uint8_t next = i + 1 < ahead ? source[i + 1] : 0;
            target[i] = static_cast<uint8_t>(here << k | next >> (8 - k));
        }
    }
    platform::spend(k == 0 ? platform::Work::copy_byte : platform::Work::shift_byte, stored);
    return picture;
}

void move_bytes(uint16_t source, uint16_t destination, uint16_t count) {
    platform::spend(platform::Work::call);
    platform::spend(platform::Work::copy_byte, count);
    if (uint32_t(source) + count <= runtime::data_area_bytes &&
        uint32_t(destination) + count <= runtime::data_area_bytes) {
        std::memmove(&data_area[destination], &data_area[source], count);
        return;
    }
    // Offsets wrap within the 64 KB data area, as in one segment.
    if (source < destination) {
        for (uint16_t i = count; i-- > 0;) {
            data_area[uint16_t(destination + i)] = data_area[uint16_t(source + i)];
        }
    } else {
        for (uint16_t i = 0; i < count; ++i) {
            data_area[uint16_t(destination + i)] = data_area[uint16_t(source + i)];
        }
    }
}

void fill_bytes(uint16_t destination, uint16_t count, uint8_t value) {
    platform::spend(platform::Work::call);
    platform::spend(platform::Work::fill_byte, count);
    const uint32_t first = std::min<uint32_t>(count, runtime::data_area_bytes - destination);
    std::memset(&data_area[destination], value, first);
    std::memset(&data_area[0], value, count - first);
}

}  // namespace graphics
