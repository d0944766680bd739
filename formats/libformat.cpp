// SPDX-License-Identifier: MIT
// Pictures from images and back, the run-length stream, records and colours.
#include "formats/libformat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/pc/colours.h"

namespace formats {

namespace {

// Writes the low 16 bits, low byte first, and drops anything above them. 0x0258 becomes 0x58,
// 0x02. Callers keep their values within 65,535 beforehand.
void put_word(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void check_bits_per_pixel(uint32_t bits_per_pixel) {
    if (bits_per_pixel != 1 && bits_per_pixel != 2 && bits_per_pixel != 4)
        throw FormatError("bits per pixel must be 1, 2 or 4, not " +
                          std::to_string(bits_per_pixel));
}

}  // namespace

// Adding 7 before the shift rounds up to whole bytes: 5 pixels at 2 bits are 10 bits, (10 + 7) >>
// 3 = 2 bytes. A width of 0 gives 0.
uint32_t row_bytes(uint32_t width, uint32_t bits_per_pixel) {
    return (width * bits_per_pixel + 7) >> 3;
}

// With 16-bit dimensions and at most 4 bits per pixel the product is at most 32,768 x 65,535,
// which still fits 32 bits. Larger arguments could wrap, so picture_from_image multiplies in
// size_t instead.
uint32_t data_bytes(uint32_t width, uint32_t height, uint32_t bits_per_pixel) {
    return row_bytes(width, bits_per_pixel) * height;
}

PictureData picture_from_image(const Image& image, uint8_t bits_per_pixel, uint16_t x_offset,
                               uint16_t y_offset) {
    check_bits_per_pixel(bits_per_pixel);
    // This has to come before the stride is computed: it keeps width times bits per pixel far
    // below the 32-bit limit and makes the narrowing casts to uint16_t below lossless.
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        throw FormatError("image too large for a picture");
    const uint32_t stride = row_bytes(image.width, bits_per_pixel);
    // The header counts towards the limit because a stored record writes its whole length into one
    // 16-bit word. That leaves at most 65,524 bytes for the pixels.
    if (size_t(stride) * image.height + header_bytes > 0xFFFF)
        throw FormatError("image too large for a picture: " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " at " + std::to_string(bits_per_pixel) +
                          " bits per pixel needs more than 65,535 bytes");
    // The data starts as zeros. The packing loop relies on that, since it merges pixels with OR,
    // and it leaves the unused bits at the end of each row at 0.
    PictureData picture{static_cast<uint16_t>(image.width),
                        static_cast<uint16_t>(image.height),
                        x_offset,
                        y_offset,
                        bits_per_pixel,
                        std::vector<uint8_t>(size_t(stride) * image.height)};
    const unsigned limit = 1u << bits_per_pixel;
    for (uint32_t y = 0; y < image.height; ++y) {
        // The picture's first row is the image's bottom row.
        uint8_t* row = picture.data.data() + size_t(image.height - 1 - y) * stride;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t value = image.at(x, y);
            if (value >= limit)
                throw FormatError("pixel value " + std::to_string(value) + " at (" +
                                  std::to_string(x) + ", " + std::to_string(y) +
                                  ") needs more than " + std::to_string(bits_per_pixel) + " bits");
            const uint32_t bit = x * bits_per_pixel;
            // Places the pixel from the top of its byte downwards. At 2 bits per pixel, x = 5
            // gives bit 10, so byte 1 and a shift of 8 - 2 - 2 = 4. The limit check above keeps a
            // value from spilling into its neighbours.
            row[bit >> 3] |= static_cast<uint8_t>(value << (8 - bits_per_pixel - (bit & 7)));
        }
    }
    return picture;
}

Image image_from_picture(const PictureData& picture) {
    check_bits_per_pixel(picture.bits_per_pixel);
    const uint32_t bpp = picture.bits_per_pixel;
    const uint32_t stride = row_bytes(picture.width, bpp);
    // Data that is too long is accepted here and the surplus ignored, whereas check_picture
    // demands the exact size before a record is written.
    if (picture.data.size() < size_t(stride) * picture.height)
        throw FormatError("picture data shorter than its width and height need");
    Image image{picture.width, picture.height,
                std::vector<uint8_t>(size_t(picture.width) * picture.height)};
    // The shift below brings a pixel down to the lowest bits but leaves its left-hand neighbours
    // above it; the mask removes them. At 2 bits per pixel the byte 0x1B yields 0, 1, 2, 3.
    const uint8_t mask = static_cast<uint8_t>((1u << bpp) - 1);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = picture.data.data() + size_t(image.height - 1 - y) * stride;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t bit = x * bpp;
            image.values[size_t(y) * image.width + x] =
                (row[bit >> 3] >> (8 - bpp - (bit & 7))) & mask;
        }
    }
    return image;
}

