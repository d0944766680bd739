// SPDX-License-Identifier: MIT
// Library files and picture files as bytes on the host.
#include "formats/libfile.h"

#include <algorithm>
#include <set>

namespace formats {

namespace {

// Appends the low byte first and drops whatever is above bit 15, so the value must fit 16 bits.
void put_word(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Bytes [offset, offset + count) of the file; what lies past its end reads 0,
// as the program's block keeps the zeros of alloc where a read comes up short.
std::vector<uint8_t> bytes_from(std::span<const uint8_t> file, size_t offset, size_t count,
                                size_t* available = nullptr) {
    std::vector<uint8_t> out(count);
    // Subtracting only after the offset check keeps an offset past the end from wrapping. For a
    // 10-byte file, offset 8 and count 4 give have = 2, and the result is two file bytes and two
    // zeros.
    const size_t have = offset < file.size() ? std::min(count, file.size() - offset) : 0;
    // The start is clamped as well, so that the iterator stays within the file even when nothing
    // is copied.
    std::copy_n(file.begin() + std::ptrdiff_t(std::min(offset, file.size())), have, out.begin());
    if (available) *available = have;
    return out;
}

// Low byte first. There is no bounds check: the caller must make sure that bytes[at + 1] exists.
uint32_t word(std::span<const uint8_t> bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

std::string printable(const std::string& name) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, so they can be shifted and used as an
    // index into the hex digits. Byte 7 comes out as \x07.
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The pixel bytes a header asks for, or 0x10000 when the program's 16-bit
// size arithmetic would wrap (it refuses such a header).
uint32_t loadable_data_bytes(uint32_t width, uint32_t height, uint32_t bits_per_pixel) {
    const uint32_t size = data_bytes(width, height, bits_per_pixel);
    // Each step is cut to 16 bits. Width 320 at 8 bits per pixel gives a stride of 320; times a
    // height of 205 that is 65,600, which wraps to 64 and so no longer matches the full size. The
    // result 0x10000 is more than a 16-bit size word can hold, so both forms in read_record report
    // it.
    const uint16_t stride16 = static_cast<uint16_t>(uint16_t(width * bits_per_pixel + 7) >> 3);
    return size == uint16_t(stride16 * height) ? size : 0x10000;
}

}  // namespace

// Checks all names first, then builds all records, and only then writes the directory, because
// each offset depends on the sizes of the records before it. Errors leave as FormatError before
// any bytes are returned.
std::vector<uint8_t> build_library(std::span<const LibraryItem> items) {
    if (items.size() > max_entries)
        throw FormatError("a library holds at most 255 pictures, not " +
                          std::to_string(items.size()));
    std::set<std::string> names;
    for (const LibraryItem& item : items) {
        if (item.name.empty()) throw FormatError("a picture name is empty");
        if (item.name.size() > max_name_chars)
            throw FormatError("picture name \"" + printable(item.name) +
                              "\" is longer than 11 characters");
        // A name is shown on terminals: printable ASCII only (no NUL either).
        for (const unsigned char c : item.name)
            if (c < 0x20 || c >= 0x7F)
                throw FormatError("picture name \"" + printable(item.name) +
                                  "\" holds a byte that is not printable ASCII");
        // insert reports false when the name is already in the set, so one call both checks and
        // remembers it.
        if (!names.insert(item.name).second)
            throw FormatError("picture name \"" + printable(item.name) + "\" is given twice");
    }
    std::vector<std::vector<uint8_t>> records;
    for (const LibraryItem& item : items) {
        try {
            records.push_back(make_record(item.picture, item.form));
        } catch (const FormatError& error) {
            // Thrown again with the picture's name in front, since make_record is not given the
            // name.
            throw FormatError("picture \"" + printable(item.name) + "\": " + error.what());
        }
    }

    // The directory: one entry per picture and a whole terminating entry.
    const size_t directory = entry_bytes * (items.size() + 1);
    std::vector<uint8_t> out;
    put_word(out, static_cast<uint32_t>(directory));
    // Offsets count from the start of the file, so the length word's 2 bytes are included. Three
    // pictures make four entries of 16 bytes, and the first record starts at 66.
    size_t offset = 2 + directory;
    for (size_t i = 0; i < items.size(); ++i) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(offset >> (8 * k)));
        std::string field = items[i].name;
        // Pads with zeros. The 11-character limit leaves at least one NUL in the 12-byte field,
        // which read_directory needs to find the end of the name.
        field.resize(name_field_bytes, '\0');
        out.insert(out.end(), field.begin(), field.end());
        offset += records[i].size();
    }
    // The terminating entry is all zeros. A real entry can't be mistaken for it, as its offset is
    // never 0.
    out.resize(out.size() + entry_bytes, 0);
    for (const auto& record : records) out.insert(out.end(), record.begin(), record.end());
    return out;
}

// Never rejects a file: it notes each problem and goes on with what can still be read, so a caller
// must look at problems and not just at entries.
Directory read_directory(std::span<const uint8_t> file) {
    Directory dir;
    if (file.size() < 2) {
        dir.problems.push_back("the file is too short for the directory length");
    } else {
        dir.length = word(file, 0);
    }
    if (dir.length > directory_area_bytes)
        dir.problems.push_back("directory length " + std::to_string(dir.length) +
                               " is more than 4,098 bytes; only 4,098 are kept");
    size_t available = 0;
    const size_t kept = std::min<size_t>(dir.length, directory_area_bytes);
    std::vector<uint8_t> area = bytes_from(file, 2, kept, &available);
    // The area is filled up with zeros, so a directory that is cut short usually still ends at a
    // zero offset.
    area.resize(directory_area_bytes, 0);
    if (available < kept) dir.problems.push_back("the directory runs past the end of the file");

    // The area has room for 256 whole entries of 16 bytes; its last 2 bytes are not looked at.
    for (size_t at = 0; at + entry_bytes <= directory_area_bytes; at += entry_bytes) {
        const uint32_t offset = word(area, at) | word(area, at + 2) << 16;
        if (offset == 0) {
            dir.terminated = true;
            // The zero offset came from the padding and not from the directory itself. With a
            // length word of 32 and two real entries, the loop stops at 32, and 36 is more than
            // 32.
            if (at + 4 > kept)
                dir.problems.push_back("the directory's own bytes hold no terminating entry");
            break;
        }
        DirectoryEntry entry{offset, {}, false};
        for (size_t k = 0; k < name_field_bytes; ++k) {
            const uint8_t c = area[at + 4 + k];
            if (c == 0) {
                entry.name_terminated = true;
                break;
            }
            entry.name += static_cast<char>(c);
        }
        if (!entry.name_terminated)
            dir.problems.push_back("entry " + std::to_string(dir.entries.size()) +
                                   ": name without a NUL in its field");
        dir.entries.push_back(entry);
    }
    if (!dir.terminated) dir.problems.push_back("the directory has no terminating entry");
    return dir;
}

// Returns early with loads false when the record can't be loaded, and each such return adds a
// problem first. The header fields read so far stay in the picture.
Record read_record(std::span<const uint8_t> file, uint32_t offset) {
    Record record;
    size_t got = 0;
    // Asks for 12 bytes, as a packed header needs, though a stored one has 11. If only 11 are
    // left, the last reads 0 and the record is still accepted as stored.
    const std::vector<uint8_t> head = bytes_from(file, offset, packed_header_bytes, &got);
    record.file_bytes = word(head, 0);
    PictureData& picture = record.picture;
    picture.width = static_cast<uint16_t>(word(head, 2));
    picture.height = static_cast<uint16_t>(word(head, 4));
    picture.x_offset = static_cast<uint16_t>(word(head, 6));
    picture.y_offset = static_cast<uint16_t>(word(head, 8));
    if (got < header_bytes) {
        record.problems.push_back(offset >= file.size()
                                      ? "offset past the end of the file"
                                      : "record header cut off by the file's end");
        return record;
    }
    // This byte selects the form: 0xFF means packed, 0 is refused, and any other value is the bits
    // per pixel of a stored picture.
    const uint8_t mark = head[10];
    if (mark == 0) {
        record.problems.push_back("byte 10 of the record is 0");
        return record;
    }
    if (mark != 0xFF) {
        record.form = Form::stored;
        picture.bits_per_pixel = mark;
        const uint32_t size = record.file_bytes;
        if (size < header_bytes) {
            record.problems.push_back("size word " + std::to_string(size) + " is below 11");
            return record;
        }
        // The program reads a stored record by its size word, whatever its
        // width and height say; pixels the size word does not hold are 0 here.
        const uint32_t need = loadable_data_bytes(picture.width, picture.height, mark);
        // Can't wrap, because sizes below 11 have already returned.
        const uint32_t held = size - header_bytes;
        if (need > held)
            record.problems.push_back("width, height and bits per pixel need " +
                                      std::to_string(need) + " pixel bytes; the size word holds " +
                                      std::to_string(held));
        size_t have = 0;
        const std::vector<uint8_t> body = bytes_from(file, offset, size, &have);
        if (have < size)
            record.problems.push_back(std::to_string(size - have) +
                                      " bytes of the record lie past the end of the file");
        picture.data.assign(need, 0);
        // Copies the smaller of the two counts. With a size word of 20, held is 9: if 16 bytes are
        // needed, 9 are copied and 7 stay 0; if 4 are needed, the other 5 are ignored.
        std::copy_n(body.begin() + header_bytes, std::min(need, held), picture.data.begin());
        record.loads = true;
        return record;
    }
    record.form = Form::packed;
    // Byte 10 is taken by the mark here, so the bits per pixel come from the byte after it.
    picture.bits_per_pixel = head[11];
    if (record.file_bytes < packed_header_bytes) {
        record.problems.push_back("length word " + std::to_string(record.file_bytes) +
                                  " is below 12");
        return record;
    }
    const uint32_t need =
        loadable_data_bytes(picture.width, picture.height, picture.bits_per_pixel);
    const uint32_t total = header_bytes + need;
    // The block needs 1/128 of extra room on top of header and pixels, and all of it must fit 16
    // bits. 65,016 pixel bytes give 65,027 + 508 = 65,535 and pass; one more is refused, and so is
    // 0x10000.
    if (total + total / 128 > 0xFFFF) {
        record.problems.push_back("the picture needs " + std::to_string(need) +
                                  " pixel bytes, more than the data area holds");
        return record;
    }
    const size_t length = record.file_bytes - packed_header_bytes;
    size_t have = 0;
    // The vector has the full length even when the file ends early, so the missing part of the
    // stream is unpacked as zeros.
    const std::vector<uint8_t> stream =
        bytes_from(file, size_t(offset) + packed_header_bytes, length, &have);
    if (have < length)
        record.problems.push_back(std::to_string(length - have) +
                                  " bytes of the stream lie past the end of the file");
    bool cut = false;
    const uint64_t writes = unpacked_bytes(stream, &cut);
    if (cut) record.problems.push_back("the stream's last token is cut off by its end");
    // The count is compared before anything is unpacked. Whether the stream fits in place is only
    // asked when the count is exact.
    if (writes > need) {
        record.problems.push_back("the stream unpacks to " + std::to_string(writes) +
                                  " bytes, more than the picture's " + std::to_string(need));
    } else if (writes < need) {
        record.problems.push_back("the stream unpacks to " + std::to_string(writes) +
                                  " bytes, fewer than the picture's " + std::to_string(need));
    } else if (!unpacks_in_place(stream, need)) {
        record.problems.push_back("the stream cannot be unpacked inside the picture's block");
    }
    picture.data = unpack_stream(stream, need);
    // Problems found in the stream don't stop the load, so loads can be true while problems is not
    // empty.
    record.loads = true;
    return record;
}

std::vector<uint8_t> picture_file(const PictureData& picture) {
    return stored_record(picture);
}

// Stricter than read_record, which it uses at offset 0: a packed record, or a size word that
// differs from the file's length, is an error here.
PictureData read_picture_file(std::span<const uint8_t> file) {
    if (file.size() < header_bytes)
        throw FormatError("too short for a picture: " + std::to_string(file.size()) + " bytes");
    const Record record = read_record(file, 0);
    if (record.form != Form::stored) throw FormatError("not a stored picture record");
    // front() is valid because read_record never leaves loads false without adding a problem.
    if (!record.loads) throw FormatError(record.problems.front());
    if (record.file_bytes != file.size())
        throw FormatError("the size word says " + std::to_string(record.file_bytes) +
                          " bytes, the file has " + std::to_string(file.size()));
    return record.picture;
}

}  // namespace formats
