// SPDX-License-Identifier: MIT
#include "music/sequencer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/music/tick_log.h"
#include "tests/support/test_machine.h"

namespace {

using music_test::run_ticks;
using music_test::tick_master;
using music_test::TickSound;

// A note table with round divisors: note n has divisor 1,000 * n (n >= 1).
constexpr std::array<uint16_t, 64> round_divisors = [] {
    std::array<uint16_t, 64> t{};
    // Entry 0 stays 0, and notes 60 to 63 start again from 0, so the plain rule holds for notes 1
    // to 59. The melodies below use notes 1 to 4.
    for (int n = 1; n < 64; ++n) t[n] = uint16_t(1000 * (n % 60));
    return t;
}();

// The articulation tables are the program's own and the tick divisor matches tick_master, so one
// run_ticks period is one tick. The loop position is a byte offset into the melody.
constexpr music::SongHeader header_looping_at(uint16_t loop) {
    return {0, {music::articulation_0, music::articulation_1, music::articulation_2}, 25250, loop};
}

// Holds the song that play() sets up. Header and melody are members so that they outlast play()
// and are still there while the ticks run.
struct Sequencer : ::testing::Test {
    tinsel_test::TestMachine tm;
    music::SongHeader header = header_looping_at(0);
    std::vector<uint8_t> items;

    // The chosen song is state of the music module and would outlive the test. The default is put
    // back before header and items are destroyed.
    ~Sequencer() override { music::play_default_song(); }

    void play(std::vector<uint8_t> melody, uint16_t loop = 0) {
        items = std::move(melody);
        header = header_looping_at(loop);
        // The song is chosen before the start, because starting programs timer 0 with a song's
        // tick divisor.
        music::play_song(header, items, round_divisors);
        music::music_install();
        music::music_start();
    }
};

// What a tick leaves: the speaker on or off, and the divisor it sent timer 2.
TickSound sound(uint16_t d) {
    return {d, true, false};
}
TickSound quiet(uint16_t d) {
    return {d, false, false};
}

// Compares the divisor and the speaker state. The speaker_written field is left out, so its value
// in the expected ticks has no effect.
void expect_ticks(const std::vector<TickSound>& got, const std::vector<TickSound>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].divisor, want[i].divisor) << "tick " << i;
        EXPECT_EQ(got[i].speaker_on, want[i].speaker_on) << "tick " << i;
    }
}

TEST_F(Sequencer, InstallHooksTheTickAndStartSetsTheTickRate) {
    const platform::Vector before = platform::dos_get_vector(0x1C);
    music::music_install();
    EXPECT_EQ(platform::dos_get_vector(0x1C), &music::music_tick);
    EXPECT_EQ(music::music_playing(), 0);

    tm.ports().clear();
    music::music_start();
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const auto& a : tm.ports()) {
        if (a.write) writes.push_back({a.port, a.value});
    }
    // 0x36 sets timer 0 to take a low byte and then a high byte. 25250 is 0x62A2, so 0xA2 goes out
    // before 0x62.
    const std::vector<std::pair<uint16_t, uint8_t>> want = {
        {0x43, 0x36}, {0x40, 25250 & 0xFF}, {0x40, 25250 >> 8}};
    EXPECT_EQ(writes, want);
    EXPECT_EQ(music::music_playing(), 0xFF);

    music::music_stop();
    music::music_remove();
    EXPECT_EQ(platform::dos_get_vector(0x1C), before);
}

TEST_F(Sequencer, EveryTickAcknowledgesTheInterruptEvenWhenNotPlaying) {
    music::music_install();
    tm.ports().clear();
    // Without a start the timer keeps its standard period of 65536 counts, at 12 master ticks a
    // count, so three ticks fall into this time.
    tm.machine().idle(65536 * 12 * 3);
    int eois = 0;
    for (const auto& a : tm.ports()) {
        EXPECT_TRUE(a.port == 0x20 || !a.write) << "port " << a.port;
        if (a.write && a.port == 0x20 && a.value == 0x20) ++eois;
    }
    EXPECT_EQ(eois, 3);
}

TEST_F(Sequencer, LengthThreeNoteUnderTableZero) {
    // Note 4 (4,000) for 3 ticks, then note 2 (2,000).
    play({0x04, 3, 0x02, 5, 0xFF, 0xFF});
    // Table 0 plays one tick as written, then 0x91 halves the divisor, an octave up, and 0xF0 is
    // silence. Timer 2 still gets the divisor on the quiet tick.
    expect_ticks(run_ticks(tm, 4), {sound(4000), sound(2000), quiet(2000), sound(2000)});
}

