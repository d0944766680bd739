// SPDX-License-Identifier: MIT
// The program's picture library: opening, finding, reading both record
// forms and unpacking, on the emulated PC.
#include "piclib/piclib.h"

#include <gtest/gtest.h>

#include "formats/libfile.h"
#include "runtime/runtime.h"
#include "tests/piclib/piclib_fixture.h"
#include "tests/support/test_machine.h"

namespace fmt = formats;
using namespace piclib_test;

namespace {

// Tests the picture loader from library file to memory block on an emulated PC. Helpers build
// library files in the machine's directory, either through the formats code or byte by byte where
// a test needs odd names or records. A test then opens the library with plopen, loads entries with
// pload and compares the block, the screen text or the exit code. The unpacking tests also call
// punpack directly on bytes placed in the data area and compare it with the unpacker of the
// formats code.
fmt::PictureData sample(uint16_t width, uint16_t height, uint8_t bpp, uint16_t x = 0,
                        uint16_t y = 0) {
    fmt::Image image{width, height, {}};
    // Draws bands four rows high, split into a left and a right half, which gives a packer runs to
    // work on. At 2 bits, rows 0 to 3 hold 0 and 5 & 3 = 1, and rows 4 to 7 hold 1 and 10 & 3 = 2.
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t col = 0; col < width; ++col)
            image.values.push_back(
                static_cast<uint8_t>(((row / 4 + (2 * col >= width)) * 5) & ((1 << bpp) - 1)));
    return fmt::picture_from_image(image, bpp, x, y);
}

void add_library(tinsel_test::TestMachine& m, const std::string& base,
                 const std::vector<fmt::LibraryItem>& items) {
    write_bytes(m.dir() / (base + ".pl"), fmt::build_library(items));
}

// A library of records given as bytes, under the names given.
Bytes raw_library(const std::vector<std::pair<std::string, Bytes>>& records) {
    // The directory's length is written into one byte with a high byte of 0, so this works for up
    // to 14 records: 16 * 15 = 240.
    Bytes file{static_cast<uint8_t>(16 * (records.size() + 1)), 0};
    // Records follow the length word, the entries and a closing entry. With two records the first
    // lies at 2 + 48 = 50.
    uint32_t offset = 2 + 16 * uint32_t(records.size() + 1);
    for (const auto& [name, record] : records) {
        // Offsets are stored with the lowest byte first.
        for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(offset >> (8 * k)));
        std::string field = name;
        // Shorter names are filled up with NULs. A name of twelve letters takes the whole field
        // and leaves no NUL, which one of the tests needs.
        field.resize(12, '\0');
        file.insert(file.end(), field.begin(), field.end());
        offset += uint32_t(record.size());
    }
    // An entry of zeros closes the directory.
    file.resize(file.size() + 16, 0);
    for (const auto& [name, record] : records)
        file.insert(file.end(), record.begin(), record.end());
    return file;
}

// The stream is taken as given and need not unpack to the size that width, height and depth call
// for, so tests can pass streams that are too long.
Bytes packed_record(uint16_t width, uint16_t height, uint8_t bpp, const Bytes& stream) {
    fmt::PictureData header{width, height, 0, 0, bpp, Bytes(fmt::data_bytes(width, height, bpp))};
    return fmt::packed_record(header, stream);
}

TEST(Loading, StoredAndPackedRecordsGiveTheSameBlock) {
    const fmt::PictureData pictures[] = {sample(37, 9, 1), sample(120, 40, 2, 4, 8),
                                         sample(33, 17, 4, 0, 3), sample(320, 200, 2)};
    for (const fmt::PictureData& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
        tinsel_test::TestMachine m;
        add_library(
            m, "forms",
            {{"stored", picture, fmt::Form::stored}, {"packed", picture, fmt::Form::packed}});
        piclib::plopen("forms");
        // Taken after plopen, whose changes to the directory area are not the loader's writes.
        const auto before = runtime::data_area;
        const graphics::Picture packed = piclib::pload("packed");
        EXPECT_TRUE(only_block_changed(before, packed));
        const graphics::Picture stored = piclib::pload("stored");

        // The header is 11 bytes: five words for size, width, height and the two offsets, and one
        // byte for the bits per pixel.
        const size_t size = 11 + picture.data.size();
        EXPECT_EQ(packed.size(), size);
        EXPECT_EQ(block_bytes(packed, size), block_bytes(stored, size));
        // A loaded block has the same bytes as a stored record, so the file form and the memory
        // form must change together.
        EXPECT_EQ(block_bytes(stored, size), fmt::stored_record(picture));
        // A block has spare room of 1/128 of its size. For 320 x 200 at 2 bits that is 16,011 +
        // 125 = 16,136 bytes at least.
        EXPECT_GE(runtime::block_capacity(packed.addr), size + size / 128);
        EXPECT_EQ(packed.x_offset(), picture.x_offset);
        EXPECT_EQ(packed.y_offset(), picture.y_offset);
    }
}

