// SPDX-License-Identifier: MIT
// Picture files: save_picture writes the record whole, read_picture_file
// reads it back as a stored library record.
#include "piclib/picture_file.h"

#include <gtest/gtest.h>

#include "formats/libfile.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "tests/piclib/piclib_fixture.h"
#include "tests/support/test_machine.h"

namespace fmt = formats;
using namespace piclib_test;

namespace {

// The store name's record: 144 x 84 at 2 bits per pixel, in a heap block.
graphics::Picture store_name_picture() {
    fmt::Image image{144, 84, {}};
    for (uint32_t i = 0; i < 144 * 84; ++i) image.values.push_back(static_cast<uint8_t>(i % 3));
    // Two bits a pixel pack 144 pixels into 36 bytes, so 84 rows take 3024 bytes; with the 11-byte
    // header the record is 3035 bytes, the size the tests below count on.
    const Bytes record = fmt::stored_record(fmt::picture_from_image(image, 2));
    const uint16_t block = runtime::alloc(static_cast<uint16_t>(record.size()));
    // The block's address is an offset into data_area, so the record is copied in at that offset.
    std::copy(record.begin(), record.end(), runtime::data_area.begin() + block);
    return graphics::Picture{block};
}

TEST(SavePicture, WritesTheWholeRecordAndNothingElse) {
    tinsel_test::TestMachine m;
    // If the save did not cut the old file down, 5000 - 3035 = 1965 bytes of 0xAA would remain
    // after the record and the size check would fail.
    write_bytes(m.dir() / "dealer.pic", Bytes(5000, 0xAA));  // an older, longer file
    const graphics::Picture picture = store_name_picture();
    piclib::save_picture(picture, "dealer.pic");
    const Bytes file = read_bytes(m.dir() / "dealer.pic");
    ASSERT_EQ(file.size(), 3035u);
    // Words are stored low byte first: 0x0BDB is 3035, the size of the whole record with its
    // header, then 0x0090 is 144 and 0x0054 is 84. The last byte equals the 2 bits per pixel asked
    // for.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 11),
              (Bytes{0xDB, 0x0B, 0x90, 0x00, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(file, block_bytes(picture, 3035));
    EXPECT_EQ(runtime::open_file_count(), 0);
}

TEST(SavePicture, AFileThatCannotBeMadeIsLeftOutSilently) {
    tinsel_test::TestMachine m;
    // A directory under the file's name makes creation fail whatever rights the test runs with; a
    // read-only file would not stop a privileged user.
    std::filesystem::create_directory(m.dir() / "dealer.pic");
    EXPECT_EQ(exit_code_of([] { piclib::save_picture(store_name_picture(), "dealer.pic"); }), -1);
    EXPECT_TRUE(std::filesystem::is_directory(m.dir() / "dealer.pic"));
    // The program says nothing; the host names what is in the way.
    EXPECT_EQ(m.reports(), "tinsel: cannot create " + (m.dir() / "dealer.pic").string() +
                               ": a directory of that name is in the way\n");
}

TEST(ReadPictureFile, ReadsBackWhatWasSaved) {
    tinsel_test::TestMachine m;
    const graphics::Picture saved = store_name_picture();
    piclib::save_picture(saved, "dealer.pic");
    const graphics::Picture read = piclib::read_picture_file("dealer.pic");
    ASSERT_TRUE(read);
    // The picture read must have a block of its own, or the next check would compare the saved
    // block with itself.
    EXPECT_NE(read.addr, saved.addr);
    EXPECT_EQ(block_bytes(read, 3035), block_bytes(saved, 3035));
    EXPECT_EQ(runtime::open_file_count(), 0);
}

TEST(ReadPictureFile, MissingForeignAndShortFiles) {
    // Eight pixels at 2 bits are 2 bytes a row, so the record is 11 header bytes and 4 of data,
    // each 0xFF as every pixel is 3.
    const Bytes whole = fmt::stored_record(fmt::picture_from_image({8, 2, Bytes(16, 3)}, 2));
    Bytes cut = whole;
    // Thirteen bytes keep the header and the first row; the size word still says 15, and the
    // missing second row must read as zeros.
    cut.resize(13);
    Bytes tiny = whole;
    // Only the size word changes, from 15 to 10, one less than the header; the file itself keeps
    // its 15 bytes.
    tiny[0] = 10;
    struct Case {
        const char* what;
        const Bytes* file;  // nullptr: no file
        bool reads;
        Bytes data;
    } cases[] = {
        {"no file", nullptr, false, {}},
        {"a size word below the header", &tiny, false, {}},
        {"a cut file: the rest is 0", &cut, true, {0xFF, 0xFF, 0, 0}},
        {"the whole record", &whole, true, Bytes(4, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tinsel_test::TestMachine m;
        if (c.file) write_bytes(m.dir() / "name.pic", *c.file);
        const graphics::Picture picture = piclib::read_picture_file("name.pic");
        EXPECT_EQ(bool(picture), c.reads);
        if (picture) {
            EXPECT_EQ(pixel_data(picture), c.data);
        }
        // Refused files count here too: the one with the bad size word has to be opened before it
        // can be turned down, and must still be closed.
        EXPECT_EQ(runtime::open_file_count(), 0);
    }
}

}  // namespace
