// SPDX-License-Identifier: MIT
// Malformed libraries (tests/piclib/hostile, made by make_hostile.py): each
// name either loads a picture whose missing pixels are 0, touching nothing
// outside its own block, or ends the program with "Can't PLOAD ".
#include <gtest/gtest.h>

#include "piclib/piclib.h"
#include "tests/piclib/piclib_fixture.h"
#include "tests/support/test_machine.h"

using namespace piclib_test;

namespace {

// Loads pictures from broken library files and checks the result against a table. Each row names a
// file, an entry and either the expected pixel bytes or a failed load. The first test gives every
// row a new machine, copies the file into its directory, opens it and loads the entry while
// catching the program's end. The second opens two libraries in turn, to show that directory bytes
// of the first do not survive into the second.
const std::filesystem::path corpus =
    std::filesystem::path(TINSEL_SOURCE_DIR) / "tests/piclib/hostile";

// Pads with 0 up to size, for pictures whose record breaks off early.
Bytes zeros_after(Bytes bytes, size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

// When loads is true, an empty data means a picture without pixels. When it is false, data is not
// looked at.
struct Case {
    const char* file;
    const char* name;
    bool loads;
    Bytes data;  // the pixel data when it loads
};

// The rows also fix limits: p255 is found and p256 is not, so a directory gives at most 256
// entries of 16 bytes. Where a packed stream breaks off after one byte, the other pixels are
// expected as 0: {5, 0, 0, 0}.
const Case cases[] = {
    // The directory
    {"directory_too_long.pl", "p0", true, {0x1B, 0xE4, 0x55, 0xAA}},
    {"directory_too_long.pl", "p255", true, {0x1B, 0xE4, 0x55, 0xAA}},
    {"directory_too_long.pl", "p256", false, {}},
    {"directory_too_long.pl", "p299", false, {}},
    {"no_length_word.pl", "p0", false, {}},
    {"empty.pl", "p0", false, {}},
    {"no_terminator.pl", "n255", true, {0x1B, 0xE4, 0x55, 0xAA}},
    {"no_terminator.pl", "absent", false, {}},
    {"short_directory.pl", "solo", true, {0x1B, 0xE4, 0x55, 0xAA}},
    {"name_without_nul.pl", "abcdefghijkl", false, {}},
    {"name_without_nul.pl", "abcdefghijk", false, {}},
    // Entry offsets
    {"offset_past_end.pl", "far", false, {}},
    {"offset_past_end.pl", "neg", false, {}},
    {"offset_past_end.pl", "all", false, {}},
    {"offset_past_end.pl", "edge", false, {}},
    {"offset_past_end.pl", "tiny", true, {}},
    // Packed streams
    {"packed_too_many.pl", "run", true, {0x1B, 0x1B}},
    {"packed_too_many.pl", "literals", true, {1, 2}},
    {"packed_too_few.pl", "few", true, {0x77, 0, 0, 0}},
    {"packed_cut_token.pl", "cut_count", true, {5, 0, 0, 0}},
    {"packed_cut_token.pl", "cut_value", true, {5, 0, 0, 0}},
    {"packed_cut_token.pl", "cut_long", true, {5, 0, 0, 0}},
    {"packed_overtaking.pl", "overtake", true, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xE0}},
    {"packed_length_small.pl", "five", false, {}},
    {"packed_length_small.pl", "empty", true, {0, 0, 0, 0}},
    {"packed_past_end.pl", "cut", true, zeros_after({0x33, 0x33, 0x33, 0x33}, 40)},
    {"packed_too_large.pl", "wrap", false, {}},
    {"packed_too_large.pl", "huge", true, Bytes(48000, 0)},
    // Stored records
    {"stored_size_small.pl", "zero", false, {}},
    {"stored_size_small.pl", "five", false, {}},
    {"stored_size_small.pl", "ten", false, {}},
    {"stored_size_past_end.pl", "cut", true,
     zeros_after({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 40)},
    // read by the size word, whatever the width and height say
    {"stored_header_too_big.pl", "big", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"stored_header_too_big.pl", "wrap", true, {}},
    {"zero_mark.pl", "zero", false, {}},
};

TEST(HostileLibraries, EveryNameLoadsSafelyOrEndsWithCantPload) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        tinsel_test::TestMachine m;
        std::filesystem::copy_file(corpus / c.file, m.dir() / "hostile.pl");
        piclib::plopen("hostile");
        // This copies the whole data area. It has to come after plopen, which fills the directory
        // area and would otherwise count as a change outside the block.
        const auto before = runtime::data_area;
        graphics::Picture picture;
        // The result is -1 when the function returns normally, otherwise the program's exit code.
        // A name that cannot be loaded ends the program with code 0.
        const int code = exit_code_of([&] { picture = piclib::pload(c.name); });
        if (!c.loads) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(text_row(0), std::string("Can't PLOAD ") + c.name);
            continue;
        }
        // Stops here if the load failed, as picture would not refer to a block.
        ASSERT_EQ(code, -1);
        EXPECT_TRUE(only_block_changed(before, picture));
        // Checked before the pixels are compared, because pixel_data reads as far as the picture's
        // own size says.
        EXPECT_LE(picture.size(), runtime::block_capacity(picture.addr));
        EXPECT_EQ(pixel_data(picture), c.data);
    }
}

TEST(HostileLibraries, AShortDirectoryShowsNoEntryOfTheLibraryBefore) {
    tinsel_test::TestMachine m;
    // The first library's second entry lies where the short directory has no
    // bytes, and points at offset 18, where the short library keeps "solo".
    Bytes first{48, 0,  50, 0, 0, 0,   'x', 0,   0,   0,   0, 0, 0, 0, 0, 0, 0,
                0,  18, 0,  0, 0, 'g', 'h', 'o', 's', 't', 0, 0, 0, 0, 0, 0, 0};
    // Fills up to offset 50 with the closing zero entry: 2 bytes of length and three entries of 16
    // bytes. The record of "x" starts there.
    first.resize(50, 0);
    // The size word 15 covers an 11-byte header and 4 bytes of pixels, two rows of 8 pixels at 2
    // bits.
    first.insert(first.end(), {15, 0, 8, 0, 2, 0, 0, 0, 0, 0, 2, 1, 2, 3, 4});
    write_bytes(m.dir() / "first.pl", first);
    std::filesystem::copy_file(corpus / "short_directory.pl", m.dir() / "short.pl");
    piclib::plopen("first");
    // A successful load shows that the first directory was really read, so its entries were in
    // memory before the second library is opened.
    EXPECT_EQ(pixel_data(piclib::pload("x")), (Bytes{1, 2, 3, 4}));
    piclib::plopen("short");
    EXPECT_EQ(piclib::pload("solo").width(), 8);
    EXPECT_EQ(exit_code_of([] { piclib::pload("ghost"); }), 0);
}

}  // namespace