TEST(Loading, NamesAreFoundExactlyAndTheFirstOfEqualNamesWins) {
    const fmt::PictureData first = sample(8, 2, 2), second = sample(16, 3, 2);
    struct Case {
        std::string asked;
        const fmt::PictureData* picture;  // nullptr: not found
    } cases[] = {
        {"chap0", &first},
        {"Chap0", nullptr},
        {"CHAP0", nullptr},
        {"chap", nullptr},
        {"chap00", nullptr},
        {"", nullptr},
        {"twin", &first},
        {"elevenchars", &second},
        {"twelvechars!", nullptr},              // a field without its NUL holds no name
        {"twelvechars", nullptr},               // not even its first eleven letters
        {std::string("chap0\0xy", 8), &first},  // the name ends at its NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.asked + "\"");
        // Each name gets its own machine, because a failed load ends the program and leaves text
        // on the screen.
        tinsel_test::TestMachine m;
        write_bytes(m.dir() / "names.pl",
                    raw_library({{"chap0", fmt::stored_record(first)},
                                 {"twin", fmt::stored_record(first)},
                                 {"twin", fmt::stored_record(second)},
                                 {"elevenchars", fmt::stored_record(second)},
                                 {"twelvechars!", fmt::stored_record(second)}}));
        piclib::plopen("names");
        graphics::Picture loaded;
        const int code = exit_code_of([&] { loaded = piclib::pload(c.asked); });
        if (c.picture) {
            ASSERT_EQ(code, -1);
            EXPECT_EQ(block_bytes(loaded, loaded.size()), fmt::stored_record(*c.picture));
        } else {
            EXPECT_EQ(code, 0);
            // text_row drops trailing blanks, so the message for an empty name loses its last
            // space.
            EXPECT_EQ(text_row(0), c.asked.empty() ? "Can't PLOAD" : "Can't PLOAD " + c.asked);
        }
    }
}

TEST(Loading, ADirectoryWhoseFirstOffsetIsZeroHoldsNothing) {
    tinsel_test::TestMachine m;
    Bytes file = raw_library(
        {{"a", fmt::stored_record(sample(8, 2, 2))}, {"b", fmt::stored_record(sample(8, 2, 2))}});
    // Clears the first entry's offset, in bytes 2 to 5 after the length word. A zero offset ends
    // the search, so "b" in the second entry must stay hidden.
    std::fill_n(file.begin() + 2, 4, 0);
    write_bytes(m.dir() / "none.pl", file);
    piclib::plopen("none");
    EXPECT_EQ(exit_code_of([] { piclib::pload("b"); }), 0);
    EXPECT_EQ(text_row(0), "Can't PLOAD b");
}

TEST(Loading, AnotherLibraryHidesTheNamesOfTheOneBefore) {
    tinsel_test::TestMachine m;
    add_library(m, "first", {{"alpha", sample(8, 2, 2)}, {"shared", sample(8, 2, 2)}});
    add_library(m, "second", {{"shared", sample(12, 2, 2)}});
    piclib::plopen("first");
    EXPECT_EQ(piclib::pload("alpha").width(), 8);
    piclib::plopen("second");
    EXPECT_EQ(runtime::open_file_count(), 1);  // the first library was closed
    // Both libraries have a "shared". The width of 12 shows that it came from the second one, as
    // the first has 8.
    EXPECT_EQ(piclib::pload("shared").width(), 12);
    EXPECT_EQ(exit_code_of([] { piclib::pload("alpha"); }), 0);
    EXPECT_EQ(text_row(0), "Can't PLOAD alpha");
}

