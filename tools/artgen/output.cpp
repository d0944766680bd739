// PNG and library writers. Nothing here depends on time or the file system's
// order, so a clean build writes the same bytes.
#include "tools/artgen/output.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace artgen {

void write_png(const std::filesystem::path& file, const Canvas& pic, int scale) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("PNG error writing " + file.string());
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, pic.w * scale, pic.h * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(pic.w) * scale * 3);
    for (int y = pic.h * scale - 1; y >= 0; --y) {  // PNG rows run top down
        for (int x = 0; x < pic.w * scale; ++x) {
            uint32_t rgb = palette_rgb[pic.at(x / scale, y / scale) & 3];
            row[x * 3] = uint8_t(rgb >> 16), row[x * 3 + 1] = uint8_t(rgb >> 8),
                    row[x * 3 + 2] = uint8_t(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

std::vector<uint8_t> pack_rows(const Canvas& pic) {
    int stride = (pic.w + 3) / 4;
    std::vector<uint8_t> out(size_t(stride) * pic.h);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x)
            out[size_t(y) * stride + x / 4] |= uint8_t((pic.at(x, y) & 3) << (6 - 2 * (x % 4)));
    return out;
}

namespace {

void put16(std::vector<uint8_t>& v, unsigned n) {
    v.push_back(uint8_t(n));
    v.push_back(uint8_t(n >> 8));
}

// Run-length stream, escape byte first: the least used byte value.
std::vector<uint8_t> rle(const std::vector<uint8_t>& data) {
    std::array<size_t, 256> count{};
    for (auto b : data) ++count[b];
    int esc = 0;
    for (int b = 1; b < 256; ++b)
        if (count[b] < count[esc]) esc = b;
    std::vector<uint8_t> s{uint8_t(esc)};
    for (size_t i = 0; i < data.size();) {
        size_t n = 1;
        while (i + n < data.size() && data[i + n] == data[i] && n < 65535) ++n;
        uint8_t v = data[i];
        if (n >= 4 || v == esc) {
            if (n > 255) {
                s.insert(s.end(), {uint8_t(esc), 0, uint8_t(n), uint8_t(n >> 8), v});
            } else {
                s.insert(s.end(), {uint8_t(esc), uint8_t(n), v});
            }
        } else {
            s.insert(s.end(), n, v);
        }
        i += n;
    }
    return s;
}

// The loader reads the stream into the tail of the picture's block and
// unpacks it forwards from the header: the output must never overrun the
// stream bytes not yet read.
bool unpacks_in_place(const std::vector<uint8_t>& s, size_t data_size) {
    size_t u = 11 + data_size, read = u - s.size(), write = 11;
    size_t i = 1;
    ++read;
    while (i < s.size()) {
        size_t n = 1, len = 1;
        if (s[i] == s[0]) {
            if (s[i + 1] == 0) {
                n = s[i + 2] | (s[i + 3] << 8), len = 5;
            } else {
                n = s[i + 1], len = 3;
            }
        }
        i += len, read += len, write += n;
        if (write > read && i < s.size()) return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> library_bytes(const Library& lib) {
    size_t n = lib.pictures.size();
    if (n > 255) throw std::runtime_error(lib.name + ": more than 255 pictures");
    size_t dir_len = 16 * n + 4;
    std::vector<uint8_t> file;
    put16(file, unsigned(dir_len));
    file.resize(2 + dir_len);
    for (size_t k = 0; k < n; ++k) {
        const auto& [name, pic] = lib.pictures[k];
        size_t off = file.size();
        uint8_t* e = &file[2 + 16 * k];
        for (int b = 0; b < 4; ++b) e[b] = uint8_t(off >> (8 * b));
        for (size_t c = 0; c < name.size() && c < 11; ++c) e[4 + c] = uint8_t(name[c]);
        auto data = pack_rows(pic);
        auto stream = rle(data);
        std::vector<uint8_t> rec;
        if (stream.size() + 12 < data.size() + 11 && unpacks_in_place(stream, data.size())) {
            put16(rec, unsigned(12 + stream.size()));
            put16(rec, pic.w), put16(rec, pic.h), put16(rec, 0), put16(rec, 0);
            rec.push_back(0xFF);
            rec.push_back(2);
            rec.insert(rec.end(), stream.begin(), stream.end());
        } else {
            put16(rec, unsigned(11 + data.size()));
            put16(rec, pic.w), put16(rec, pic.h), put16(rec, 0), put16(rec, 0);
            rec.push_back(2);
            rec.insert(rec.end(), data.begin(), data.end());
        }
        file.insert(file.end(), rec.begin(), rec.end());
    }
    return file;
}

void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace artgen
