// SPDX-License-Identifier: MIT
// The start-up's memory limit and command-line split.
#include "runtime/startup.h"

#include <gtest/gtest.h>

namespace {

TEST(Startup, MemoryLimitIsDosMemoryLessAReserveCappedAt64K) {
    struct Case {
        uint16_t top, data;
        uint32_t limit;
    };
    const Case cases[] = {
        {0xA000, 0x1000, 0x10000},             // plenty: the data area's 64 KB
        {0x1400, 0x1000, (0x400 - 96) * 16u},  // less than 64 KB above the data
        {0x1000 + 96, 0x1000, 0},              // nothing left after the reserve
        {0x0F00, 0x1000, 0},                   // DOS's top below the data area
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime::memory_limit(c.top, c.data), c.limit) << std::hex << c.top;
    }
}

TEST(Startup, CommandTailSplitsAtBlanksAndTabsInLowerCase) {
    const auto words = runtime::split_command_tail("  One\tTWO  three-4 \t");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "one");
    EXPECT_EQ(words[1], "two");
    EXPECT_EQ(words[2], "three-4");
    EXPECT_TRUE(runtime::split_command_tail("").empty());
    EXPECT_EQ(runtime::split_command_tail("\xC4X")[0], "\xC4x") << "only A to Z are lowered";
}

}  // namespace