TEST(Loading, ReopeningALibraryReadsItsDirectoryAgain) {
    tinsel_test::TestMachine m;
    add_library(m, "again", {{"one", sample(8, 2, 2)}});
    piclib::plopen("again");
    // Replaces the file on disk while it is open. Opening the same name again must not rely on the
    // directory already in memory.
    add_library(m, "again", {{"two", sample(8, 2, 2)}});
    piclib::plopen("again");
    EXPECT_EQ(piclib::pload("two").width(), 8);
    EXPECT_EQ(exit_code_of([] { piclib::pload("one"); }), 0);
}

TEST(Loading, PicturesOutliveTheirLibrary) {
    tinsel_test::TestMachine m;
    add_library(m, "first", {{"keep", sample(40, 10, 2)}});
    add_library(m, "second", {{"other", sample(8, 2, 2)}});
    piclib::plopen("first");
    const graphics::Picture kept = piclib::pload("keep");
    // A copy made while the first library is open, to compare with after the second one has taken
    // its place and loaded a picture.
    const Bytes bytes = block_bytes(kept, kept.size());
    piclib::plopen("second");
    piclib::pload("other");
    EXPECT_EQ(block_bytes(kept, kept.size()), bytes);
}

TEST(Opening, AMissingLibraryAbortsWithItsFileName) {
    tinsel_test::TestMachine m;
    EXPECT_EQ(exit_code_of([] { piclib::plopen("nothere"); }), 255);
    // The file name, with the extension that plopen adds, stands above the message. The message
    // must also reach the console and the reports.
    EXPECT_EQ(text_row(0), "nothere.pl");
    EXPECT_EQ(text_row(1), "ABORT:- Pic Library Not Found");
    EXPECT_EQ(m.console(), "\r\nABORT:- Pic Library Not Found\r\n");
    EXPECT_EQ(m.reports(), "ABORT:- Pic Library Not Found\n");
}

TEST(Opening, TheDirectoryGoesToTheDirectoryArea) {
    tinsel_test::TestMachine m;
    const Bytes file = fmt::build_library(std::vector<fmt::LibraryItem>{{"pic", sample(8, 2, 2)}});
    write_bytes(m.dir() / "dir.pl", file);
    const int handle = piclib::plopen("dir");
    EXPECT_EQ(handle, piclib::library.handle);
    // DOS keeps handles 0 to 4 for its standard devices, so the first file a program opens gets 5
    // or more.
    EXPECT_GE(handle, 5);
    const auto area = runtime::bytes_at(runtime::directory_area, 32);
    // The area holds the entries without the length word, so the file is compared from byte 2. The
    // 32 bytes are the one entry and the closing entry.
    EXPECT_TRUE(std::equal(area.begin(), area.end(), file.begin() + 2));
    piclib::pload("pic");
    // The entry found is kept as an address in the data area. For the first entry that is the
    // start of the directory area.
    EXPECT_EQ(piclib::library.found_entry, runtime::directory_area);
}