TEST_F(Sequencer, ArticulationTablesShapeEachNote) {
    struct Case {
        uint8_t select;
        std::vector<TickSound> want;
    };
    // The low four bits of a step are its ticks: 0x02 in table 1 holds 4,000 for two. Steps build
    // on each other: in table 2, 0x91 makes 2,000 of 4,000, and 0x11 adds half of that to give
    // 3,000.
    const std::vector<Case> cases = {
        {0xC0, {sound(4000), sound(2000), quiet(2000), quiet(2000), sound(1000)}},
        {0xC1, {sound(4000), sound(4000), quiet(4000), quiet(4000), sound(1000)}},
        {0xC2, {sound(2000), sound(3000), quiet(3000), quiet(3000), sound(500)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.select));
        play({c.select, 0x04, 4, 0x01, 4, 0xFF, 0xFF});
        expect_ticks(run_ticks(tm, 5), c.want);
        music::music_stop();
    }
}

TEST_F(Sequencer, NoteOfLengthOneTakesOnlyItsFirstStep) {
    play({0xC2, 0x04, 1, 0x02, 1, 0xFF, 0xFF});
    // The second note gives 1,000, half of its 2,000, so each note begins at the table's first
    // step again.
    expect_ticks(run_ticks(tm, 2), {sound(2000), sound(1000)});
}

