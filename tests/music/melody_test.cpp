// SPDX-License-Identifier: MIT
#include "music/melody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/music/melody_items.h"

namespace {

using music_test::decode;
using music_test::MelodyItem;
using Kind = MelodyItem::Kind;

// Checks the music data that is built into the program: the divisor table, the song header and the
// melody bytes. The fixture decodes the bytes into items, each with its byte position, start tick,
// kind and note. The tests then follow these items to check timing, loop, lengths and range. The
// last test picks the tune out of the items by pitch and compares it with a written one through
// two small parsers of note names.
TEST(NoteTable, EqualTemperedFromTheA) {
    const auto& d = music::note_divisors;
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 0);
    EXPECT_EQ(d[16], 10847);
    EXPECT_EQ(d[28], 5424);
    EXPECT_EQ(d[40], 2712);
    EXPECT_NEAR(1193182.0 / d[40], 439.96, 0.01);
    for (int k = 3; k < 64; ++k) {
        // Entry 40 is 440 Hz and twelve entries make an octave, so entry 16 is 110 Hz: 1193180 /
        // 110 rounds to 10847.
        const double hz = 440.0 * std::pow(2.0, (k - 40) / 12.0);
        const double cents = 1200 * std::log2(1193180.0 / hz / d[k]);
        EXPECT_LT(std::abs(cents), 2.5) << "entry " << k;
        // Entry 3 has no sounding entry before it: d[2] is 0, and the comparison would fail there.
        if (k > 3) {
            EXPECT_LT(d[k], d[k - 1]);
        }
    }
}

TEST(SongHeader, AsTheSequencerExpects) {
    EXPECT_EQ(music::song.melody_start, 0);
    EXPECT_EQ(music::song.tick_divisor, 25250);
    EXPECT_EQ(music::song.loop_position, 20);
    EXPECT_EQ(music::song.loop_position, music::melody_loop_mark);
    const std::vector<std::vector<uint8_t>> tables = {
        {0x01, 0x91, 0xF0, 0xF0}, {0x02, 0xF0, 0xF0}, {0x91, 0x11, 0xF0, 0xF0}};
    for (size_t t = 0; t < 3; ++t) {
        const auto a = music::song.articulation[t];
        EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.end()), tables[t]) << "table " << t;
        // The player relies on a step of 0 ticks before the table runs out.
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](uint8_t s) { return (s & 0x0F) == 0; }));
    }
}

// The order of the members matters: items is decoded from bytes, so bytes must be initialised
// first.
struct Melody : ::testing::Test {
    std::span<const uint8_t> bytes = music::melody();
    std::vector<MelodyItem> items = decode(bytes);
};

TEST_F(Melody, SizeAndEndMarker) {
    ASSERT_EQ(bytes.size(), 677u);
    EXPECT_EQ(bytes[675], 0xFF);
    EXPECT_EQ(bytes[676], 0xFF);
    EXPECT_EQ(items.back().kind, Kind::end);
    EXPECT_EQ(items.back().position, 675);
    // A tick lasts 25250 / 1193182 s, about 21.16 ms, and 4049 of them give the 85.7 s.
    EXPECT_EQ(items.back().start_tick, 4049u);  // about 85.7 s
}

TEST_F(Melody, IntroductionAndLoop) {
    EXPECT_EQ(items.front().kind, Kind::note);  // the first short note has a length to take
    auto at_loop = std::find_if(items.begin(), items.end(),
                                [](const MelodyItem& i) { return i.position == 20; });
    ASSERT_NE(at_loop, items.end()) << "the loop position is not on an item";
    // The 17 items before the loop take 20 bytes, so a byte position and an item index must not be
    // mixed up.
    EXPECT_EQ(at_loop - items.begin(), 17);
    EXPECT_EQ(at_loop->start_tick, 192u);
    EXPECT_EQ(at_loop->kind, Kind::note);
    EXPECT_EQ(at_loop->table, 0);
    EXPECT_EQ(items.back().table, 0);  // so every pass sounds alike
    EXPECT_EQ(items.back().start_tick - at_loop->start_tick, 3857u);
}

TEST_F(Melody, LengthsNotesAndTables) {
    const std::set<int> allowed = {3, 4, 6, 9, 12, 18, 24, 26, 28};
    std::set<int> tables_used;
    int lowest = 63, highest = 0, glides_into_select = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const MelodyItem& it = items[i];
        if (it.kind == Kind::select) {
            EXPECT_LE(it.note, 2) << "at byte " << it.position;
            tables_used.insert(it.note);
        }
        // For a select, note holds a table number from 0 to 2. Skipping it here keeps that number
        // out of the lowest and highest note.
        if (!it.sounds()) continue;
        EXPECT_TRUE(allowed.count(it.length))
            << "length " << int(it.length) << " at byte " << it.position;
        EXPECT_GE(it.length, 1);
        lowest = std::min<int>(lowest, it.note);
        highest = std::max<int>(highest, it.note);
        if (it.kind == Kind::glide) {
            ASSERT_LT(i + 1, items.size());
            EXPECT_NE(items[i + 1].kind, Kind::end) << "a glide needs a target";
            // A glide into a select takes its target from the select's low six bits, not from the
            // note after it, so the count pins down where the tune does this.
            if (items[i + 1].kind == Kind::select) ++glides_into_select;
        }
    }
    EXPECT_EQ(lowest, 22);
    EXPECT_EQ(highest, 56);
    EXPECT_EQ(tables_used, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(glides_into_select, 1);
}

// Note names as the tune is usually written, in G; compared by intervals.
int note_of(const std::string& name) {
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};
    int n = semitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') ++n, ++i;
    // "F#4" gives 5 + 1 + 48 = 54. This scale lies 17 above the note table, where A4 is entry 40
    // and not 57.
    return n + 12 * (name[i] - '0');
}

std::vector<int> tune(const std::string& text) {
    std::vector<int> notes;
    size_t p = 0;
    while (p < text.size()) {
        // The last name has no space after it: find returns npos, min turns that into the text's
        // size, and p then steps past the end.
        const size_t q = std::min(text.find(' ', p), text.size());
        if (q > p) notes.push_back(note_of(text.substr(p, q - p)));
        p = q + 1;
    }
    return notes;
}

TEST_F(Melody, IsJingleBells) {
    // The verse and the chorus's first half: the tune sounds above the bass.
    const std::vector<int> want = tune(
        "D4 B4 A4 G4 D4 D4 D4 D4 B4 A4 G4 E4 E4 C5 B4 A4 F#4 D5 D5 C5 A4 B4 "
        "D4 B4 A4 G4 D4 D4 B4 A4 G4 E4 E4 E4 C5 B4 A4 D5 D5 D5 D5 E5 D5 C5 A4 G4 D5 "
        "B4 B4 B4 B4 B4 B4 B4 D5 G4 A4 B4 C5 C5 C5 C5 C5 B4 B4 B4 B4 B4 A4 A4 B4 A4 D5");
    const int tune_floor = 35;  // E4: the bass of the arrangement stays below it
    std::vector<int> got;
    for (const MelodyItem& it : items) {
        // Tick 192 is where the loop starts, so the introduction is left out.
        if (it.start_tick >= 192 && it.sounds() && it.note >= tune_floor) got.push_back(it.note);
        if (got.size() == want.size()) break;
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 1; i < want.size(); ++i) {
        // Distances from the first note make the key irrelevant: D4 to B4 must be 9 semitones
        // wherever the arrangement puts them.
        EXPECT_EQ(got[i] - got[0], want[i] - want[0]) << "note " << i;
    }
}

}  // namespace