TEST(Unpacking, TheStreamExamplesLoadAsCoded) {
    // A stream's first byte names its escape byte. After that, escape, count, value is a run, and
    // a count of 0 means that a 16-bit count follows, lowest byte first: 0x2C, 0x01 is 300. An
    // escape byte meant as data is written as a run of one, as in 0x41, 0x01, 0x41.
    struct Case {
        const char* what;
        uint16_t width;
        Bytes stream;
        Bytes data;
    } cases[] = {
        {"the escape byte as data, then a run",
         16,
         {0x41, 0x41, 0x01, 0x41, 0x41, 0x03, 0x07},
         {0x41, 0x07, 0x07, 0x07}},
        {"a 300-byte run", 1200, {0x00, 0x00, 0x00, 0x2C, 0x01, 0x55}, Bytes(300, 0x55)},
        {"a long run of count 0 writes nothing",
         16,
         {0xE0, 0xE0, 0x00, 0x00, 0x00, 0x99, 1, 2, 3, 4},
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tinsel_test::TestMachine m;
        // The pictures are one row at 2 bits, so a width of 16 gives 4 bytes of data and 1200
        // gives 300.
        write_bytes(m.dir() / "codes.pl",
                    raw_library({{"p", packed_record(c.width, 1, 2, c.stream)}}));
        piclib::plopen("codes");
        const graphics::Picture picture = piclib::pload("p");
        EXPECT_EQ(picture.size(), 11 + c.data.size());
        EXPECT_EQ(pixel_data(picture), c.data);
    }
}

TEST(Unpacking, PunpackWritesForwardOverItsOwnStream) {
    struct Case {
        const char* what;
        Bytes stream;
        Bytes data;
    } cases[] = {
        {"runs and literals", {0xE0, 0xE0, 8, 0x11, 0x22, 0xE0, 1, 0xE0, 0x33}, {}},
        {"writes that would reach bytes not read yet", {0xE0, 0xE0, 10, 5, 0xE0, 1, 0xE0}, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected bytes come from unpacking a separate copy, where writing cannot disturb
        // reading.
        c.data = fmt::unpack_stream(c.stream, fmt::unpacked_bytes(c.stream));
        tinsel_test::TestMachine m;
        // Laid out as the loader does: the stream ends where the data ends.
        const uint16_t data = 0x4000, end = uint16_t(data + c.data.size());
        // In the second case 7 stream bytes unpack to 11, so the stream starts 4 bytes into the
        // data. The run of ten fills bytes 0 to 9 while the last token still waits in bytes 8 to
        // 10, yet it must come out as 0xE0.
        const uint16_t stream = uint16_t(end - c.stream.size());
        std::copy(c.stream.begin(), c.stream.end(), runtime::data_area.begin() + stream);
        const uint64_t start = m.machine().now();
        EXPECT_EQ(piclib::punpack(stream, end, data, end), c.data.size());
        EXPECT_GT(m.machine().now(), start);  // unpacking takes the machine's time
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), runtime::data_area.begin() + data));
        // The byte right behind the data is still 0, so nothing was written past the end.
        EXPECT_EQ(runtime::data_area[end], 0);
    }
}

// Streams of every kind of token, literals and runs short and long, some
// ending in a cut token, unpacked as the loader lays them out (the stream
// ending where the data ends) into data of their own length, shorter or
// longer: the bytes are those of the stream read from a copy, also where a
// run overtakes the bytes not read yet in the middle of the stream.
TEST(Unpacking, LongStreamsUnpackInPlaceAsFromACopy) {
    // A fixed seed gives the same streams on every run, so a round number in a failure message can
    // be reproduced.
    uint32_t seed = 77;
    const auto next = [&](uint32_t below) {
        // The multiplication wraps at 32 bits on purpose. The low bits of such a generator repeat
        // quickly, so the lowest eight are dropped.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 300; ++round) {
        const uint8_t escape = uint8_t(next(256));
        Bytes stream{escape};
        const uint32_t tokens = next(80);
        // With 0 the stream is literals throughout, and with 9 about nine tokens in ten are runs.
        const uint32_t run_weight = next(10);  // from literals only to runs mostly
        for (uint32_t t = 0; t < tokens; ++t) {
            const uint32_t kind = next(10);
            if (kind >= run_weight) {
                uint8_t literal = uint8_t(next(256));
                // A literal equal to the escape byte would start a token, so the next value is
                // used, with 255 wrapping to 0.
                if (literal == escape) literal = uint8_t(literal + 1);
                stream.push_back(literal);
            } else if (kind % 3 == 0) {
                stream.insert(stream.end(), {escape, 1, escape});
            } else if (kind % 3 == 1) {
                // The count starts at 1 because 0 would announce the long form.
                stream.insert(stream.end(), {escape, uint8_t(1 + next(255)), uint8_t(next(256))});
            } else {
                const uint32_t count = next(600);
                stream.insert(stream.end(),
                              {escape, 0, uint8_t(count), uint8_t(count >> 8), uint8_t(next(256))});
            }
        }
        // The tokens break off before the count, before the value, or inside the long count. The
        // empty one leaves the stream whole.
        const Bytes cuts[] = {{}, {escape}, {escape, 9}, {escape, 0}, {escape, 0, 3}};
        // One round in five draws from the list, and that draw may also pick the empty cut.
        const Bytes& cut = cuts[next(5) == 0 ? next(5) : 0];
        stream.insert(stream.end(), cut.begin(), cut.end());
        const uint64_t whole = fmt::unpacked_bytes(stream);
        // The sizes are the exact one, up to 39 bytes more, a random shorter one, and the stream's
        // own length, where stream and data start at the same address.
        const uint32_t sizes[] = {uint32_t(whole), uint32_t(whole) + next(40),
                                  uint32_t(next(uint32_t(whole) + 1)), uint32_t(stream.size())};
        for (const uint32_t size : sizes) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(stream.size()) +
                         " stream bytes into " + std::to_string(size));
            tinsel_test::TestMachine m;
            // The end fits in 16 bits: at most 79 tokens of 599 bytes and 39 more from 0x4000
            // reach 63,744.
            const uint16_t data = 0x4000, end = uint16_t(data + size);
            // When the data is shorter than the stream, the stream starts below the data. Starting
            // the data at 0x4000 leaves room for that.
            const uint16_t at = uint16_t(end - stream.size());
            std::copy(stream.begin(), stream.end(), runtime::data_area.begin() + at);
            // Output stops at the end of the data or of the stream, whichever comes first, and the
            // return value must tell how much was written.
            const uint32_t written = std::min<uint32_t>(uint32_t(whole), size);
            ASSERT_EQ(piclib::punpack(at, end, data, end), written);
            const Bytes want = fmt::unpack_stream(stream, written);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), runtime::data_area.begin() + data));
            EXPECT_EQ(runtime::data_area[end], 0);
        }
    }
}

