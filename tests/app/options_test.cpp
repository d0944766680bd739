// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Parses arguments that are expected to be good. A failure is recorded with the parser's message,
// and default options are returned so that the empty optional is never dereferenced. An ASSERT
// would not compile here, as it returns without a value.
app::HostOptions parsed(const Args& args) {
    std::string error;
    auto options = app::parse_options(args, error);
    EXPECT_TRUE(options) << error;
    return options ? *options : app::HostOptions{};
}

// The tail keeps the words that are neither host options nor their values. In the second case "d"
// is consumed by --dir, which leaves a, b, c.
TEST(HostOptions, TheProgramsWordsAreWhatIsLeftInOrder) {
    struct Case {
        Args args;
        Args tail;
    };
    // The first bare "--" ends the host's options and is itself dropped. After it "--dir", "d" and
    // even a second "--" pass through untouched.
    const Case cases[] = {
        {{}, {}},
        {{"a", "--headless", "b", "--dir", "d", "c"}, {"a", "b", "c"}},
        {{"--dir=d", "a"}, {"a"}},
        {{"-x", "-", "/y"}, {"-x", "-", "/y"}},  // only "--" words are the host's
        {{"--headless", "--", "--dir", "d", "--"}, {"--dir", "d", "--"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.args).tail, c.tail);
    // The words are joined by single blanks.
    EXPECT_EQ(app::command_tail({"w1", "w2", "w3"}), "w1 w2 w3");
    EXPECT_EQ(app::command_tail({}), "");
}

TEST(HostOptions, ValuesAndTheirForms) {
    app::HostOptions o = parsed({"--dir", "d", "--data=x", "--machine", "jr", "--adapter=enhanced",
                                 "--speed", "0.1", "--scale", "16", "--trace", "t.txt",
                                 "--trace-ticks", "--no-aspect", "--fullscreen", "--headless"});
    EXPECT_EQ(o.dir, std::filesystem::path("d"));
    EXPECT_EQ(o.data, std::filesystem::path("x"));
    EXPECT_EQ(o.kind, pc::Kind::jr);
    EXPECT_EQ(o.adapter, pc::Adapter::enhanced);
    EXPECT_DOUBLE_EQ(o.speed, 0.1);
    EXPECT_EQ(o.scale, 16);
    EXPECT_EQ(o.trace, std::filesystem::path("t.txt"));
    EXPECT_TRUE(o.trace_ticks);
    EXPECT_FALSE(o.aspect);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.headless);

    const app::HostOptions shop = parsed({"--kiosk", "--display=1", "--fit", "fill", "--volume",
                                          "0", "--autostart", "off", "--print-config"});
    EXPECT_TRUE(shop.kiosk);
    EXPECT_EQ(shop.display, 1);
    EXPECT_EQ(shop.fit, app::Fit::fill);
    // Zero is a valid volume and must stay distinct from the default of 100.
    EXPECT_EQ(shop.volume, 0);
    EXPECT_EQ(shop.autostart, false);
    EXPECT_TRUE(shop.print_config);

    const app::HostOptions defaults = parsed({});
    EXPECT_EQ(defaults.kind, pc::Kind::pc);
    EXPECT_EQ(defaults.adapter, pc::Adapter::cga);
    EXPECT_DOUBLE_EQ(defaults.speed, 1.0);
    // A scale of 0 means that none was given. It cannot be confused with a user's choice, because
    // "--scale 0" is refused.
    EXPECT_EQ(defaults.scale, 0);
    EXPECT_TRUE(defaults.aspect);
    // The directory is an optional, so not given is told apart from any path.
    EXPECT_FALSE(defaults.dir);
    EXPECT_FALSE(defaults.kiosk);
    EXPECT_FALSE(defaults.fit);
    EXPECT_EQ(defaults.volume, 100);
    EXPECT_FALSE(defaults.autostart);
}

// Options that may be repeated add up in command line order, for screenshots as well as for keys.
TEST(HostOptions, RecordingsAndKeys) {
    app::HostOptions o =
        parsed({"--screenshot", "2.5=a.png", "--screenshot=0=b=c.png", "--break-after", "30",
                "--keys", "y{enter}", "--keys", "{break}", "--wav", "s.wav", "--dump-video",
                "v.bin", "--screenshot-at-exit", "e.png"});
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(o.recording.screenshots.size(), 2u);
    EXPECT_DOUBLE_EQ(o.recording.screenshots[0].seconds, 2.5);
    EXPECT_EQ(o.recording.screenshots[0].file, "a.png");
    EXPECT_DOUBLE_EQ(o.recording.screenshots[1].seconds, 0);
    EXPECT_EQ(o.recording.screenshots[1].file, "b=c.png");  // split at the first "="
    EXPECT_EQ(o.recording.break_after_seconds, 30.0);
    EXPECT_EQ(o.recording.wav, std::filesystem::path("s.wav"));
    EXPECT_EQ(o.recording.dump_video, std::filesystem::path("v.bin"));
    EXPECT_EQ(o.recording.screenshot_at_exit, std::filesystem::path("e.png"));
    // Repeated --keys are typed one after the other.
    ASSERT_EQ(o.keys.size(), 3u);
    // "y{enter}" yields two keys and "{break}" a third. Enter is the carriage return code 0x0D,
    // while break is recognised by its type and not by a code.
    EXPECT_EQ(o.keys[0].code, 'y');
    EXPECT_EQ(o.keys[1].code, 0x0D);
    EXPECT_EQ(o.keys[2].type, pc::Key::Type::ctrl_break);
}

// Every refusal must give a message on a single line that contains the text in `says`. Most cases
// ask only for the option's name there, so the rest of their wording may change freely.
TEST(HostOptions, BadCommandLinesSayWhichOption) {
    struct Case {
        Args args;
        std::string says;
    };
    // "nan" needs care in a range check: it compares false with both limits, so a test for too
    // small or too large alone would let it in. "inf" likewise passes a check that has only a
    // lower limit. For screenshots, "5" lacks the "=", "5=" the file and "=a.png" the seconds.
    const Case cases[] = {
        {{"--colour"}, "unknown option --colour"},
        {{"--Headless"}, "unknown option --Headless"},
        {{"--wav"}, "--wav needs a value"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--keys", "{nokey}"}, "--keys"},
        {{"--speed", "0.09"}, "--speed"},
        {{"--speed", "101"}, "--speed"},
        {{"--speed", "fast"}, "--speed"},
        {{"--speed", "nan"}, "--speed"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--scale", "2.5"}, "--scale"},
        {{"--machine", "xt"}, "--machine"},
        {{"--adapter", "vga"}, "--adapter"},
        {{"--music", "y"}, "--music: 'y' is not yes or no"},
        {{"--volume", "101"}, "--volume"},
        {{"--volume", "50.5"}, "--volume"},
        {{"--display", "16"}, "--display"},
        {{"--fit", "stretch"}, "--fit"},
        {{"--autostart", "yes"}, "--autostart: 'yes' is not on or off"},
        {{"--kiosk=yes"}, "--kiosk takes no value"},
        {{"--config", ""}, "--config"},
        {{"--break-after", "-1"}, "--break-after"},
        {{"--break-after", "inf"}, "--break-after"},
        {{"--screenshot", "5"}, "SECONDS=FILE"},
        {{"--screenshot", "5="}, "SECONDS=FILE"},
        {{"--screenshot", "=a.png"}, "--screenshot"},
        {{"--dir", ""}, "--dir"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parse_options(c.args, error)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << "said: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

}  // namespace
