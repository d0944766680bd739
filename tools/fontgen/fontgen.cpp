// SPDX-License-Identifier: MIT
// fontgen: builds the machine's 8 x 8 character set, code page 437, from
// console fonts in the PSF1 or PSF2 format (uncompressed).
//
//   fontgen FONT.psf [MORE.psf ...] > platform/pc/font8x8.cpp
//
// The committed table takes FullGreek-VGA8 first, for its true triangles and
// double-line box pieces, and Uni2-VGA8 for the accented letters it lacks.
//
// Each of the 256 codes is looked up by its Unicode character in the fonts'
// Unicode tables, in the order given; the first font that has a glyph for it
// (or for one of its listed look-alikes) supplies it. The fonts must be 8
// pixels wide and 8 high. Code 0 is blank. A few characters get glyphs
// drawn here (see own_glyphs); anything else missing is an error.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The Unicode character of each code of code page 437, as the display shows
// it (the control codes as their pictures).
constexpr std::array<uint16_t, 256> cp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters that the same shape also stands for in some fonts.
const std::map<uint32_t, std::vector<uint32_t>> look_alikes = {
    {0x00DF, {0x03B2}},         {0x03B2, {0x00DF}}, {0x00B5, {0x03BC}}, {0x03A9, {0x2126}},
    {0x2219, {0x00B7, 0x2022}}, {0x00A0, {0x0020}}, {0x25AC, {0x2582}}, {0x03B5, {0x2208}},
    {0x03A3, {0x2211}},         {0x25BA, {0x25B6}}, {0x25C4, {0x25C0}},
};