// A packed record loaded into a block that held other bytes: the whole
// block, its tail behind the pixels included, is what a block of a heap
// that never held anything gets, also where the file ends inside the
// stream (the bytes not read unpack as 0) or right after the header.
TEST(Loading, APackedRecordFillsItsWholeBlockWhatTheBlockHeldBefore) {
    const fmt::PictureData picture = sample(120, 40, 2);
    const Bytes record = fmt::packed_record(picture, fmt::pack_stream(picture.data));
    // The first 0x11 is the escape byte. The other 39 make 13 runs of 17, or 221 bytes, far more
    // than the picture takes.
    const Bytes long_stream = packed_record(8, 2, 2, Bytes(40, 0x11));  // longer than its 4 bytes
    struct Case {
        const char* what;
        Bytes record;
    } cases[] = {
        {"whole", record},
        {"cut inside the stream", Bytes(record.begin(), record.begin() + 12 + 90)},
        {"cut after the header", Bytes(record.begin(), record.begin() + 12)},
        {"a stream longer than the data", long_stream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto load = [&](bool junk_first) {
            tinsel_test::TestMachine m;
            write_bytes(m.dir() / "held.pl", raw_library({{"p", c.record}}));
            piclib::plopen("held");
            if (junk_first) {
                // Fills a block much larger than the picture with 0xA5 and gives it back, so that
                // the picture is placed over those bytes.
                const uint16_t junk = runtime::alloc(0x3000);
                std::fill_n(runtime::data_area.begin() + junk, 0x3000, uint8_t{0xA5});
                runtime::release(junk);
            }
            const graphics::Picture p = piclib::pload("p");
            // The bytes behind the pixels are compared too: 1,211 + 9 = 1,220 for this picture.
            return std::pair{p.addr, block_bytes(p, p.size() + p.size() / 128u)};  // alloc's bytes
        };
        const auto [fresh_at, fresh] = load(false);
        const auto [held_at, held] = load(true);
        // Equal addresses show that the picture really landed on the filled block. Otherwise the
        // comparison of the bytes would prove nothing.
        EXPECT_EQ(held_at, fresh_at);
        EXPECT_EQ(held, fresh);
    }
}

TEST(Loading, AStoredRecordIsReadByItsSizeWord) {
    // Six bytes more than the picture's data: they are read into the block too.
    const fmt::PictureData picture = sample(8, 2, 2);
    Bytes record = fmt::stored_record(picture);
    record.insert(record.end(), {1, 2, 3, 4, 5, 6});
    // The size word becomes 15 + 6 = 21. Changing its low byte is enough, as the high byte is 0 in
    // both cases.
    record[0] = static_cast<uint8_t>(record.size());
    tinsel_test::TestMachine m;
    write_bytes(m.dir() / "sized.pl",
                raw_library({{"long", record}, {"next", fmt::stored_record(sample(8, 2, 2))}}));
    piclib::plopen("sized");
    const graphics::Picture loaded = piclib::pload("long");
    // The size must be 21, from the size word, although width, height and depth alone would give
    // 15.
    EXPECT_EQ(loaded.size(), record.size());
    EXPECT_EQ(block_bytes(loaded, record.size()), record);
}

}  // namespace
