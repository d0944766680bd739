// SPDX-License-Identifier: MIT
#include "platform/capture/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/capture/file_limit.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

TEST(Screenshot, WritesRgbThatReadsBack) {
    pc::Image image;
    image.width = 3;
    image.height = 2;
    // Three by two pixels at 3 bytes each; all 18 values differ, so swapped channels, rows or
    // columns would show in the comparison.
    image.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const tinsel_test::TempDir dir("screenshot");
    const fs::path path = dir / "a.png";
    std::string error;
    ASSERT_TRUE(capture::write_screenshot(path, image, error)) << error;

    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
    EXPECT_EQ(read.width, 3u);
    EXPECT_EQ(read.height, 2u);
    // Until it is overwritten below, format describes the file as stored, so the check for no
    // alpha has to come first.
    EXPECT_EQ(read.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    // This picks the layout libpng delivers, and PNG_IMAGE_SIZE depends on it: 3 * 2 * 3 = 18
    // bytes here.
    read.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(read));
    // A row stride of 0 means rows packed without padding, as in image.rgb.
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, image.rgb);

    // The same image gives the same bytes.
    const fs::path again = dir / "b.png";
    ASSERT_TRUE(capture::write_screenshot(again, image, error)) << error;
    EXPECT_EQ(tinsel_test::read_bytes(path), tinsel_test::read_bytes(again));
}

// A screenshot that cannot be made says where and why, and leaves no file;
// a device named as the file is written to but never removed.
TEST(Screenshot, ReportsWhatFailedAndLeavesNothing) {
    const tinsel_test::TempDir dir("screenshot");
    pc::Image whole;
    whole.width = 64;
    whole.height = 64;
    for (int i = 0; i < 64 * 64 * 3; ++i) whole.rgb.push_back(uint8_t(i * 7919 >> 3));
    pc::Image cut = whole;
    // One byte short of the 64 * 64 * 3 = 12288 that the width and height call for.
    cut.rgb.pop_back();
    fs::create_symlink("/dev/full", dir / "full.png");
    const struct Case {
        fs::path path;
        // A reference, so whole and cut must outlive the table.
        const pc::Image& image;
        const char* reason;
        bool left;  // what is at the path afterwards
    } cases[] = {
        {dir / "missing-dir" / "x.png", whole, "No such file or directory", false},
        {dir / "cut.png", cut, "not a complete image", false},
        {dir / "limited.png", whole, "File too large", false},
        {dir / "full.png", whole, "No space left on device", true},
    };
    // Set once the link is in place, and lifted when the test ends. The limit binds regular files
    // only, so full.png still fails with the device's own error and not with "File too large".
    const capture_test::FileSizeLimit limit(100);  // less than any PNG of it
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(capture::write_screenshot(c.path, c.image, error)) << c.path;
        EXPECT_EQ(error, c.path.string() + ": " + c.reason);
        // symlink_status looks at the link itself and does not follow it, so for full.png this
        // asks whether the link was left in place; the check after the loop covers the device it
        // points to.
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), c.left) << c.path;
    }
    EXPECT_TRUE(fs::exists("/dev/full"));
}

}  // namespace
