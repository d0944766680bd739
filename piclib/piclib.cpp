// SPDX-License-Identifier: MIT
// The picture library: the open library file, its directory in the
// directory area, and the loader that turns a record into a Picture block.
#include "piclib/piclib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/fatal.h"
#include "graphics/modes.h"
#include "graphics/picture.h"
#include "graphics/text.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"

namespace piclib {

namespace {

constexpr uint16_t entry_bytes = 16;
constexpr uint16_t name_field_bytes = 12;
constexpr uint16_t packed_header_bytes = 12;
constexpr uint16_t header_bytes = graphics::picture_header_bytes;
constexpr uint8_t packed_mark = 0xFF;

uint16_t word_of(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Pixel data bytes of a header, or 0x10000 and more when the 16-bit sizes
// the program works with would wrap.
uint32_t true_data_size(uint16_t width, uint16_t height, uint8_t bits_per_pixel) {
    const uint32_t stride = (uint32_t(width) * bits_per_pixel + 7) >> 3;
    const uint32_t size = stride * height;
    if (size != graphics::picture_data_size(width, height, bits_per_pixel)) return 0x10000;
    return size;
}

// The stream as the unpacker reads it: from the data area, until a write
// would reach bytes not read yet; then from a copy of what is left.
struct StreamReader {
    uint32_t position = 0, end = 0;
    std::vector<uint8_t> rest;
    size_t rest_position = 0;
    bool copied = false;

    uint32_t remaining() const {
        return copied ? uint32_t(rest.size() - rest_position) : end - position;
    }
    uint8_t next() { return copied ? rest[rest_position++] : runtime::data_area[position++]; }
    void before_write(uint32_t at, uint32_t count) {
        if (!copied && at < end && position < at + count) {
            rest.assign(runtime::data_area.begin() + position, runtime::data_area.begin() + end);
            copied = true;
        }
    }
};

// Writes count bytes of value, at least 1: a literal is a store, a short
// run two stores that overlap in the middle, without a call.
void fill_run(uint8_t* to, uint32_t count, uint8_t value) {
    const auto both_ends = [&](auto ones) {  // ones: 0x01 in each byte of a word
        const auto repeated = static_cast<decltype(ones)>(ones * value);
        std::memcpy(to, &repeated, sizeof repeated);
        std::memcpy(to + count - sizeof repeated, &repeated, sizeof repeated);
    };
    if (count == 1) {
        *to = value;  // a literal, most tokens
    } else if (count > 16) {
        std::memset(to, value, count);
    } else if (count >= 8) {
        both_ends(uint64_t{0x0101010101010101});
    } else if (count >= 4) {
        both_ends(uint32_t{0x01010101});
    } else {
        both_ends(uint16_t{0x0101});
    }
}

// Writes the tokens of the stream (its escape byte already taken) from
// destination on; returns the bytes written.
uint32_t unpack_tokens(StreamReader& stream, uint8_t escape, uint32_t destination,
                       uint32_t destination_end) {
    uint32_t at = destination;
    // While the stream lies in the data area with a whole token of up to
    // five bytes before its end, a token is read without a check of its
    // own, its places kept in registers; one whose write would reach bytes
    // not read yet is left to the loop after this, which copies them first.
    if (!stream.copied) {
        uint8_t* const area = runtime::data_area.data();
        const uint32_t end = stream.end;
        uint32_t position = stream.position;
        while (end - position >= 5 && at < destination_end) {
            const uint8_t* const token = area + position;
            uint8_t value = token[0];
            if (value != escape) {
                // A literal reaches bytes not read yet only when the stream
                // has fallen behind the writes.
                if (position < at && at < end) break;
                area[at++] = value;
                ++position;
                continue;
            }
            uint32_t count = token[1], length = 3;
            if (count == 0) {
                count = token[2] | uint32_t(token[3]) << 8;
                length = 5;
            }
            value = token[length - 1];
            count = std::min(count, destination_end - at);
            if (at < end && position + length < at + count) break;
            position += length;
            if (count > 0) fill_run(area + at, count, value);
            at += count;
        }
        stream.position = position;
    }
    while (stream.remaining() > 0 && at < destination_end) {
        uint8_t value = stream.next();
        uint32_t count = 1;
        if (value == escape) {
            // Safe form: a token cut off by the stream's end writes nothing.
            if (stream.remaining() == 0) break;
            count = stream.next();
            if (count == 0) {
                if (stream.remaining() < 2) break;
                count = stream.next();
                count |= uint32_t(stream.next()) << 8;
            }
            if (stream.remaining() == 0) break;
            value = stream.next();
        }
        // Safe form: the run stops at the destination's end.
        count = std::min(count, destination_end - at);
        stream.before_write(at, count);
        if (count > 0) fill_run(&runtime::data_area[at], count, value);
        at += count;
    }
    platform::spend(platform::Work::unpack_byte, at - destination);
    return at - destination;
}

// A packed record whose header the caller has read: the Picture, or 0.
graphics::Picture read_packed(int handle, std::span<const uint8_t> head) {
    const uint16_t record_length = word_of(head, 0);
    // Safe form: a length word shorter than the record's own header loads nothing.
    if (record_length < packed_header_bytes) return {};
    const uint16_t stream_length = static_cast<uint16_t>(record_length - packed_header_bytes);
    const uint8_t bits_per_pixel = head[11];
    const uint32_t data_size = true_data_size(word_of(head, 2), word_of(head, 4), bits_per_pixel);
    const uint32_t total = header_bytes + data_size;
    // Safe form: a picture whose block would pass 64 KB loads nothing.
    if (total + total / 128 > 0xFFFF) return {};
    const uint16_t size = static_cast<uint16_t>(total);
    // Every byte of the block is written below: the header, the pixels
    // (unpacked, or 0 where the stream does not reach), and the tail behind
    // them, which stays 0; so the host does not zero it first. The block
    // and the charge are alloc's.
    const uint16_t block = runtime::alloc_overwritten(static_cast<uint16_t>(size + size / 128));
    std::fill_n(runtime::data_area.begin() + block + size, size / 128, uint8_t{0});

    // The Picture header: its own size, the fields of the file, the bits per pixel.
    runtime::set_word_at(block, size);
    for (uint16_t i = 2; i < 10; ++i) runtime::data_area[uint16_t(block + i)] = head[i];
    runtime::data_area[uint16_t(block + 10)] = bits_per_pixel;
    platform::spend(platform::Work::call);
    platform::spend(platform::Work::copy_byte, header_bytes);

    const uint32_t data = uint32_t(block) + header_bytes;
    const uint32_t data_end = uint32_t(block) + size;
    uint32_t written = 0;
    if (stream_length <= data_size) {
        // The stream goes into the tail of the block and is unpacked forward
        // over itself, so that no second buffer is needed.
        const uint16_t stream = static_cast<uint16_t>(data_end - stream_length);
        const int got = platform::dos_read(handle, runtime::bytes_at(stream, stream_length));
        // What a short read leaves out is unpacked as 0, as from a zeroed block.
        std::fill(runtime::data_area.begin() + stream + std::max(got, 0),
                  runtime::data_area.begin() + data_end, uint8_t{0});
        written = punpack(stream, static_cast<uint16_t>(data_end), static_cast<uint16_t>(data),
                          static_cast<uint16_t>(data_end));
    } else {
        // Safe form: a stream longer than the picture's data does not fit the
        // block's tail; it is unpacked from a buffer of its own.
        StreamReader reader;
        reader.rest.assign(stream_length, 0);
        reader.copied = true;
        platform::dos_read(handle, reader.rest);
        if (stream_length > 0) {
            const uint8_t escape = reader.next();
            written = unpack_tokens(reader, escape, data, data_end);
        }
    }
    // Safe form: pixels that the stream does not reach are 0, not stream bytes.
    std::fill(runtime::data_area.begin() + data + written, runtime::data_area.begin() + data_end,
              uint8_t{0});
    return graphics::Picture{block};
}

}  // namespace

int plopen(std::string_view base) {
    std::string file_name(base);
    file_name += ".pl";
    if (library.handle >= 0) {
        runtime::close_file(library.handle);
        library.handle = -1;
    }
    const int handle = runtime::open_file(file_name, false);
    if (handle < 0) {
        graphics::set_mode(1);
        graphics::print_string(file_name);
        runtime::abort_msg("Pic Library Not Found");
    }
    library.handle = handle;

    std::array<uint8_t, 2> length_bytes{};
    // Safe form: a length word that cannot be read is an empty directory.
    const bool have_length = platform::dos_read(handle, length_bytes) == 2;
    const uint16_t length = have_length ? word_of(length_bytes, 0) : 0;
    const std::span<uint8_t> area =
        runtime::bytes_at(runtime::directory_area, runtime::directory_area_bytes);
    // Safe form: a directory longer than the area is cut to the area's 4,098 bytes.
    const int got = platform::dos_read(handle, area.first(std::min<size_t>(length, area.size())));
    // Safe form: what the directory does not fill reads as its end, not as an
    // entry of the library opened before.
    std::fill(area.begin() + std::max(got, 0), area.end(), uint8_t{0});
    return handle;
}

bool plfind(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    // Equal up to and including the NUL, letter case counting: the name's
    // bytes, then a NUL inside the field. A name without its NUL within the
    // field matches nothing. The name and its NUL are a key over the
    // field's twelve bytes, the bytes after the NUL masked out, so that an
    // entry is one compare of two words.
    if (name.size() >= name_field_bytes) return false;
    std::array<uint8_t, name_field_bytes> key{}, mask{};
    std::transform(name.begin(), name.end(), key.begin(),
                   [](char c) { return static_cast<uint8_t>(c); });
    std::fill_n(mask.begin(), name.size() + 1, uint8_t{0xFF});
    const auto words = [](const uint8_t* bytes) {
        std::pair<uint64_t, uint32_t> both;
        std::memcpy(&both.first, bytes, 8);
        std::memcpy(&both.second, bytes + 8, 4);
        return both;
    };
    const std::pair<uint64_t, uint32_t> wanted = words(key.data()), kept = words(mask.data());
    const auto matches = [&](const uint8_t* field) {
        const auto [low, high] = words(field);
        return (((low ^ wanted.first) & kept.first) | ((high ^ wanted.second) & kept.second)) == 0;
    };
    // Safe form: a directory without its terminating entry ends with the area.
    // The area lies inside the data area, so an entry's offset is read as
    // one little-endian word.
    static_assert(runtime::directory_area + runtime::directory_area_bytes <=
                  runtime::data_area_bytes);
    static_assert(std::endian::native == std::endian::little);
    for (uint32_t at = 0; at + entry_bytes <= runtime::directory_area_bytes; at += entry_bytes) {
        const uint16_t entry = static_cast<uint16_t>(runtime::directory_area + at);
        uint32_t offset = 0;
        std::memcpy(&offset, &runtime::data_area[entry], sizeof offset);
        if (offset == 0) return false;
        if (!matches(&runtime::data_area[entry + 4u])) continue;
        library.found_entry = entry;
        // Safe form: an offset the file position cannot take is not found.
        return offset <= 0x7FFFFFFF &&
               platform::dos_seek(library.handle, static_cast<int32_t>(offset),
                                  platform::SeekFrom::start) == static_cast<int32_t>(offset);
    }
    return false;
}

graphics::Picture plread(int handle) {
    // Safe form: header bytes that a short read leaves out are 0.
    std::array<uint8_t, packed_header_bytes> head{};
    const int got = std::max(platform::dos_read(handle, head), 0);
    const uint8_t mark = head[10];
    if (mark == 0) return {};
    if (mark != packed_mark) {
        // Safe form: back to the record's start by the bytes read, which are 12
        // except at the file's end.
        platform::dos_seek(handle, -got, platform::SeekFrom::current);
        return pread(handle);
    }
    return read_packed(handle, head);
}

graphics::Picture pread(int handle) {
    std::array<uint8_t, 2> size_bytes{};
    platform::dos_read(handle, size_bytes);
    const uint16_t size = word_of(size_bytes, 0);
    // Safe form: a size word below the header's 11 bytes loads nothing.
    if (size < header_bytes) return {};
    const uint16_t block = runtime::alloc(size);
    runtime::set_word_at(block, size);
    platform::dos_read(handle, runtime::bytes_at(static_cast<uint16_t>(block + 2), size - 2u));
    // Read by its size word, whatever its width and height say: the drawing
    // code keeps every read inside the picture's block.
    return graphics::Picture{block};
}

uint16_t punpack(uint16_t stream, uint16_t stream_end, uint16_t destination,
                 uint16_t destination_end) {
    platform::spend(platform::Work::call);
    if (stream >= stream_end) return 0;
    StreamReader reader{uint32_t(stream) + 1, stream_end, {}, 0, false};
    const uint8_t escape = runtime::data_area[stream];
    return static_cast<uint16_t>(
        unpack_tokens(reader, escape, destination, std::max(destination, destination_end)));
}

graphics::Picture pload(std::string_view name) {
    if (plfind(name)) {
        const graphics::Picture picture = plread(library.handle);
        if (picture) return picture;
    }
    graphics::fatal_msgs({"Can't PLOAD ", name});
}

}  // namespace piclib
