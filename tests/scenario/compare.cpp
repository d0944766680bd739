// SPDX-License-Identifier: MIT
// Compares a file of a scenario run with its golden copy: PNG images by
// their pixels (so that another zlib's packing does not count), any other
// file byte for byte. Says where the first difference is.
//
//   scenario_compare EXPECTED ACTUAL     status 0 same, 1 different, 2 unreadable
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool is_png(const std::string& path) {
    // The length test comes first because size() - 4 would wrap on a shorter path and compare
    // would throw. A bare ".png" does not count, and neither does "a.PNG": the match is
    // case-sensitive.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

bool read_bytes(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Stream-buffer iterators take the bytes raw, so blanks and line ends are kept; an empty file
    // gives an empty vector and still returns true.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

struct Pixels {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool read_png(const std::string& path, Pixels& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set between the two libpng calls: PNG_IMAGE_SIZE depends on it, and the
    // second call converts to it. Palette and grey images thus also arrive as three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 packs the rows without padding, which compare_png relies on when it turns
    // an index into x and y.
    return png_image_finish_read(&image, nullptr, pixels.rgb.data(), 0, nullptr) != 0;
}

int compare_png(const std::string& expected_path, const std::string& actual_path) {
    Pixels expected, actual;
    if (!read_png(expected_path, expected) || !read_png(actual_path, actual)) {
        std::fprintf(stderr, "cannot read %s or %s as PNG\n", expected_path.c_str(),
                     actual_path.c_str());
        return 2;
    }
    // Equal sizes are a precondition of the loop below, which indexes both images by the length of
    // the expected one.
    if (expected.width != actual.width || expected.height != actual.height) {
        std::fprintf(stderr, "%s: %ux%u, expected %ux%u\n", actual_path.c_str(), actual.width,
                     actual.height, expected.width, expected.height);
        return 1;
    }
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < expected.rgb.size(); i += 3)
        if (expected.rgb[i] != actual.rgb[i] || expected.rgb[i + 1] != actual.rgb[i + 1] ||
            expected.rgb[i + 2] != actual.rgb[i + 2])
            if (differing++ == 0) first = i;
    if (differing == 0) return 0;
    // With a width of 320, first = 1935 gives p = 645, which is x 5, y 2, counted from the top
    // left.
    const size_t p = first / 3;
    auto colour = [](const std::vector<unsigned char>& rgb, size_t i) {
        return unsigned(rgb[i]) << 16 | unsigned(rgb[i + 1]) << 8 | rgb[i + 2];
    };
    std::fprintf(stderr, "%s: %zu pixels differ; the first at x %zu y %zu: %06x, expected %06x\n",
                 actual_path.c_str(), differing, p % expected.width, p / expected.width,
                 colour(actual.rgb, first), colour(expected.rgb, first));
    return 1;
}

int compare_bytes(const std::string& expected_path, const std::string& actual_path) {
    std::vector<unsigned char> expected, actual;
    if (!read_bytes(expected_path, expected) || !read_bytes(actual_path, actual)) {
        std::fprintf(stderr, "cannot read %s or %s\n", expected_path.c_str(), actual_path.c_str());
        return 2;
    }
    if (expected == actual) return 0;
    // If one file is the start of the other, i stops at the shorter length: "abc" against "abcd"
    // reports byte 3.
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    std::fprintf(stderr, "%s: %zu bytes, expected %zu; the first difference at byte %zu\n",
                 actual_path.c_str(), actual.size(), expected.size(), i);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenario_compare EXPECTED ACTUAL\n");
        return 2;
    }
    const std::string expected = argv[1], actual = argv[2];
    // Both names must end in .png for a pixel comparison; a mixed pair is compared as bytes.
    return is_png(expected) && is_png(actual) ? compare_png(expected, actual)
                                              : compare_bytes(expected, actual);
}
