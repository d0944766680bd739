// SPDX-License-Identifier: MIT
// pltool sheet: every picture of a library on one PNG, each with its name
// underneath, laid out in rows of sheet_width. A picture larger than the
// screen is shown cut to the screen's size, so that no library makes a sheet
// larger than 255 screens.
#include <algorithm>
#include <iostream>
#include <set>

#include "formats/libfile.h"
#include "formats/manifest.h"
#include "formats/png_io.h"
#include "platform/pc/font8x8.h"
#include "tools/pltool/options.h"

namespace pltool {

namespace fmt = formats;

namespace {

constexpr uint32_t sheet_width = 1024;
constexpr uint32_t cut_width = 320, cut_height = 200;  // the screen
constexpr uint32_t gap = 8;                            // around and between cells
constexpr uint32_t label_height = 12;                  // an 8-pixel line of text and its spacing
// Sheet values 0 to 15 are the RGBI colours; these two are the sheet's own.
constexpr uint8_t backdrop = 16;
constexpr uint8_t frame = 17;

struct Cell {
    std::string name;
    fmt::Image image;  // values mapped to RGBI colours
    uint32_t x = 0, y = 0, width = 0;
};

void draw_text(fmt::Image& sheet, uint32_t x, uint32_t y, const std::string& text) {
    for (unsigned char c : text) {
        for (uint32_t row = 0; row < 8; ++row) {
            const uint8_t bits = pc::font8x8[size_t(c) * 8 + row];
            for (uint32_t col = 0; col < 8; ++col) {
                if (bits & (0x80 >> col) && x + col < sheet.width && y + row < sheet.height)
                    sheet.values[size_t(y + row) * sheet.width + x + col] = 15;
            }
        }
        x += 8;
    }
}

// The top left of the image, at most the screen's size.
fmt::Image cut(const fmt::Image& image) {
    fmt::Image out{std::min(image.width, cut_width), std::min(image.height, cut_height), {}};
    out.values.reserve(size_t(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) out.values.push_back(image.at(x, y));
    return out;
}

}  // namespace

int sheet(const Options& options) {
    if (options.words.size() != 2)
        throw UsageError("sheet LIB.pl OUT.png; see pltool sheet --help");
    const Input input = read_input(options.words[0]);
    if (input.kind != FileKind::library)
        throw UsageError(options.words[0] + ": a picture file; extract FILE.pic OUT.png shows it");
    check_output(options.words[1], {options.words[0]}, OutputKind::png, false, options.force);
    const std::vector<uint8_t>& file = input.bytes;
    const std::array<fmt::Rgb, 16> rgbi = fmt::rgbi_colours();

    std::vector<Cell> cells;
    std::set<std::string> seen;
    for (const fmt::DirectoryEntry& entry : fmt::read_directory(file).entries) {
        if (!entry.name_terminated || !seen.insert(entry.name).second) continue;
        const fmt::Record record = fmt::read_record(file, entry.offset);
        const uint8_t bpp = record.picture.bits_per_pixel;
        Cell cell{fmt::printable_name(entry.name), {}, 0, 0, 0};
        if (record.loads && (bpp == 1 || bpp == 2 || bpp == 4)) {
            const fmt::Image whole = fmt::image_from_picture(record.picture);
            cell.image = cut(whole);
            if (cell.image.width != whole.width || cell.image.height != whole.height)
                std::cout << options.words[0] << ": picture \"" << cell.name << "\", "
                          << whole.width << " x " << whole.height << ", shown cut to "
                          << cell.image.width << " x " << cell.image.height << "\n";
            // Each value becomes the RGBI colour it shows.
            const std::vector<fmt::Rgb> colours = fmt::picture_colours(bpp, options.colours);
            for (uint8_t& v : cell.image.values)
                v = static_cast<uint8_t>(std::find(rgbi.begin(), rgbi.end(), colours[v]) -
                                         rgbi.begin());
        }
        cell.width = std::max<uint32_t>(cell.image.width, 8 * uint32_t(cell.name.size()));
        cells.push_back(std::move(cell));
    }

    const uint32_t width = sheet_width;
    uint32_t x = gap, y = gap, row_height = 0, used_width = 2 * gap;
    for (Cell& cell : cells) {
        if (x > gap && x + cell.width + gap > width) {
            x = gap;
            y += row_height + gap;
            row_height = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + gap;
        used_width = std::max(used_width, x);
        row_height = std::max(row_height, cell.image.height + 2 + label_height);
    }
    fmt::Image out{cells.empty() ? 64 : used_width, y + row_height + gap, {}};
    out.values.assign(size_t(out.width) * out.height, backdrop);
    for (const Cell& cell : cells) {
        // A frame one pixel round the picture shows its true size.
        for (uint32_t py = 0; py < cell.image.height + 2; ++py)
            for (uint32_t px = 0; px < cell.image.width + 2; ++px) {
                const uint32_t sx = cell.x + px - 1, sy = cell.y + py - 1;
                const bool inside =
                    px > 0 && py > 0 && px <= cell.image.width && py <= cell.image.height;
                out.values[size_t(sy) * out.width + sx] =
                    inside ? cell.image.at(px - 1, py - 1) : frame;
            }
        draw_text(out, cell.x, cell.y + cell.image.height + 3, cell.name);
    }
    std::vector<fmt::Rgb> colours(rgbi.begin(), rgbi.end());
    colours.push_back({0x30, 0x30, 0x30});
    colours.push_back({0x80, 0x80, 0x80});
    fmt::write_png(options.words[1], out, colours);
    return 0;
}

}  // namespace pltool
