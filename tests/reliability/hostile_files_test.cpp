// SPDX-License-Identifier: MIT
// The whole program over bad files in its demo directory: picture libraries
// cut short or with bad directories and records, store-name files of other
// sizes and shapes, path files missing, short or pointing off the screen.
// Each run either ends with the program's own message and status or plays a
// whole pass and is stopped by Ctrl-Break; none may touch the static data or
// the heap's order (a broken block ends the program with "FREE").
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/libfile.h"
#include "tests/reliability/demo_run.h"

namespace {

using reliability::Bytes;
namespace fmt = formats;

// How a run is expected to end. Only plays_on reaches the end of a pass; with the other three the
// program stops itself before that, and run_case tells them apart by status and message.
enum class End { plays_on, cant_pload, no_library, alloc };

// One run of the program with one file changed. The field what only labels failures, while name is
// read for cant_pload and no_library alone, so the other cases leave it out.
struct Case {
    std::string what;
    std::string file;            // the file of the demo directory
    // An empty Bytes is not the same as none: it puts a file of 0 bytes into the directory, while
    // none takes the file out of the default data.
    std::optional<Bytes> bytes;  // none: the file is missing
    End end;
    std::string name = {};  // the picture or library file the message names
};

// Appends by resizing, which GCC 12's bounds warnings at -O3 read right.
void append(Bytes& bytes, const Bytes& more) {
    // The old size is kept before the resize because it is where the new bytes go. The argument
    // more must not be bytes itself, as its range would grow with the resize.
    const size_t at = bytes.size();
    bytes.resize(at + more.size());
    std::copy(more.begin(), more.end(), bytes.begin() + long(at));
}

// Writes the low byte first: 0x1234 becomes 34 12. The caller must see to it that at + 1 lies
// inside bytes.
void put16(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}
// The low word goes first, so the value 1 is written as 01 00 00 00.
void put32(Bytes& bytes, size_t at, uint32_t value) {
    put16(bytes, at, uint16_t(value));
    put16(bytes, at + 2, uint16_t(value >> 16));
}

// ---- The board scene's library ("bpic.pl"), as the default data has it. ----

const Bytes& bpic() {
    // Read once and shared by all the builders below, which copy it before they change anything.
    // Each case thus starts from the unchanged library.
    static const Bytes bytes = reliability::default_file("bpic.pl");
    return bytes;
}

// Where the entry of name lies in the file, and where its record does.
size_t entry_at(const std::string& name) {
    // The directory starts after the 2-byte length word and has 16 bytes an entry, so entry 3 lies
    // at 2 + 48 = 50. This holds as long as read_directory returns the entries in file order and
    // skips none.
    const fmt::Directory dir = fmt::read_directory(bpic());
    for (size_t i = 0; i < dir.entries.size(); ++i)
        if (dir.entries[i].name == name) return 2 + 16 * i;
    // An unknown name must stop here; a made-up position would damage some other part of the file
    // and the case would test something else.
    throw std::runtime_error("no " + name + " in bpic.pl");
}
// An entry begins with its record's offset, four bytes with the lowest first. The top byte is
// widened before its shift because 0x80 or more shifted by 24 would not fit in a signed int.
uint32_t record_at(const std::string& name) {
    const Bytes& b = bpic();
    const size_t at = entry_at(name);
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}
// The length word does not count itself, so the records begin at 2 + this value.
uint16_t directory_length() {
    return uint16_t(bpic()[0] | bpic()[1] << 8);
}

// Keeps the first length bytes; length may be 0 but not more than the library's size.
Bytes cut(size_t length) {
    return Bytes(bpic().begin(), bpic().begin() + long(length));
}

// Only the length word changes. Entries and records stay where they are, so the program meets a
// directory whose stated and real lengths differ.
Bytes with_directory_length(uint16_t length) {
    Bytes bytes = bpic();
    put16(bytes, 0, length);
    return bytes;
}

// The offset fills the first 4 bytes of the entry and the name starts after them, so the picture
// is still found by name and only leads elsewhere.
Bytes with_offset(const std::string& name, uint32_t offset) {
    Bytes bytes = bpic();
    put32(bytes, entry_at(name), offset);
    return bytes;
}

// The library with name's record replaced by record, appended at the end.
Bytes with_record(const std::string& name, const Bytes& record) {
    // The new record starts where the default library ends, so its offset is the old size. The old
    // record stays in place unused, which keeps the offsets of all other pictures right.
    Bytes bytes = with_offset(name, uint32_t(bpic().size()));
    append(bytes, record);
    return bytes;
}

const fmt::PictureData& picture(const std::string& name) {
    // Decoded pictures are kept by name. Handing out references is fine because a std::map does
    // not move its elements when others are added.
    static std::map<std::string, fmt::PictureData> pictures;
    if (!pictures.count(name)) pictures[name] = fmt::read_record(bpic(), record_at(name)).picture;
    return pictures[name];
}

// A stored record: the size word, the header fields, the data as given.
Bytes stored(uint16_t size, uint16_t width, uint16_t height, uint8_t bits, const Bytes& data) {
    // The header has 11 bytes, and bytes 6 to 9, the x and y offsets, stay 0. The size is given
    // apart from the data so that a case can make it wrong; a true one counts the header too, so
    // 20 data bytes give 31.
    Bytes record(11, 0);
    put16(record, 0, size);
    put16(record, 2, width);
    put16(record, 4, height);
    record[10] = bits;
    append(record, data);
    return record;
}

// A packed record: the length word, the header fields, the stream as given.
Bytes packed(uint16_t length, uint16_t width, uint16_t height, uint8_t bits, const Bytes& stream) {
    // 0xFF in byte 10 marks the record as packed and moves the bits per pixel to byte 11, so this
    // header is one byte longer than a stored one. A true length word is 12 plus the stream's
    // size.
    Bytes record(12, 0);
    put16(record, 0, length);
    put16(record, 2, width);
    put16(record, 4, height);
    record[10] = 0xFF;
    record[11] = bits;
    append(record, stream);
    return record;
}

// "midgit" (8 x 10, 2 bits: 20 data bytes) is drawn pixel by pixel; "board" scrolls in.
Bytes midgit_data() {
    return picture("midgit").data;
}
Bytes midgit_stream() {
    // 0xE5 is the escape byte the stream is packed with. The streams written by hand in the cases
    // begin with the same byte.
    return fmt::pack_stream(midgit_data(), 0xE5);
}
Bytes midgit_packed(const Bytes& stream, uint8_t bits = 2, uint16_t width = 8,
                    uint16_t height = 10) {
    // The length word is worked out from the stream, so it is right even when the stream, the bits
    // or the dimensions are not. Cases about a wrong length call packed directly.
    return packed(uint16_t(12 + stream.size()), width, height, bits, stream);
}
Bytes with_midgit(const Bytes& record) {
    return with_record("midgit", record);
}
// The first part is taken by value, so the shared stream in library_cases is not changed by the
// case that lengthens it.
Bytes concat(Bytes a, const Bytes& b) {
    append(a, b);
    return a;
}

// The picture named in a cant_pload case is the first one that fails to load, which need not be
// the one that was damaged. A cut at midgit + 15 leaves midgit's header whole, and the message
// names tramp0. Data missing after a whole header does not stop a load: cut at move2 + 12, the
// program plays on.
std::vector<Case> library_cases() {
    const size_t end = bpic().size();
    // The cut points are looked up in the default library instead of being written as numbers, so
    // they stay on the borders of the records if the data changes.
    const size_t board = record_at("board"), midgit = record_at("midgit"),
                 tramp0 = record_at("tramp0"), move2 = record_at("move2");
    // The first byte after the directory; the terminating entry fills the 16 bytes before it.
    const size_t records = 2 + directory_length();
    const Bytes stream = midgit_stream();
    // Takes everything between board's 12-byte header and midgit's record as the stream. This
    // relies on midgit following board directly in the library.
    const Bytes board_stream(bpic().begin() + long(board) + 12,
                             bpic().begin() + long(record_at("midgit")));
    // Keeps board's real stream and changes only the dimensions, which decide the size of the
    // unpacked picture. At 2 bits a pixel, 640 x 184 needs 160 * 184 = 29,440 bytes and plays on,
    // while 1,000 x 184 needs 250 * 184 = 46,000 and ends with ALLOC.
    const auto board_packed = [&](uint16_t width, uint16_t height) {
        return with_record(
            "board", packed(uint16_t(12 + board_stream.size()), width, height, 2, board_stream));
    };
    // Takes away both ends of the directory at once: the length word promises far more than there
    // is, and no zero offset closes the list.
    Bytes no_end = with_directory_length(0xFFFF);
    put32(no_end, records - 16, 1);  // the terminating entry's offset is not 0

    // The sizes of the well-formed stored records follow from the 8 x 10 pixels: 3 bits make 3
    // bytes a row, so 11 + 30 = 41, and 8 bits make 11 + 80 = 91. A size of 600 runs past the
    // file's end because the replaced record is the last thing in the file. The size 65,535 ends a
    // stored record's run with ALLOC, but the same length word in a packed record plays on.
    return {
        // Cut at every structure of the file
        {"cut to nothing", "bpic.pl", cut(0), End::cant_pload, "board"},
        {"cut inside the length word", "bpic.pl", cut(1), End::cant_pload, "board"},
        {"cut after the length word", "bpic.pl", cut(2), End::cant_pload, "board"},
        {"cut after the first entry", "bpic.pl", cut(18), End::cant_pload, "board"},
        {"cut inside the terminating entry", "bpic.pl", cut(records - 1), End::cant_pload, "board"},
        {"cut after the directory", "bpic.pl", cut(records), End::cant_pload, "board"},
        {"cut inside the first header", "bpic.pl", cut(board + 5), End::cant_pload, "board"},
        {"cut after the first packed header", "bpic.pl", cut(board + 12), End::cant_pload,
         "tramp0"},
        {"cut inside the first stream", "bpic.pl", cut(board + 1000), End::cant_pload, "tramp0"},
        {"cut after a stored record", "bpic.pl", cut(tramp0), End::cant_pload, "tramp0"},
        {"cut inside a stored record", "bpic.pl", cut(midgit + 15), End::cant_pload, "tramp0"},
        {"cut inside the last header", "bpic.pl", cut(move2 + 6), End::cant_pload, "move2"},
        {"cut after the last header", "bpic.pl", cut(move2 + 12), End::plays_on},
        {"cut one byte short", "bpic.pl", cut(end - 1), End::plays_on},
        // The directory
        {"directory length 0", "bpic.pl", with_directory_length(0), End::cant_pload, "board"},
        {"directory length 65,535", "bpic.pl", with_directory_length(0xFFFF), End::plays_on},
        {"directory without its terminating entry", "bpic.pl",
         with_directory_length(uint16_t(directory_length() - 16)), End::plays_on},
        {"terminating entry with an offset, directory 65,535", "bpic.pl", no_end, End::plays_on},
        {"offset at the file's end", "bpic.pl", with_offset("midgit", uint32_t(end)),
         End::cant_pload, "midgit"},
        {"offset inside the last record's tail", "bpic.pl",
         with_offset("midgit", uint32_t(end - 5)), End::cant_pload, "midgit"},
        {"offset 4 GB", "bpic.pl", with_offset("midgit", 0xFFFFFFFF), End::cant_pload, "midgit"},
        {"offset 2 GB", "bpic.pl", with_offset("midgit", 0x80000000), End::cant_pload, "midgit"},
        {"name without its NUL", "bpic.pl",
         [] {
             Bytes bytes = bpic();
             // Twelve letters fill the name field to its last byte, leaving no room for a NUL. The
             // entry then no longer matches "midgit", though it starts with it.
             const std::string full = "midgitmidgit";
             std::copy(full.begin(), full.end(), bytes.begin() + long(entry_at("midgit") + 4));
             return bytes;
         }(),
         End::cant_pload, "midgit"},
        // Stored records: size words
        {"stored, size 0", "bpic.pl", with_midgit(stored(0, 8, 10, 2, midgit_data())),
         End::cant_pload, "midgit"},
        {"stored, size 1", "bpic.pl", with_midgit(stored(1, 8, 10, 2, midgit_data())),
         End::cant_pload, "midgit"},
        {"stored, size 11: the header alone", "bpic.pl",
         with_midgit(stored(11, 8, 10, 2, midgit_data())), End::plays_on},
        {"stored, size 12: one pixel byte", "bpic.pl",
         with_midgit(stored(12, 8, 10, 2, midgit_data())), End::plays_on},
        {"stored, size 65,535", "bpic.pl", with_midgit(stored(0xFFFF, 8, 10, 2, midgit_data())),
         End::alloc},
        {"stored, size past the file's end", "bpic.pl",
         with_midgit(stored(600, 8, 10, 2, midgit_data())), End::plays_on},
        {"stored, no pixels, 0 x 0", "bpic.pl", with_midgit(stored(11, 0, 0, 2, {})),
         End::plays_on},
        // Packed records: length words
        {"packed, length 0", "bpic.pl", with_midgit(packed(0, 8, 10, 2, stream)), End::cant_pload,
         "midgit"},
        {"packed, length 1", "bpic.pl", with_midgit(packed(1, 8, 10, 2, stream)), End::cant_pload,
         "midgit"},
        {"packed, length 11", "bpic.pl", with_midgit(packed(11, 8, 10, 2, stream)), End::cant_pload,
         "midgit"},
        {"packed, length 12: no stream", "bpic.pl", with_midgit(packed(12, 8, 10, 2, stream)),
         End::plays_on},
        {"packed, length 65,535", "bpic.pl", with_midgit(packed(0xFFFF, 8, 10, 2, stream)),
         End::plays_on},
        {"stored, well formed", "bpic.pl", with_midgit(stored(31, 8, 10, 2, midgit_data())),
         End::plays_on},
        {"byte 10 is 0", "bpic.pl", with_midgit(stored(31, 8, 10, 0, midgit_data())),
         End::cant_pload, "midgit"},
        // Widths and heights that promise more than the record holds: a stored
        // record is read by its size word and drawn inside its block
        {"stored, 320 wide", "bpic.pl", with_midgit(stored(31, 320, 10, 2, midgit_data())),
         End::plays_on},
        {"stored, 200 high", "bpic.pl", with_midgit(stored(31, 8, 200, 2, midgit_data())),
         End::plays_on},
        {"packed, 320 x 200 from 20 bytes", "bpic.pl",
         with_midgit(midgit_packed(stream, 2, 320, 200)), End::plays_on},
        {"packed, 65,535 x 65,535", "bpic.pl",
         with_midgit(midgit_packed(stream, 2, 0xFFFF, 0xFFFF)), End::cant_pload, "midgit"},
        {"board packed 640 wide", "bpic.pl", board_packed(640, 184), End::plays_on},
        {"board packed 1,000 wide: too big for the heap", "bpic.pl", board_packed(1000, 184),
         End::alloc},
        {"board without rows", "bpic.pl", board_packed(312, 0), End::plays_on},
        {"board one row high", "bpic.pl", board_packed(312, 1), End::plays_on},
        // Bits per pixel
        {"stored, 3 bits a pixel", "bpic.pl", with_midgit(stored(41, 8, 10, 3, Bytes(30, 0x5A))),
         End::plays_on},
        {"stored, 8 bits a pixel", "bpic.pl", with_midgit(stored(91, 8, 10, 8, Bytes(80, 0x5A))),
         End::plays_on},
        {"packed, 0 bits a pixel", "bpic.pl", with_midgit(midgit_packed(stream, 0)), End::plays_on},
        {"packed, 3 bits a pixel", "bpic.pl", with_midgit(midgit_packed(stream, 3)), End::plays_on},
        {"packed, 8 bits a pixel", "bpic.pl", with_midgit(midgit_packed(stream, 8)), End::plays_on},
        // Packed streams
        {"stream overruns the pixels", "bpic.pl",
         with_midgit(midgit_packed(concat(stream, {0xE5, 0x00, 0xE8, 0x03, 0x77}))), End::plays_on},
        {"stream underruns the pixels", "bpic.pl",
         with_midgit(midgit_packed(Bytes(stream.begin(), stream.begin() + 4))), End::plays_on},
        {"stream ends inside a run", "bpic.pl", with_midgit(midgit_packed({0xE5, 1, 2, 0xE5, 0})),
         End::plays_on},
        {"stream of a long run of 0", "bpic.pl",
         with_midgit(midgit_packed({0xE5, 0xE5, 0, 0, 0, 0x11, 0xE5, 0x13, 0x22})), End::plays_on},
        {"stream of only its escape byte", "bpic.pl", with_midgit(midgit_packed({0xE5})),
         End::plays_on},
    };
}

// ---- The snow picture ("skpic.pl"), which the board scene reveals. ----

// The default library with header fields of name's record set in place:
// {offset in the record, value}; byte 10 or 11 as a byte, the rest as words.
Bytes with_fields(const std::string& library, const std::string& name,
                  std::initializer_list<std::pair<size_t, uint16_t>> fields) {
    // Works on its own copy of the file, and the record keeps its place and its stream. Only the
    // header disagrees with the data behind it.
    Bytes bytes = reliability::default_file(library);
    const fmt::Directory dir = fmt::read_directory(bytes);
    for (const fmt::DirectoryEntry& entry : dir.entries) {
        if (entry.name != name) continue;
        for (const auto& [at, value] : fields) {
            // A word written at 10 would also overwrite the bits in byte 11, and one written at 11
            // would spill into the first byte of the stream.
            if (at >= 10) {
                bytes[entry.offset + at] = uint8_t(value);
            } else {
                put16(bytes, entry.offset + at, value);
            }
        }
        return bytes;
    }
    // Reached only when no entry has the name. Returning the unchanged library would let a case
    // with a misspelt name pass without testing anything.
    throw std::runtime_error("no " + name + " in " + library);
}

// Byte 11 holds snow's bits per pixel because the record is packed. With 8 bits a pixel the data
// bytes equal the pixels: 320 * 103 = 32,960, and as many words take 65,920 bytes, over the limit
// of 65,535. The 160 x 60 case has 9,600, or 19,200 bytes as words, and plays on.
std::vector<Case> reveal_cases() {
    return {
        // The reveal's canvas has the mode's 2 bits a pixel: twice the data bytes do not fit it.
        {"snow at 4 bits a pixel", "skpic.pl", with_fields("skpic.pl", "snow", {{11, 4}}),
         End::plays_on},
        {"snow at 1 bit a pixel", "skpic.pl", with_fields("skpic.pl", "snow", {{11, 1}}),
         End::plays_on},
        // 32,960 data bytes: an order of as many words does not fit in 16 bits.
        {"snow 320 x 103 at 8 bits a pixel", "skpic.pl",
         with_fields("skpic.pl", "snow", {{2, 320}, {4, 103}, {11, 8}}), End::alloc},
        {"snow 160 x 60 at 8 bits a pixel", "skpic.pl",
         with_fields("skpic.pl", "snow", {{2, 160}, {4, 60}, {11, 8}}), End::plays_on},
        {"snow without rows", "skpic.pl", with_fields("skpic.pl", "snow", {{4, 0}}), End::plays_on},
    };
}

std::vector<Case> missing_library_cases() {
    std::vector<Case> cases;
    // The name serves twice: as the file to leave out, and as the text the screen must begin with
    // when the program gives up.
    for (const char* name : {"chappic.pl", "jypic.pl", "dollpic.pl", "bpic.pl", "skpic.pl"})
        cases.push_back(
            {std::string(name) + " missing", name, std::nullopt, End::no_library, name});
    return cases;
}

// ---- "dealer.pic" ----

std::vector<Case> store_name_cases() {
    // Every case here expects plays_on: a bad store name must not stop the cycle. Each one must
    // also give its bytes, since run_case compares the file with them after the run. A missing
    // file has a test of its own below.
    const Bytes good = reliability::store_name_file();
    // Each call starts again from the good file, so a case has just one wrong field. The fields
    // are those of a stored record: size at 0, width at 2, height at 4, offsets at 6 and 8, bits
    // at 10.
    const auto with_word = [&](size_t at, uint16_t value) {
        Bytes bytes = good;
        put16(bytes, at, value);
        return bytes;
    };
    const auto with_byte = [&](size_t at, uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    Bytes longer = good;
    // Only the added bytes are 0xFF. The header still states the true size, so this case tests the
    // file's length alone.
    longer.resize(8000, 0xFF);
    return {
        {"empty", "dealer.pic", Bytes{}, End::plays_on},
        {"10 bytes", "dealer.pic", Bytes(good.begin(), good.begin() + 10), End::plays_on},
        {"1,000 bytes", "dealer.pic", Bytes(good.begin(), good.begin() + 1000), End::plays_on},
        {"8,000 bytes", "dealer.pic", longer, End::plays_on},
        {"size 4,000", "dealer.pic", with_word(0, 4000), End::plays_on},
        {"size 65,535", "dealer.pic", with_word(0, 0xFFFF), End::plays_on},
        {"size 0", "dealer.pic", with_word(0, 0), End::plays_on},
        {"143 wide", "dealer.pic", with_word(2, 143), End::plays_on},
        {"65,535 wide", "dealer.pic", with_word(2, 0xFFFF), End::plays_on},
        {"85 high", "dealer.pic", with_word(4, 85), End::plays_on},
        {"1 bit a pixel", "dealer.pic", with_byte(10, 1), End::plays_on},
        {"0 bits a pixel", "dealer.pic", with_byte(10, 0), End::plays_on},
        {"x offset 300", "dealer.pic", with_word(6, 300), End::plays_on},
        {"x offset 65,535", "dealer.pic", with_word(6, 0xFFFF), End::plays_on},
        {"y offset 150", "dealer.pic", with_word(8, 150), End::plays_on},
        {"y offset 65,535", "dealer.pic", with_word(8, 0xFFFF), End::plays_on},
    };
}

// ---- "xccc.dat" and "yccc.dat" ----

Bytes path_file(uint16_t value, size_t bytes = 393) {
    // The default of 393 bytes is 196 words and one odd byte, which stays 0. Testing i + 1 keeps
    // put16 from writing past the end: with 101 bytes the last word goes to 98 and 99.
    Bytes file(bytes, 0);
    for (size_t i = 0; i + 1 < bytes; i += 2) put16(file, i, value);
    return file;
}

std::vector<Case> path_cases() {
    Bytes mixed = path_file(0);
    // Steps of 337 spread the points over the whole 16-bit range, on and off the screen. The last
    // one, 195 * 337 = 65,715, wraps to 179.
    for (size_t n = 0; n < 196; ++n) put16(mixed, 2 * n, uint16_t(n * 337));
    // The values come in pairs on either side of the 320 x 200 screen's edge: 319 and 320 for x,
    // 199 and 200 for y. 32,768 and 65,535 are the ones that turn negative when read as signed
    // words.
    return {
        {"xccc.dat missing", "xccc.dat", std::nullopt, End::plays_on},
        {"yccc.dat missing", "yccc.dat", std::nullopt, End::plays_on},
        {"xccc.dat empty", "xccc.dat", Bytes{}, End::plays_on},
        {"yccc.dat 101 bytes", "yccc.dat", path_file(150, 101), End::plays_on},
        {"xccc.dat 4,000 bytes", "xccc.dat", path_file(100, 4000), End::plays_on},
        {"x at the right edge", "xccc.dat", path_file(319), End::plays_on},
        {"x past the right edge", "xccc.dat", path_file(320), End::plays_on},
        {"x 65,535", "xccc.dat", path_file(0xFFFF), End::plays_on},
        {"x 32,768", "xccc.dat", path_file(0x8000), End::plays_on},
        {"x scattered", "xccc.dat", mixed, End::plays_on},
        {"y at the top line", "yccc.dat", path_file(199), End::plays_on},
        {"y past the top", "yccc.dat", path_file(200), End::plays_on},
        {"y 65,535", "yccc.dat", path_file(0xFFFF), End::plays_on},
        {"y scattered", "yccc.dat", mixed, End::plays_on},
    };
}

// Plays one case from start to end in a directory of its own, so nothing is carried over from the
// case before. DemoRun's defaults apply: the key "y", and Ctrl-Break after the first pass.
void run_case(const Case& c) {
    // All cases share the checks below, so without this a failure would not tell which case it
    // belongs to.
    SCOPED_TRACE(c.file + ": " + c.what);
    reliability::DemoRun run;
    const Bytes store_name = reliability::store_name_file();
    // The other cases get a good store name, so that the file under test is the only thing wrong
    // in the run.
    if (c.file != "dealer.pic") run.put("dealer.pic", store_name);
    if (c.bytes) {
        run.put(c.file, *c.bytes);
    } else {
        // The new directory has no copy of the file either, so taking it from the default data
        // makes it missing altogether.
        run.leave_out(c.file);
    }
    const reliability::RunResult result = run.run();

    // Checked whatever the ending, since a run that stops with the right message may still have
    // written over static data on its way there.
    EXPECT_FALSE(result.static_data_changed);
    switch (c.end) {
        case End::plays_on:
            EXPECT_EQ(result.passes, 1);
            // Shows that the run ended by the Ctrl-Break after its pass and not by itself. The
            // status alone could not, as cant_pload gives 0 as well.
            EXPECT_TRUE(result.broken);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.reports, "");
            break;
        case End::cant_pload:
            EXPECT_EQ(result.passes, 0);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.reports, "Can't PLOAD " + c.name + "\n");
            // The rows of text_screen have their trailing blanks removed, so the "\n" in the
            // expected text means that the first row holds the message and nothing more. The rows
            // below are not looked at.
            EXPECT_TRUE(result.text_screen.starts_with("Can't PLOAD " + c.name + "\n"))
                << result.text_screen;
            break;
        case End::no_library:
            EXPECT_EQ(result.passes, 0);
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(result.reports, "ABORT:- Pic Library Not Found\n");
            // The report does not say which library is missing; the file's name is found only at
            // the top of the screen.
            EXPECT_TRUE(result.text_screen.starts_with(c.name)) << result.text_screen;
            // The console text keeps the program's own CR and LF, while the report above has the
            // single "\n" that DemoRun adds to each line.
            EXPECT_EQ(result.console, "\r\nABORT:- Pic Library Not Found\r\n");
            break;
        case End::alloc:
            EXPECT_EQ(result.passes, 0);
            // The message names no picture, so the status and the text are all there is to check.
            EXPECT_EQ(result.status, 7);
            EXPECT_EQ(result.reports, "ALLOC\n");
            break;
    }
    // The program never writes the store name's file after the setup.
    const Bytes expected_name = c.file == "dealer.pic" ? *c.bytes : store_name;
    // This also holds for runs that ended with a message: a bad store name must be left as it was
    // put there, not repaired or replaced.
    EXPECT_EQ(reliability::maybe_read_bytes(run.dir() / "dealer.pic"), expected_name);
}

