// The machine's clock and the timer interrupt.
#include <gtest/gtest.h>

#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using tinsel_test::TestMachine;

TEST(Machine, StartsAsThePowerOnLeftIt) {
    TestMachine t;
    EXPECT_EQ(t.machine().now(), 0u);
    EXPECT_EQ(platform::peek(0xF000, 0xFFFE), 0xFF);
    EXPECT_TRUE(platform::interrupts_enabled());
}

}  // namespace