// ---- The run-length stream ----

namespace {

struct Run {
    uint8_t value;
    uint32_t count;
};

// Splits the data into maximal runs, so two neighbouring runs never share a value. Empty data
// gives no runs. The inner loop passes at least data[i] itself, so i moves forward on each round.
std::vector<Run> runs_of(std::span<const uint8_t> data) {
    std::vector<Run> runs;
    for (size_t i = 0; i < data.size();) {
        size_t j = i;
        while (j < data.size() && data[j] == data[i]) ++j;
        runs.push_back({data[i], static_cast<uint32_t>(j - i)});
        i = j;
    }
    return runs;
}

// One run as tokens: literals while shorter than a run token, short runs
// up to 255, long runs above (a long run holds at most 65,535).
void emit_run(std::vector<uint8_t>& out, uint8_t escape, Run run) {
    uint32_t count = run.count;
    // The escape byte can't stand as a literal, because a reader would take it for the start of a
    // token. A single one therefore costs three bytes: escape, 1, escape.
    const bool literal_ok = run.value != escape;
    while (count > 0) {
        if (literal_ok && count <= 2) {
            out.insert(out.end(), count, run.value);
            return;
        }
        // The count fits one byte here and is never 0, which matters because a count byte of 0
        // announces the long form.
        if (count <= 255) {
            out.insert(out.end(), {escape, static_cast<uint8_t>(count), run.value});
            return;
        }
        // A run of 255 plus one literal takes 4 bytes where the long form takes 5. From 257 on
        // this split saves nothing.
        if (literal_ok && count == 256) {
            out.insert(out.end(), {escape, 255, run.value, run.value});
            return;
        }
        // The long form stores its count low byte first: 600 copies become escape, 0, 0x58, 0x02,
        // value. What exceeds 65,535 goes round the loop again, so 65,536 copies of a non-escape
        // value end with one literal.
        const uint32_t take = std::min<uint32_t>(count, 0xFFFF);
        out.insert(out.end(), {escape, 0, static_cast<uint8_t>(take),
                               static_cast<uint8_t>(take >> 8), run.value});
        count -= take;
    }
}

// Measures by really emitting the tokens, so the cost can't drift away from what emit_run writes.
size_t run_cost(uint8_t escape, Run run) {
    std::vector<uint8_t> tokens;
    emit_run(tokens, escape, run);
    return tokens.size();
}

}  // namespace

// The escape byte leads the stream even when the data is empty, so the result has at least one
// byte.
std::vector<uint8_t> pack_stream(std::span<const uint8_t> data, uint8_t escape) {
    std::vector<uint8_t> out{escape};
    for (const Run& run : runs_of(data)) emit_run(out, escape, run);
    return out;
}

std::vector<uint8_t> pack_stream(std::span<const uint8_t> data) {
    // A run costs the same for every escape byte except its own value, so
    // the cost of each escape is a common base plus what its own runs add.
    const std::vector<Run> runs = runs_of(data);
    std::array<size_t, 256> extra{};
    for (const Run& run : runs) {
        // Any value other than the run's own would do as the comparison. The cast wraps 255 to 0,
        // which keeps it a valid byte.
        const uint8_t other = static_cast<uint8_t>(run.value + 1);
        // The difference is never negative: a single byte costs 3 instead of 1, a pair 3 instead
        // of 2, and 3 to 255 copies cost 3 either way. Byte values absent from the data keep an
        // extra cost of 0.
        extra[run.value] += run_cost(run.value, run) - run_cost(other, run);
    }
    std::array<uint8_t, 256> order{};
    for (unsigned e = 0; e < 256; ++e) order[e] = static_cast<uint8_t>(e);
    // The order starts ascending and the sort is stable, so equally cheap escapes stay in byte
    // order and the result is the same on each run.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint8_t a, uint8_t b) { return extra[a] < extra[b]; });
    for (uint8_t escape : order) {
        std::vector<uint8_t> stream = pack_stream(data, escape);
        // No stream longer than the data unpacks in place, and the rest are longer still.
        if (stream.size() > data.size() || unpacks_in_place(stream, data.size())) return stream;
    }
    // Reached when all 256 escapes gave streams no longer than the data but none unpacks in place.
    // The caller has to test for that itself, as make_record does.
    return pack_stream(data, order[0]);
}