TEST_F(Sequencer, Glides) {
    struct Case {
        const char* name;
        std::vector<uint8_t> melody;
        std::vector<TickSound> want;
    };
    // A glide's step is the distance to the target divided by its length, with the fraction
    // dropped: -1,000 / 3 is -333. Into select 1 the target is note 1, so the step is (1,000 -
    // 4,000) / 3 = -1,000. The speaker stays on throughout, whatever the table says.
    const std::vector<Case> cases = {
        // 4,000 to 3,000 over 3 ticks: step -333; the target follows.
        {"to a note",
         {0x84, 3, 0x03, 6, 0xFF, 0xFF},
         {sound(4000), sound(3667), sound(3334), sound(3000), sound(1500)}},
        // Into a select: the target is its low six bits, note 0 (divisor 0) here.
        {"into select 0",
         {0x84, 3, 0xC0, 0x04, 6, 0xFF, 0xFF},
         {sound(4000), sound(2667), sound(1334), sound(4000), sound(2000)}},
        {"into select 1",
         {0x84, 3, 0xC1, 0x04, 6, 0xFF, 0xFF},
         {sound(4000), sound(3000), sound(2000), sound(4000), sound(4000)}},
        // Rising, and a short note after it takes the glide's length.
        {"up, then a short note",
         {0x82, 2, 0x44, 0x01, 9, 0xFF, 0xFF},
         {sound(2000), sound(3000), sound(4000), sound(2000), sound(1000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.melody);
        expect_ticks(run_ticks(tm, int(c.want.size())), c.want);
        music::music_stop();
    }
}

TEST_F(Sequencer, SelectsTakeNoTimeAndTheLastOneWins) {
    // Table 2 shapes the first note and table 1 the second. The short note 0x44 keeps the length 3
    // across the two selects.
    play({0xC1, 0xC2, 0x04, 3, 0xC0, 0xC1, 0x44, 0xFF, 0xFF});
    expect_ticks(run_ticks(tm, 6),
                 {sound(2000), sound(3000), quiet(3000), sound(4000), sound(4000), quiet(4000)});
}

TEST_F(Sequencer, EndMarkerGoesOnAtTheLoopInTheSameTick) {
    // Introduction 0x01 (3 ticks), loop at byte 2: 0x02 for 3 ticks.
    play({0x01, 3, 0x02, 3, 0xFF, 0xFF}, 2);
    const auto ticks = run_ticks(tm, 9);
    // Tick 7 reads the end marker and already sounds note 2 again, so the loop adds no gap.
    expect_ticks(ticks, {sound(1000), sound(500), quiet(500), sound(2000), sound(1000), quiet(1000),
                         sound(2000), sound(1000), quiet(1000)});
}

TEST_F(Sequencer, LoopFlagClearedStopsAtTheEnd) {
    play({0x02, 2, 0xFF, 0xFF});
    // The loop flag is on after play(), so a single toggle clears it.
    music::music_toggle_loop();
    // The third tick reads the end marker, stops and leaves timer 2 alone.
    expect_ticks(run_ticks(tm, 3), {sound(2000), sound(1000), {std::nullopt, false, true}});
    EXPECT_EQ(music::music_playing(), 0);
    music::music_wait();  // returns at once
}

TEST_F(Sequencer, WaitLastsUntilTheMelodyStops) {
    play({0x02, 5, 0xFF, 0xFF});
    // A looping melody would not reach its stop, and the wait below depends on that stop.
    music::music_toggle_loop();
    const uint64_t before = tm.machine().now();
    music::music_wait();
    EXPECT_EQ(music::music_playing(), 0);
    // The sixth tick reads the end marker.
    EXPECT_NEAR(double(tm.machine().now() - before) / tick_master, 6.0, 0.05);
}

TEST_F(Sequencer, RestartDuringANoteReadsTheFirstItemAtTheNextTick) {
    play({0x04, 9, 0x02, 9, 0xFF, 0xFF});
    // Nine ticks of note 4 and three of note 2. The restart must drop the six that are left.
    run_ticks(tm, 12);  // into the second note
    music::music_start();
    expect_ticks(run_ticks(tm, 2), {sound(4000), sound(2000)});
}

TEST_F(Sequencer, StopSilencesAndGivesTheTimerItsStandardRate) {
    play({0x04, 9, 0xFF, 0xFF});
    run_ticks(tm, 1);
    tm.ports().clear();
    music::music_stop();
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const auto& a : tm.ports()) {
        if (a.write) writes.push_back({a.port, a.value});
    }
    // The speaker goes off first, then timer 0 gets its mode byte and a count of 0, which the
    // timer chip takes as 65536.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].first, 0x61);
    EXPECT_EQ(writes[0].second & 3, 0);
    EXPECT_EQ(writes[1], (std::pair<uint16_t, uint8_t>{0x43, 0x36}));
    EXPECT_EQ(writes[2], (std::pair<uint16_t, uint8_t>{0x40, 0}));
    EXPECT_EQ(writes[3], (std::pair<uint16_t, uint8_t>{0x40, 0}));

    // Ticks now come at 18.2 a second and touch neither timer 2 nor the speaker.
    tm.ports().clear();
    const uint64_t t0 = tm.machine().now();
    // The extra 1,000 master ticks leave room for the second tick to fall inside the wait.
    tm.machine().idle(65536 * 12 * 2 + 1000);
    std::vector<uint64_t> eoi_times;
    for (const auto& a : tm.ports()) {
        if (!a.write) continue;
        EXPECT_EQ(a.port, 0x20);
        eoi_times.push_back(a.time - t0);
    }
    ASSERT_EQ(eoi_times.size(), 2u);
    // The distance between two ticks is measured, since the first one depends on when the timer
    // was set.
    EXPECT_NEAR(double(eoi_times[1] - eoi_times[0]), 65536.0 * 12, 100);
}

TEST_F(Sequencer, SpeakerSwitchKeepsTheOtherBitsOfPort61) {
    platform::out(0x61, 0x30);
    play({0x04, 3, 0xFF, 0xFF});
    run_ticks(tm, 3);
    std::vector<uint8_t> values;
    for (const auto& a : tm.ports()) {
        if (a.write && a.port == 0x61) values.push_back(a.value);
    }
    // The first 0x30 is the test's own write. The second tick sounds too but writes nothing, as
    // the speaker is already on.
    EXPECT_EQ(values, (std::vector<uint8_t>{0x30, 0x33, 0x30}));
}

TEST(PitchStep, OnTheDivisor) {
    struct Case {
        uint16_t divisor;
        uint8_t step;
        uint16_t want;
    };
    // Bit 7 of the step picks up, a smaller divisor, or down, and bits 4 to 6 give n. The change
    // is the divisor divided by 2 to the power n: 0x20 adds 1,000 / 4 = 250.
    const Case cases[] = {
        {1000, 0x10, 1500},    // down, n = 1: a fifth down
        {1000, 0xA0, 750},     // up, n = 2: a fourth up
        {1000, 0x20, 1250},    // down, n = 2: a major third down
        {1001, 0x90, 500},     // up, n = 1: the bit shifted out is dropped
        {1000, 0x30, 1125},    // down, n = 3
        {1000, 0xB0, 875},     // up, n = 3
        {60000, 0x10, 24464},  // 90,000 wraps in 16 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(music::pitch_step(c.divisor, c.step), c.want)
            << c.divisor << " step " << std::hex << int(c.step);
    }
}

}  // namespace
