// SPDX-License-Identifier: MIT
#include "scenes/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string_view>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "runtime/heap.h"
#include "scenes/random.h"
#include "tests/scenes/scene_fixture.h"
#include "tests/support/test_machine.h"

namespace {

using namespace scenes_test;

class TransitionTest : public ::testing::Test {
  protected:
    TransitionTest() {
        graphics::set_mode(4);
        graphics::select_palette(5);
    }
    // The generator's state after n more values from (lo, hi).
    static std::pair<uint16_t, uint16_t> state_after(uint16_t lo, uint16_t hi, uint32_t n) {
        const uint16_t keep_lo = scenes::rand_lo, keep_hi = scenes::rand_hi;
        scenes::rand_lo = lo;
        scenes::rand_hi = hi;
        for (uint32_t i = 0; i < n; ++i) scenes::rand16();
        const std::pair<uint16_t, uint16_t> state{scenes::rand_lo, scenes::rand_hi};
        scenes::rand_lo = keep_lo;
        scenes::rand_hi = keep_hi;
        return state;
    }
    tinsel_test::TestMachine machine_;
};

// Painted with exclusive-or, a cell painted twice would vanish: so a
// rectangle that comes out whole, with nothing around it, had each of its
// cells painted exactly once. The generator gives one value per cell.
TEST_F(TransitionTest, DissolvePaintsEveryCellOfTheRectangleOnce) {
    struct Case {
        uint16_t x, y, width, height, phases;
        uint16_t filled_width;  // pixels: the width taken up to whole cells
    };
    constexpr std::array<Case, 5> cases{{
        {0, 31, 300, 140, 8, 300},
        {140, 59, 112, 76, 15, 112},
        {8, 10, 13, 5, 3, 16},  // not a multiple of 4: extended to the next cell
        {100, 190, 6, 10, 4, 8},
        {4, 0, 4, 1, 1, 4},
    }};
    for (const Case& c : cases) {
        graphics::clear_screen(0);
        graphics::gs.xor_mode = 1;
        graphics::gs.draw_colour = 3;
        const uint16_t lo = scenes::rand_lo, hi = scenes::rand_hi;
        graphics::move_to(c.x, c.y);
        scenes::dissolve_fill(c.width, c.height, c.phases);
        graphics::gs.xor_mode = 0;

        SCOPED_TRACE(::testing::Message()
                     << "dissolve " << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        int wrong = 0;
        for (uint16_t y = 0; y < 200; ++y) {
            for (uint16_t x = 0; x < 320; ++x) {
                const bool inside =
                    x >= c.x && x < c.x + c.filled_width && y >= c.y && y < c.y + c.height;
                if (pixel(x, y) != (inside ? 3 : 0)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        const uint32_t cells = uint32_t(c.filled_width / 4) * c.height;
        EXPECT_EQ(std::make_pair(scenes::rand_lo, scenes::rand_hi), state_after(lo, hi, cells));
        EXPECT_TRUE(heap_empty());
    }
}

TEST_F(TransitionTest, DissolvePhasesAreDealtInTurnThenShuffled) {
    const uint16_t buffer = runtime::alloc(10500);
    scenes::deal_dissolve_phases(buffer, 10500, 8);
    std::array<int, 8> per_phase{};
    for (uint16_t i = 0; i < 10500; ++i) ++per_phase.at(runtime::data_area[uint16_t(buffer + i)]);
    EXPECT_EQ(per_phase, (std::array<int, 8>{1313, 1313, 1313, 1313, 1312, 1312, 1312, 1312}));
    runtime::release(buffer);

    // Three cells from the start state: the values 56853, 62817 and 61679
    // give the partners 0, 0 and 2. Each cell draws its partner from all
    // three, not only from itself onwards.
    scenes::reset_random();
    const uint16_t three = runtime::alloc(3);
    scenes::deal_dissolve_phases(three, 3, 3);
    EXPECT_EQ(runtime::data_area[three], 1);
    EXPECT_EQ(runtime::data_area[three + 1], 0);
    EXPECT_EQ(runtime::data_area[three + 2], 2);
    runtime::release(three);

    // The turns' bytes for any number of phases: more phases than cells,
    // more than a byte holds (the byte wraps), 0 (the 16-bit count wraps:
    // the cell's index as a byte), and a buffer that wraps at the data
    // area's end.
    struct Case {
        uint16_t buffer, cells, phases;
    };
    constexpr std::array<Case, 6> cases{{
        {0x4000, 5, 9},
        {0x4000, 700, 300},
        {0x4000, 1000, 0},
        {0x4000, 1, 1},
        {0x4000, 4097, 2},
        {0xFFF0, 40, 3},
    }};
    for (const Case& c : cases) {
        std::array<int, 256> want{}, got{};
        for (uint32_t i = 0, phase = 0; i < c.cells; ++i) {
            ++want[phase & 0xFF];
            if (++phase == (c.phases == 0 ? 0x10000u : c.phases)) phase = 0;
        }
        scenes::deal_dissolve_phases(c.buffer, c.cells, c.phases);
        for (uint16_t i = 0; i < c.cells; ++i) ++got[runtime::data_area[uint16_t(c.buffer + i)]];
        EXPECT_EQ(got, want) << c.cells << " cells, " << c.phases << " phases";
    }
}

// Where nothing watches the machine, a dissolve's cells are drawn by
// stores, and its charges (the scan's, the draws', the generator's) and a
// reveal order's go in runs up to what falls due: each must come out as
// the one a work hook watches, which takes every charge and draw one by
// one. The same time, screen, data area, position and generator at the end
// and at events on the way, falling due where a charge ends or a tick to
// either side, on each machine kind; a dissolve with exclusive-or and one
// partly off the screen too (there the draws go their own way).
TEST(ChargeRuns, ComeOutAsWatchedChargeByCharge) {
    struct Case {
        bool reveal;  // reveal_prepare of a picture width x height, or the dissolve
        uint16_t x, y, width, height, phases;
        uint8_t xor_mode;
        uint8_t mode = 4;  // 5: eight pixels a byte, two cells to a byte
    };
    constexpr std::array<Case, 7> cases{{
        {false, 0, 31, 300, 140, 8, 0},
        {false, 8, 10, 13, 5, 1, 0},
        {false, 140, 59, 112, 76, 15, 1},
        {false, 300, 190, 40, 16, 3, 0},
        {false, 2, 20, 600, 30, 5, 0, 5},
        {true, 0, 0, 160, 50, 0, 0},
        {true, 0, 0, 40, 4, 0, 0},
    }};
    struct Seen {
        uint64_t time;
        Screen screen;
        size_t data_area;
        uint16_t x, y, lo, hi;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [] {
        const graphics::GraphicsState& gs = graphics::gs;
        const auto& data = runtime::data_area;
        const size_t data_hash = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        return Seen{pc::current().now(), snapshot(),      data_hash,      gs.position_x,
                    gs.position_y,       scenes::rand_lo, scenes::rand_hi};
    };
    // The case on a fresh machine, with events at these ticks from its
    // start: what each event saw, then the end; the charges it made.
    const auto run = [&](pc::Kind kind, const Case& c, tinsel_test::Watching watching,
                         const std::vector<uint64_t>& events, std::vector<uint64_t>* charge_ends) {
        tinsel_test::TestMachine machine(kind, pc::Adapter::cga, watching);
        graphics::set_mode(c.mode);
        if (c.mode == 4) graphics::select_palette(5);
        graphics::gs.draw_colour = c.mode == 5 ? 1 : 2;
        graphics::gs.xor_mode = c.xor_mode;
        const graphics::Picture picture =
            c.reveal ? heap_picture(patterned("p", c.width, c.height, 5)) : graphics::Picture{};
        std::vector<Seen> seen_at;
        const uint64_t start = machine.machine().now();
        for (const uint64_t at : events) {
            machine.machine().at(start + at, [&] { seen_at.push_back(seen()); });
        }
        graphics::move_to(c.x, c.y);
        if (c.reveal) {
            scenes::reveal_prepare(picture);
        } else {
            scenes::dissolve_fill(c.width, c.height, c.phases);
        }
        seen_at.push_back(seen());
        if (charge_ends) {
            for (const tinsel_test::Charge& charge : machine.charges()) {
                if (charge.time > start) charge_ends->push_back(charge.time - start);
            }
        }
        if (c.reveal) {
            scenes::reveal_release();
            runtime::release(picture.addr);
        }
        EXPECT_TRUE(heap_empty());
        return seen_at;
    };
    for (const pc::Kind kind : {pc::Kind::pc, pc::Kind::jr, pc::Kind::at}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << int(kind) << (c.reveal ? ", reveal " : ", dissolve ")
                         << c.width << "x" << c.height << " at " << c.x << "," << c.y << " in mode "
                         << int(c.mode));
            std::vector<uint64_t> ends;
            run(kind, c, tinsel_test::Watching::ports_and_work, {}, &ends);
            ASSERT_GT(ends.size(), 40u);
            std::vector<uint64_t> events;
            for (size_t i = ends.size() / 60, n = 0; i < ends.size(); i += ends.size() / 60 + 7) {
                events.push_back(ends[i] + n++ % 3 - 1);  // a tick before, at, after
            }
            const std::vector<Seen> watched =
                run(kind, c, tinsel_test::Watching::ports_and_work, events, nullptr);
            EXPECT_EQ(watched.size(), events.size() + 1);
            EXPECT_TRUE(run(kind, c, tinsel_test::Watching::nothing, events, nullptr) == watched);
        }
    }
}

// With one phase every cell is painted in index order: halfway through, the
// painted cells are the first rows, bottom up, and the start of the next
// one, left to right.
TEST_F(TransitionTest, DissolveWithOnePhasePaintsInIndexOrder) {
    constexpr uint16_t x0 = 40, y0 = 20, cols = 10, rows = 10;
    graphics::gs.draw_colour = 2;
    const uint64_t start = machine_.machine().now();
    graphics::move_to(x0, y0);
    scenes::dissolve_fill(cols * 4, rows, 1);
    const uint64_t duration = machine_.machine().now() - start;
    EXPECT_EQ(graphics::gs.position_x, x0 + 4 * (cols - 1)) << "the last cell painted";
    EXPECT_EQ(graphics::gs.position_y, y0 + rows - 1);

    // The shuffle comes first; halfway through the painting is after it.
    const uint64_t shuffle_start = machine_.machine().now();
    const uint16_t buffer = runtime::alloc(cols * rows);
    scenes::deal_dissolve_phases(buffer, cols * rows, 1);
    runtime::release(buffer);
    const uint64_t shuffle = machine_.machine().now() - shuffle_start;
    ASSERT_LT(shuffle, duration);

    graphics::clear_screen(0);
    std::optional<Screen> halfway;
    machine_.machine().at(machine_.machine().now() + shuffle + (duration - shuffle) / 2,
                          [&] { halfway = snapshot(); });
    graphics::move_to(x0, y0);
    scenes::dissolve_fill(cols * 4, rows, 1);
    ASSERT_TRUE(halfway);

    int painted = 0;
    bool gap = false;
    for (uint16_t j = 0; j < cols * rows; ++j) {
        const uint8_t cell =
            byte_of(*halfway, uint16_t(x0 / 4 + j % cols), uint16_t(y0 + j / cols));
        if (cell == 0xAA) {
            EXPECT_FALSE(gap) << "cell " << j << " painted after an unpainted one";
            ++painted;
        } else {
            EXPECT_EQ(cell, 0);
            gap = true;
        }
    }
    EXPECT_GT(painted, 10);
    EXPECT_LT(painted, 90);
}

// A screen whose every byte says where it stood, and a picture 36 bytes a
// row whose width field and offsets say nothing true: the scroll goes by
// the row length alone.
TEST_F(TransitionTest, ScrollInMovesTheScreenLeftOneByteColumnPerStep) {
    const auto original = [](uint16_t column, uint16_t y) { return uint8_t(column * 3 + y); };
    for (uint16_t y = 0; y < 200; ++y) {
        for (uint16_t c = 0; c < 80; ++c) screen_byte(c, y) = original(c, y);
    }
    Pic ribbon = patterned("ribbon", 144, 3, 0x40);
    const graphics::Picture picture = heap_picture(ribbon);
    runtime::set_word_at(uint16_t(picture.addr + 2), 20);  // width
    runtime::set_word_at(uint16_t(picture.addr + 6), 8);   // x offset
    runtime::set_word_at(uint16_t(picture.addr + 8), 5);   // y offset
    const uint16_t heap_break = runtime::heap.heap_break;

    const size_t mark = machine_.ports().size();
    scenes::scroll_in(picture, 10);
    int retrace_waits = 0;  // each ends with the one status read that finds bit 3 set
    for (size_t i = mark; i < machine_.ports().size(); ++i) {
        const tinsel_test::PortAccess& a = machine_.ports()[i];
        retrace_waits += !a.write && a.port == 0x3DA && (a.value & 0x08) != 0;
    }
    EXPECT_EQ(retrace_waits, 36) << "one wait a step";

    for (uint16_t y = 0; y < 200; ++y) {
        for (uint16_t c = 0; c < 80; ++c) {
            uint8_t want = c < 44 ? original(uint16_t(c + 36), y) : original(79, y);
            if (c >= 44 && y >= 10 && y < 13) want = ribbon.data[size_t(y - 10) * 36 + (c - 44)];
            ASSERT_EQ(screen_byte(c, y), want) << "byte column " << c << " at y " << y;
        }
    }
    EXPECT_EQ(runtime::heap.heap_break, heap_break) << "the strip or a capture stayed";
    runtime::release(picture.addr);
}

TEST_F(TransitionTest, ScrollInOfAPictureWithoutRowsChangesNothing) {
    graphics::clear_screen(2);
    const graphics::Picture picture = heap_picture(Pic{"empty", 16, 0, {}});
    const Screen before = snapshot();
    scenes::scroll_in(picture, 0);
    EXPECT_EQ(snapshot(), before);
    runtime::release(picture.addr);
    EXPECT_TRUE(heap_empty());
}

// The picture emerges from a block of draw_colour; at the end it stands
// whole at the position plus its offsets, and nothing around it changed.
TEST_F(TransitionTest, RevealRunDrawsThePictureInItsSteps) {
    struct Case {
        uint16_t width, height, steps;
        uint16_t draws;
        uint16_t x_offset, y_offset;
    };
    constexpr std::array<Case, 5> cases{{
        {144, 84, 200, 202, 0, 0},  // 3,024 bytes: 200 draws of 15, then 15 and 9
        {40, 15, 200, 150, 0, 0},   // 150 bytes: one a draw
        {80, 10, 200, 200, 8, 4},   // 200 bytes: exactly one a draw, drawn with the offsets
        {64, 25, 200, 200, 0, 0},   // 400 bytes: 2 a draw
        {16, 3, 5, 6, 0, 0},        // 12 bytes in 5 steps: 5 of 2, then 2
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " in " << c.steps);
        graphics::clear_screen(0);
        Pic pic = patterned("name", c.width, c.height, 0x11);
        pic.x_offset = c.x_offset;
        pic.y_offset = c.y_offset;
        const graphics::Picture picture = heap_picture(pic);
        scenes::reveal_prepare(picture);
        graphics::gs.draw_colour = 1;
        graphics::move_to(140, 80);
        EXPECT_EQ(scenes::reveal_run(picture, c.steps), c.draws);

        const uint16_t column = uint16_t((140 + c.x_offset) / 4),
                       bottom = uint16_t(80 + c.y_offset);
        EXPECT_TRUE(picture_at(pic, column, bottom));
        int outside = 0;
        for (uint16_t y = 0; y < 200; ++y) {
            for (uint16_t b = 0; b < 80; ++b) {
                const bool inside = b >= column && b < column + stride_of(c.width) && y >= bottom &&
                                    y < bottom + c.height;
                if (!inside && screen_byte(b, y) != 0) ++outside;
            }
        }
        EXPECT_EQ(outside, 0);
        scenes::reveal_release();
        runtime::release(picture.addr);
        EXPECT_TRUE(heap_empty());
    }
}

// The first draw puts the whole block down with `per` bytes of the picture
// already in it. Drawn with exclusive-or over black, a byte of colour 0
// revealed from a block of colour 3 ends white when it was revealed in an
// even-numbered draw: 40 bytes in 13 steps are 3 a draw in draws 1 to 13
// and the last one in draw 14, so 6 x 3 + 1 bytes end white.
TEST_F(TransitionTest, RevealEmergesFromABlockOfDrawColour) {
    const graphics::Picture picture = heap_picture(solid("name", 16, 10, 0x00));
    scenes::reveal_prepare(picture);
    graphics::clear_screen(0);
    graphics::gs.xor_mode = 1;
    graphics::gs.draw_colour = 3;
    graphics::move_to(0, 0);
    EXPECT_EQ(scenes::reveal_run(picture, 13), 14);
    graphics::gs.xor_mode = 0;
    int white = 0;
    for (uint16_t y = 0; y < 10; ++y) {
        for (uint16_t b = 0; b < 4; ++b) {
            white += screen_byte(b, y) == 0xFF;
            EXPECT_TRUE(screen_byte(b, y) == 0xFF || screen_byte(b, y) == 0x00);
        }
    }
    EXPECT_EQ(white, 19);
    scenes::reveal_release();
    runtime::release(picture.addr);
}

TEST_F(TransitionTest, RevealOrderIsAPermutationReplacedByTheNextPrepare) {
    const graphics::Picture picture = heap_picture(patterned("p", 40, 10, 1));  // 100 bytes
    scenes::reveal_prepare(picture);
    const uint16_t first = scenes::reveal_order;
    ASSERT_NE(first, 0);
    std::vector<uint16_t> order;
    for (uint16_t i = 0; i < 100; ++i) order.push_back(runtime::word_at(uint16_t(first + 2 * i)));
    std::vector<uint16_t> identity(100);
    std::iota(identity.begin(), identity.end(), uint16_t{0});
    EXPECT_NE(order, identity);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, identity);

    const uint16_t heap_break = runtime::heap.heap_break;
    scenes::reveal_prepare(picture);
    EXPECT_EQ(scenes::reveal_order, first) << "the first order was not given back";
    EXPECT_EQ(runtime::heap.heap_break, heap_break);

    scenes::reveal_release();
    EXPECT_EQ(scenes::reveal_order, 0);
    scenes::reveal_release();  // none left: nothing to give back
    runtime::release(picture.addr);
    EXPECT_TRUE(heap_empty());
}

// No pair of different bytes to swap: the order stays as made, and the
// reveal still works.
TEST_F(TransitionTest, RevealOfPicturesWithFewerThanTwoBytes) {
    const Pic one = solid("one", 4, 1, 0x1B);
    const graphics::Picture picture = heap_picture(one);
    const uint16_t lo = scenes::rand_lo;
    scenes::reveal_prepare(picture);
    EXPECT_EQ(scenes::rand_lo, lo) << "no random numbers to draw";
    EXPECT_EQ(runtime::word_at(scenes::reveal_order), 0);
    graphics::move_to(8, 8);
    EXPECT_EQ(scenes::reveal_run(picture, 200), 1);
    EXPECT_EQ(screen_byte(2, 8), 0x1B);

    const graphics::Picture empty = heap_picture(Pic{"none", 4, 0, {}});
    scenes::reveal_prepare(empty);
    EXPECT_EQ(scenes::reveal_run(empty, 200), 0);
    EXPECT_EQ(scenes::reveal_run(picture, 0), 0);
    EXPECT_EQ(scenes::reveal_run(graphics::Picture{}, 200), 0);
    scenes::reveal_release();
    runtime::release(empty.addr);
    runtime::release(picture.addr);
    EXPECT_TRUE(heap_empty());
}

}  // namespace