namespace {

// Walks the tokens of a stream; visit(read_so_far, written_so_far) after
// each whole token. Returns the bytes a loader writes (capped at size) and
// whether the stream ended on a token boundary.
template <typename Visit>
void walk_tokens(std::span<const uint8_t> stream, Visit visit) {
    if (stream.empty()) return;
    const uint8_t escape = stream[0];
    size_t r = 1;
    size_t written = 0;
    while (r < stream.size()) {
        uint32_t count = 1;
        uint8_t value = stream[r++];
        if (value == escape) {
            // A token cut short returns without a visit. The last position the visitor saw then
            // stays short of the stream's end, which is how unpacks_in_place and unpacked_bytes
            // notice the cut.
            if (r >= stream.size()) return;
            count = stream[r++];
            if (count == 0) {
                if (r + 2 > stream.size()) return;
                count = stream[r] | stream[r + 1] << 8;
                r += 2;
            }
            if (r >= stream.size()) return;
            value = stream[r++];
        }
        written += count;
        if (!visit(r, written, value, count)) return;
    }
}

}  // namespace

bool unpacks_in_place(std::span<const uint8_t> stream, size_t size) {
    // For a size of 0, an empty stream or a lone escape byte passes. Leaving here also keeps the
    // subtraction below from going negative.
    if (stream.empty() || stream.size() > size) return size == 0 && stream.size() <= 1;
    const size_t slack = size - stream.size();
    bool ok = true;
    size_t total = 0;
    size_t read = 1;
    walk_tokens(stream, [&](size_t r, size_t written, uint8_t, uint32_t) {
        read = r;
        total = written;
        // The stream is taken to sit at the end of the block, so its next unread byte is at slack
        // + r, and writing past that would destroy unread tokens. Ten equal bytes followed by one
        // escape byte make 11 bytes and a 7-byte stream, so slack is 4. After the first run 10 > 4
        // + 4, and the stream is refused.
        if (written > r + slack) ok = false;
        return ok;
    });
    // Passing at each token isn't enough: the walk must also have used the whole stream and
    // produced exactly size bytes.
    return ok && read == stream.size() && total == size;
}

uint64_t unpacked_bytes(std::span<const uint8_t> stream, bool* cut) {
    uint64_t total = 0;
    size_t read = 1;
    walk_tokens(stream, [&](size_t r, size_t written, uint8_t, uint32_t) {
        read = r;
        total = written;
        return true;
    });
    // An empty stream is never walked and read stays at 1, so without the length test it would be
    // reported as cut.
    if (cut) *cut = stream.size() > 1 && read != stream.size();
    return total;
}

std::vector<uint8_t> unpack_stream(std::span<const uint8_t> stream, size_t size) {
    std::vector<uint8_t> out(size);
    size_t w = 0;
    walk_tokens(stream, [&](size_t, size_t, uint8_t value, uint32_t count) {
        // Clips a run that would go past the end of the output. Once the output is full the
        // visitor stops the walk, and later tokens are ignored.
        const size_t n = std::min<size_t>(count, size - w);
        std::fill_n(out.begin() + w, n, value);
        w += n;
        return w < size;
    });
    return out;
}

// ---- Records ----

const char* form_name(Form form) {
    switch (form) {
        case Form::stored:
            return "stored";
        case Form::packed:
            return "packed";
        case Form::automatic:
            break;
    }
    return "auto";
}

namespace {

// Both record writers call this first. It guarantees that the fields agree with the data and that
// the stored length fits its 16-bit word.
void check_picture(const PictureData& picture) {
    check_bits_per_pixel(picture.bits_per_pixel);
    if (picture.data.size() != data_bytes(picture.width, picture.height, picture.bits_per_pixel))
        throw FormatError("picture data does not match its width, height and bits per pixel");
    if (picture.data.size() + header_bytes > 0xFFFF) throw FormatError("picture too large");
}

void put_fields(std::vector<uint8_t>& out, const PictureData& picture) {
    put_word(out, picture.width);
    put_word(out, picture.height);
    put_word(out, picture.x_offset);
    put_word(out, picture.y_offset);
}

}  // namespace

std::vector<uint8_t> stored_record(const PictureData& picture) {
    check_picture(picture);
    std::vector<uint8_t> out;
    put_word(out, static_cast<uint32_t>(header_bytes + picture.data.size()));
    put_fields(out, picture);
    out.push_back(picture.bits_per_pixel);
    out.insert(out.end(), picture.data.begin(), picture.data.end());
    return out;
}