// Our own glyphs, taken before the fonts': for the characters no 8 x 8
// console font carries, and for most of the Greek and mathematical block,
// whose glyphs in those fonts are other characters' (alpha looks like the
// sharp s, pi like "identical to", delta like sigma).
const std::map<uint32_t, std::array<uint8_t, 8>> own_glyphs = {
    {0x20A7, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta
    {0x2310, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not
    {0x221E, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0x2229, {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00}},  // intersection
    {0x2261, {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}},  // identical to
    {0x03B1, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // alpha
    {0x0393, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // Gamma
    {0x03C0, {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},  // pi
    {0x03A3, {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}},  // Sigma
    {0x03C3, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // sigma
    {0x03C4, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // tau
    {0x03A6, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // Phi
    {0x0398, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // Theta
    {0x03A9, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // Omega
    {0x03B4, {0x1C, 0x30, 0x18, 0x7C, 0xCC, 0xCC, 0x78, 0x00}},  // delta
    {0x03C6, {0x18, 0x18, 0x7E, 0xDB, 0xDB, 0x7E, 0x18, 0x18}},  // phi
    {0x03B5, {0x00, 0x00, 0x3C, 0x60, 0x78, 0x60, 0x3C, 0x00}},  // epsilon
};

struct Font {
    std::string name;
    std::vector<std::array<uint8_t, 8>> glyphs;
    std::map<uint32_t, size_t> by_char;
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

bool fail(const std::string& text) {
    std::fprintf(stderr, "fontgen: %s\n", text.c_str());
    return false;
}

bool read_glyphs(Font& font, const std::vector<uint8_t>& b, size_t at, size_t count, size_t size) {
    if (size != 8) return fail(font.name + ": not an 8 x 8 font");
    if (b.size() < at + count * size) return fail(font.name + ": cut short");
    for (size_t i = 0; i < count; ++i) {
        std::array<uint8_t, 8> g{};
        for (size_t r = 0; r < 8; ++r) g[r] = b[at + i * size + r];
        font.glyphs.push_back(g);
    }
    return true;
}

bool load(Font& font) {
    std::ifstream in(font.name, std::ios::binary);
    if (!in) return fail("cannot read " + font.name);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        // PSF1: mode, glyph size; 256 or 512 glyphs; a table of 16-bit
        // characters per glyph, each list ending with 0xFFFF.
        const uint8_t mode = b[2];
        const size_t count = (mode & 1) ? 512 : 256;
        if (!read_glyphs(font, b, 4, count, b[3])) return false;
        if (!(mode & 6)) return fail(font.name + ": no Unicode table");
        size_t at = 4 + count * b[3];
        for (size_t glyph = 0; glyph < count && at + 1 < b.size(); at += 2) {
            const uint16_t c = uint16_t(b[at] | b[at + 1] << 8);
            if (c == 0xFFFF) {
                ++glyph;
            } else if (c != 0xFFFE) {
                font.by_char.emplace(c, glyph);
            } else {
                // A sequence of combining characters: skip to the list's end.
                while (at + 3 < b.size() && (b[at + 2] | b[at + 3] << 8) != 0xFFFF) at += 2;
            }
        }
        return true;
    }
    if (b.size() >= 32 && le32(b, 0) == 0x864AB572) {
        // PSF2: header size, flags (1: Unicode table), count, glyph size,
        // height, width; a table of UTF-8 characters per glyph ending in 0xFF.
        const size_t header = le32(b, 8), count = le32(b, 16), size = le32(b, 20);
        if (le32(b, 24) != 8 || le32(b, 28) != 8) return fail(font.name + ": not 8 x 8");
        if (!read_glyphs(font, b, header, count, size)) return false;
        if (!(le32(b, 12) & 1)) return fail(font.name + ": no Unicode table");
        size_t at = header + count * size;
        for (size_t glyph = 0; glyph < count && at < b.size();) {
            const uint8_t lead = b[at];
            if (lead == 0xFF) {
                ++glyph;
                ++at;
                continue;
            }
            if (lead == 0xFE) {
                while (at < b.size() && b[at] != 0xFF) ++at;
                continue;
            }
            const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            uint32_t c = len == 1 ? lead : lead & (0x7F >> len);
            for (size_t k = 1; k < len && at + k < b.size(); ++k) c = c << 6 | (b[at + k] & 0x3F);
            font.by_char.emplace(c, glyph);
            at += len;
        }
        return true;
    }
    return fail(font.name + ": not a PSF1 or PSF2 font (uncompress it first)");
}

const std::array<uint8_t, 8>* find(const std::vector<Font>& fonts, uint32_t c) {
    if (auto it = own_glyphs.find(c); it != own_glyphs.end()) return &it->second;
    std::vector<uint32_t> wanted{c};
    if (auto it = look_alikes.find(c); it != look_alikes.end())
        wanted.insert(wanted.end(), it->second.begin(), it->second.end());
    for (uint32_t w : wanted) {
        for (const Font& f : fonts) {
            if (auto it = f.by_char.find(w); it != f.by_char.end()) return &f.glyphs[it->second];
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fontgen FONT.psf [MORE.psf ...] > font8x8.cpp\n");
        return 2;
    }
    std::vector<Font> fonts;
    std::string sources;
    for (int i = 1; i < argc; ++i) {
        Font f;
        f.name = argv[i];
        if (!load(f)) return 1;
        fonts.push_back(std::move(f));
        const std::string base = std::string(argv[i]).substr(std::string(argv[i]).rfind('/') + 1);
        sources += (i > 1 ? ", " : "") + base;
    }
    std::array<std::array<uint8_t, 8>, 256> table{};
    bool missing = false;
    for (int code = 1; code < 256; ++code) {
        const auto* glyph = find(fonts, cp437[code]);
        if (!glyph) {
            std::fprintf(stderr, "fontgen: no glyph for code %02X (U+%04X)\n", code, cp437[code]);
            missing = true;
            continue;
        }
        table[code] = *glyph;
    }
    if (missing) return 1;

    std::printf(
        "// SPDX-License-Identifier: MIT\n"
        "// The machine's 8 x 8 character set, code page 437: 256 glyphs of 8 rows,\n"
        "// the most significant bit the leftmost pixel. Generated by tools/fontgen\n"
        "// from the public-domain console fonts %s (Debian's\n"
        "// console-setup), with fontgen's own glyphs for the Greek and mathematical\n"
        "// characters they lack or misdraw; do not edit. To regenerate:\n"
        "//   for f in FullGreek-VGA8 Uni2-VGA8; do\n"
        "//     zcat /usr/share/consolefonts/$f.psf.gz >/tmp/$f.psf; done\n"
        "//   fontgen=build/release/tools/fontgen/fontgen  # or another build\n"
        "//   $fontgen /tmp/FullGreek-VGA8.psf /tmp/Uni2-VGA8.psf >platform/pc/font8x8.cpp\n"
        "#include \"platform/pc/font8x8.h\"\n\n"
        "namespace pc {\n\n"
        "// clang-format off\n"
        "const std::array<uint8_t, 2048> font8x8 = {\n",
        sources.c_str());
    for (int code = 0; code < 256; ++code) {
        std::printf("    ");
        for (int r = 0; r < 8; ++r) std::printf("0x%02X,%s", table[code][r], r < 7 ? " " : "");
        std::printf("  // %02X\n", code);
    }
    std::printf("};\n// clang-format on\n\n}  // namespace pc\n");
    return 0;
}