TEST(HostileFiles, PictureLibraries) {
    // run_case uses only EXPECT checks, so a failing case does not keep the later ones from
    // running.
    for (const Case& c : library_cases()) run_case(c);
}

TEST(HostileFiles, RevealedPictures) {
    for (const Case& c : reveal_cases()) run_case(c);
}

TEST(HostileFiles, MissingLibraries) {
    for (const Case& c : missing_library_cases()) run_case(c);
}

TEST(HostileFiles, StoreNameFiles) {
    for (const Case& c : store_name_cases()) run_case(c);
}

TEST(HostileFiles, PathFiles) {
    for (const Case& c : path_cases()) run_case(c);
    // A Case can change only one file, so the run without both path files is set up by hand.
    reliability::DemoRun run;
    run.put("dealer.pic", reliability::store_name_file());
    run.leave_out("xccc.dat");
    run.leave_out("yccc.dat");
    const reliability::RunResult result = run.run();
    EXPECT_EQ(result.passes, 1) << "without either path file";
    EXPECT_EQ(result.status, 0);
}

// The store name's file taken away while the cycle plays: the scene leaves
// the name out and the cycle goes on; the setup is not asked for again.
TEST(HostileFiles, StoreNameRemovedWhilePlaying) {
    reliability::DemoRun run;
    run.put("dealer.pic", reliability::store_name_file());
    // One pass more than usual, so the cycle has to start again and go on after the file has gone.
    run.break_after_passes = 2;
    run.before_start = [&](pc::Machine& machine) {
        // The time is the emulated machine's, 5 seconds after its start, so the moment does not
        // depend on the host's speed. The event has to be set before the program starts, and it
        // may refer to run because run outlives the machine.
        machine.at(pc::master_ticks(5.0),
                   [&] { std::filesystem::remove(run.dir() / "dealer.pic"); });
    };
    const reliability::RunResult result = run.run();
    EXPECT_EQ(result.passes, 2);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.reports, "");
    // Shows both that the removal took place and that the program did not write the file again.
    EXPECT_FALSE(std::filesystem::exists(run.dir() / "dealer.pic"));
}

}  // namespace