std::vector<uint8_t> packed_record(const PictureData& picture, std::span<const uint8_t> stream) {
    check_picture(picture);
    if (stream.size() + packed_header_bytes > 0xFFFF) throw FormatError("packed stream too long");
    std::vector<uint8_t> out;
    put_word(out, static_cast<uint32_t>(packed_header_bytes + stream.size()));
    put_fields(out, picture);
    // A stored record has its bits per pixel at this position, and check_picture allows just 1, 2
    // or 4 there, so 0xFF can't be confused with one. The extra byte is why this header is 12
    // bytes and not 11.
    out.push_back(0xFF);
    out.push_back(picture.bits_per_pixel);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> make_record(const PictureData& picture, Form form) {
    if (form == Form::stored) return stored_record(picture);
    const std::vector<uint8_t> stream = pack_stream(picture.data);
    const bool in_place = unpacks_in_place(stream, picture.data.size());
    if (form == Form::packed) {
        // An explicit request for the packed form fails here and does not quietly become a stored
        // record.
        if (!in_place)
            throw FormatError("the packed stream of this picture cannot be unpacked in place");
        return packed_record(picture, stream);
    }
    // Compares whole records, so the longer packed header counts, and a tie goes to stored. With
    // 100 data bytes the stored record is 111 bytes, so the stream may have at most 98.
    if (in_place && stream.size() + packed_header_bytes < picture.data.size() + header_bytes)
        return packed_record(picture, stream);
    return stored_record(picture);
}

// ---- Colours ----

std::array<Rgb, 16> rgbi_colours() {
    std::array<Rgb, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t rgb = pc::rgbi_colours[i];
        colours[i] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    }
    return colours;
}

std::vector<Rgb> picture_colours(uint8_t bits_per_pixel, const ColourChoice& choice) {
    check_bits_per_pixel(bits_per_pixel);
    // All three choices are checked whatever the depth, so a bad background is refused even for a
    // 1-bit or 4-bit picture that doesn't use it.
    if (choice.palette >= pc::mode4_palettes.size())
        throw FormatError("palette must be 0 to 5, not " + std::to_string(choice.palette));
    if (choice.background > 15 || choice.foreground > 15) throw FormatError("colours are 0 to 15");
    const std::array<Rgb, 16> rgbi = rgbi_colours();
    if (bits_per_pixel == 1) return {rgbi[0], rgbi[choice.foreground]};
    if (bits_per_pixel == 4) return {rgbi.begin(), rgbi.end()};
    const auto& p = pc::mode4_palettes[choice.palette];
    // The palette supplies pixel values 1 to 3 as indexes into the 16 colours; value 0 comes from
    // the background.
    return {rgbi[choice.background], rgbi[p[0]], rgbi[p[1]], rgbi[p[2]]};
}

// ---- Host files ----

std::vector<uint8_t> read_file(const std::string& path, size_t max_bytes) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw FormatError(path + ": is a folder, not a file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FormatError(path + ": cannot open (" + std::strerror(errno) + ")");
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> chunk;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            throw FormatError(path + ": cannot read (" + std::strerror(code) + ")");
        }
        if (got == 0) break;
        // Counts the bytes as they arrive and doesn't ask for a file size, so the limit also holds
        // for a device. Exactly max_bytes is still accepted.
        if (bytes.size() + size_t(got) > max_bytes) {
            ::close(fd);
            throw FormatError(path + ": longer than " + std::to_string(max_bytes >> 20) +
                              " MB; no picture file is that long");
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    ::close(fd);
    return bytes;
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file shares the target's folder because a rename can't cross file systems.
    // mkstemp replaces the X characters inside this string, so temp then holds the real name.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw FormatError(path + ": cannot create a file beside it (" + std::strerror(errno) + ")");
    // Saves errno before close and unlink can change it. It always throws, so the code after a
    // call to it doesn't run.
    auto fail = [&](const char* what) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw FormatError(path + ": " + what + " (" + std::strerror(code) +
                          "); the file is as it was");
    };
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail("cannot write");
        // A write may take fewer bytes than asked, so the loop carries on from where it stopped.
        done += size_t(put);
    }
    // mkstemp makes the file for its owner only; give it the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) fail("cannot set the file's rights");
    // The contents must reach the disk before the rename; otherwise a crash could leave the new
    // name on incomplete data.
    if (::fsync(fd) != 0) fail("cannot flush to the disk");
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw FormatError(path + ": cannot write (" + std::strerror(errno) + ")");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        throw FormatError(path + ": cannot replace (" + std::strerror(code) + ")");
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place by now, so failing to open or flush the folder is not
    // reported as an error.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace formats
