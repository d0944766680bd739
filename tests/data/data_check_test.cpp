// SPDX-License-Identifier: MIT
// The default data built into the binary: every library holds every name its
// scenes load, once; every record decodes to its picture; every picture stays
// on the screen wherever its scene draws it, along the skater's path too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/default_data.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"

namespace {

namespace sb = scenes::storyboard;

struct Pic {
    int w = 0, h = 0, x_off = 0, y_off = 0, bpp = 0;
    std::vector<uint8_t> data;  // unpacked pixel rows
};

unsigned word(std::span<const uint8_t> b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
int sword(std::span<const uint8_t> b, size_t at) {
    return int16_t(word(b, at));
}

std::span<const uint8_t> file(const std::string& name) {
    static const auto files = data::builtin_files();
    for (const auto& f : files)
        if (f.name == name) return f.bytes;
    return {};
}

// Decodes one record the way the loader does; an error text when it cannot.
std::string decode(std::span<const uint8_t> lib, size_t at, Pic& p) {
    if (at + 12 > lib.size()) return "record past the end of the file";
    p.w = int(word(lib, at + 2)), p.h = int(word(lib, at + 4));
    p.x_off = sword(lib, at + 6), p.y_off = sword(lib, at + 8);
    uint8_t form = lib[at + 10];
    size_t stride = (size_t(p.w) * 2 + 7) / 8, size = stride * p.h;
    if (form == 0) return "invalid record";
    if (form != 0xFF) {
        p.bpp = form;
        if (word(lib, at) != 11 + size) return "stored size does not match its picture";
        if (at + 11 + size > lib.size()) return "stored record past the end of the file";
        p.data.assign(lib.begin() + at + 11, lib.begin() + at + 11 + size);
        return "";
    }
    p.bpp = lib[at + 11];
    size_t len = word(lib, at) - 12, s = at + 12, end = s + len;
    if (end > lib.size() || len == 0) return "packed stream past the end of the file";
    // The loader unpacks in place: the stream lies at the block's end, the
    // output grows from its start and must never overtake the unread stream.
    size_t read = 11 + size - len + 1, pos = s + 1;
    uint8_t esc = lib[s];
    while (pos < end) {
        size_t n = 1, v = lib[pos], tok = 1;
        if (lib[pos] == esc) {
            if (pos + 2 >= end) return "run cut off by the end of the stream";
            if (lib[pos + 1] == 0) {
                if (pos + 4 >= end) return "long run cut off by the end of the stream";
                n = word(lib, pos + 2), v = lib[pos + 4], tok = 5;
            } else {
                n = lib[pos + 1], v = lib[pos + 2], tok = 3;
            }
        }
        pos += tok, read += tok;
        p.data.insert(p.data.end(), n, uint8_t(v));
        if (11 + p.data.size() > read && pos < end) return "unpacking overruns its own stream";
    }
    if (p.data.size() != size) return "stream unpacks to the wrong size";
    return "";
}

// name -> pictures of that name (more than one is a fault).
std::map<std::string, std::vector<Pic>> library(const std::string& base) {
    std::map<std::string, std::vector<Pic>> out;
    auto lib = file(base + ".pl");
    if (lib.size() < 2) return out;
    size_t dir = word(lib, 0);
    for (size_t e = 2; e + 4 <= 2 + dir && e + 4 <= lib.size(); e += 16) {
        size_t off = lib[e] | (lib[e + 1] << 8) | (lib[e + 2] << 16) | (size_t(lib[e + 3]) << 24);
        if (off == 0) break;
        std::string name;
        for (size_t c = 4; c < 16 && lib[e + c]; ++c) name += char(lib[e + c]);
        Pic p;
        std::string err = decode(lib, off, p);
        EXPECT_EQ(err, "") << base << ": " << name;
        out[name].push_back(p);
    }
    return out;
}

std::string numbered(const char* fmt, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

struct Names {
    std::string lib;
    std::vector<std::string> names;
};

// Every name each library's scenes load, from the storyboard's table.
std::vector<Names> required() {
    std::vector<Names> out;
    for (const std::string_view lib : sb::libraries) out.push_back({std::string(lib), {}});
    sb::for_each_place([&](const sb::Shown& shown) {
        auto& names = std::find_if(out.begin(), out.end(), [&](const Names& n) {
                          return n.lib == shown.library;
                      })->names;
        for (uint16_t n = shown.first; n <= shown.last; ++n) {
            const std::string name(scenes::picture_name(shown.pattern, n).view());
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    });
    return out;
}

const Pic& pic(const std::string& lib, const std::string& name) {
    static std::map<std::string, std::map<std::string, std::vector<Pic>>> libs;
    if (!libs.count(lib)) libs[lib] = library(lib);
    static const Pic none{};
    auto& l = libs[lib];
    auto it = l.find(name);
    return it == l.end() || it->second.empty() ? none : it->second.front();
}

std::vector<int> path(const std::string& name) {
    auto f = file(name);
    std::vector<int> v;
    for (size_t n = 0; n < 196 && 2 * n + 1 < f.size(); ++n) v.push_back(int(word(f, 2 * n)));
    return v;
}

// A byte-aligned draw of the picture with its corner at (x, y) writes only
// screen bytes: rows 0..199, byte columns 0..79.
void expect_on_screen(const std::string& lib, const std::string& name, int x, int y) {
    const Pic& p = pic(lib, name);
    ASSERT_GT(p.h, 0) << lib << ": " << name << " missing";
    int px = x + p.x_off, py = y + p.y_off;
    EXPECT_GE(px, 0) << name << " at " << x << "," << y;
    EXPECT_GE(py, 0) << name << " at " << x << "," << y;
    EXPECT_LE(py + p.h - 1, 199) << name << " at " << x << "," << y << " reaches past the top";
    EXPECT_LE((px >> 2) + (p.w + 3) / 4, 80)
        << name << " at " << x << "," << y << " runs off the row";
}

// A scroll-in puts the picture's rows from `row` up at the right edge.
void expect_scrolls_in(const std::string& lib, const std::string& name, int row) {
    const Pic& p = pic(lib, name);
    ASSERT_GT(p.h, 0) << lib << ": " << name << " missing";
    EXPECT_LE(row + p.h - 1, 199) << name;
    EXPECT_LE((p.w + 3) / 4, 80) << name;
}

TEST(DefaultData, EveryNameIsThereOnceAndDecodes) {
    for (const auto& [lib, names] : required()) {
        auto l = library(lib);
        ASSERT_FALSE(l.empty()) << lib << ".pl missing or empty";
        for (const auto& n : names) {
            ASSERT_TRUE(l.count(n)) << lib << ": " << n << " missing";
            EXPECT_EQ(l[n].size(), 1u) << lib << ": " << n << " more than once";
            const Pic& p = l[n].front();
            EXPECT_EQ(p.bpp, 2) << n;
            EXPECT_EQ(p.w % 4, 0) << n << ": a width of whole bytes keeps stray pixels off";
        }
        EXPECT_LE(l.size(), 255u) << lib << ": the directory area holds 255 entries";
    }
    for (const char* f : {"xccc.dat", "yccc.dat"}) EXPECT_EQ(file(f).size(), 393u) << f;
}

TEST(DefaultData, PicturesStayOnTheScreenWhereTheScenesDrawThem) {
    // Every place of the storyboard's table; the skater's path has a test of its own.
    sb::for_each_place([](const sb::Shown& shown) {
        const std::string lib(shown.library);
        const uint16_t steps =
            shown.steps_per_column_of.empty()
                ? shown.steps
                : uint16_t((pic(lib, std::string(shown.steps_per_column_of)).w + 3) / 4);
        sb::for_each_step(shown, steps, [&](uint16_t n, sb::Place place) {
            const std::string name(scenes::picture_name(shown.pattern, n).view());
            if (shown.draw == sb::Draw::scroll) expect_scrolls_in(lib, name, place.y);
            if (shown.draw == sb::Draw::at)
                expect_on_screen(lib, name, int16_t(place.x), int16_t(place.y));
        });
    });
}

TEST(DefaultData, SkaterFramesStayOnTheScreenAlongThePath) {
    auto xs = path("xccc.dat"), ys = path("yccc.dat");
    ASSERT_EQ(xs.size(), 196u);
    ASSERT_EQ(ys.size(), 196u);
    for (int n = 0; n < 196; ++n) expect_on_screen("skpic", numbered("skr%03d", n), xs[n], ys[n]);
}

TEST(DefaultData, EachSkaterFrameCoversTheOneBefore) {
    // The frames carry a margin of ice: a frame that lands within it of the
    // last one wipes that out, so no skater is left behind on the ice.
    auto xs = path("xccc.dat"), ys = path("yccc.dat");
    ASSERT_EQ(xs.size(), 196u);
    struct Step {
        std::string from, to;
        int x0, y0, x1, y1;
    };
    std::vector<Step> steps{{"skr211", "skr000", 0, 104, xs[0], ys[0]}};
    for (int n = 1; n < 196; ++n)
        steps.push_back({numbered("skr%03d", n - 1), numbered("skr%03d", n), xs[n - 1], ys[n - 1],
                         xs[n], ys[n]});
    steps.push_back({"skr195", "skr225", xs[195], ys[195], 256, 86});
    for (const auto& s : steps) {
        const Pic &a = pic("skpic", s.from), &b = pic("skpic", s.to);
        int ax = s.x0 & ~3, bx = s.x1 & ~3;
        // The earlier frame's skater lies 4 pixels and 3 rows inside it.
        EXPECT_LE(bx, ax + 4) << s.to;
        EXPECT_GE(bx + b.w, ax + a.w - 4) << s.to;
        EXPECT_LE(s.y1, s.y0 + 3) << s.to;
        EXPECT_GE(s.y1 + b.h, s.y0 + a.h - 3) << s.to;
    }
}

TEST(DefaultData, SnowDotsFallOnLightCyanSky) {
    // Each dot step paints the dot's old place in colour 1: the snow picture
    // (at y 137) must be colour 1 wherever a dot falls, or the dots leave tracks.
    constexpr int dot_x[19] = {8,   26,  53,  65,  79,  106, 119, 140, 164, 179,
                               197, 220, 241, 256, 272, 285, 293, 295, 307};
    constexpr int dot_floor[19] = {195, 191, 187, 185, 183, 178, 175, 170, 177, 182,
                                   178, 182, 185, 188, 190, 192, 192, 192, 192};
    const Pic& snow = pic("skpic", "snow");
    ASSERT_EQ(snow.h + 137, 200);
    int stride = (snow.w + 3) / 4;
    auto colour = [&](int x, int y) {
        uint8_t b = snow.data[size_t(y - 137) * stride + x / 4];
        return (b >> (6 - 2 * (x % 4))) & 3;
    };
    for (int d = 0; d < 19; ++d)
        for (int y = dot_floor[d]; y <= 199; ++y)
            for (int x : {dot_x[d], dot_x[d] + 1})
                EXPECT_EQ(colour(x, y), 1) << "dot " << d << " at " << x << "," << y;
}

TEST(DefaultData, GreetingFitsTheCapturedStoreName) {
    // The setup keeps y 80..163 of the screen as the store name; "msg2" is
    // drawn from y 129 up and should be kept whole.
    const Pic& m = pic("chappic", "msg2");
    EXPECT_LE(129 + m.h - 1, 163);
    EXPECT_LE(72 + m.w, 216);
}

}  // namespace
