// SPDX-License-Identifier: MIT
// The tree keeps the layer rules, and the checker sees each kind of breach.
#include "tests/tree/layer_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// One described breach per line, used as the message of a failed check; empty when there are none.
std::string all(const std::vector<layer_rules::Breach>& breaches) {
    std::string text;
    for (const auto& breach : breaches) text += layer_rules::describe(breach) + "\n";
    return text;
}

TEST(LayerRules, TheTreeKeepsThem) {
    // Walks the real source tree, this test file included, so its own text has to keep the rules
    // too.
    const auto breaches = layer_rules::check_tree(TINSEL_SOURCE_DIR);
    EXPECT_TRUE(breaches.empty()) << all(breaches);
}

TEST(LayerRules, EachKindOfIncludeIsJudged) {
    // An SDL call, made of two literals so that this file itself makes none.
    const std::string sdl_call = std::string("    SDL_") + "Delay(10);";
    // Holds bare pointers, into literals or into sdl_call, which must therefore outlive the table.
    struct Case {
        const char* file;
        const char* line;
        const char* breach;  // a part of the rule's text; "" when the line keeps the rules
    };
    // Each include here sits inside a string behind a brace, so its line does not begin with '#'
    // and check_tree does not take it for an include of this file.
    const Case cases[] = {
        // The ladder: down and sideways, never up.
        {"graphics/picture.cpp", "#include \"runtime/heap.h\"", ""},
        {"scenes/stage.cpp", "#include \"music/delay.h\"", ""},
        {"control/demo.cpp", "#include \"scenes/scenes.h\"", ""},
        {"graphics/text.cpp", "#include \"graphics/modes.h\"", ""},
        {"graphics/picture.cpp", "#include \"control/demo.h\"", "upward"},
        {"runtime/heap.cpp", "#include \"graphics/modes.h\"", "upward"},
        {"piclib/piclib.cpp", "  #  include \"scenes/scenes.h\"", "upward"},
        {"music/delay.h", "#include \"piclib/piclib.h\"", "upward"},
        // The platform: its interface only.
        {"scenes/bpic.cpp", "#include \"platform/platform.h\"", ""},
        {"scenes/bpic.cpp", "#include \"platform/pc/machine.h\"", "only platform/platform.h"},
        {"runtime/runtime.cpp", "#include \"platform/headless/recorder.h\"",
         "only platform/platform.h"},
        // Host code stays out of the program.
        {"control/save_name.cpp", "#include \"formats/libfile.h\"", "outside the program"},
        {"control/demo.cpp", "#include \"data/default_data.h\"", "outside the program"},
        {"music/sequencer.cpp", "#include <array>", ""},
        {"music/sequencer.cpp", "#include <cstdio>", "host header <cstdio>"},
        {"runtime/runtime.cpp", "#include <stdio.h>", "host header"},
        {"piclib/piclib.h", "#include <fstream>", "host header"},
        {"control/setup.cpp", "#include <iostream>", "host header"},
        {"graphics/modes.cpp", "#include <filesystem>", "host header"},
        {"piclib/picture_file.cpp", "#include <png.h>", "host header"},
        {"scenes/title.cpp", "#include <chrono>", "host header"},
        // The emulated PC: itself and the interface.
        {"platform/pc/bios.cpp", "#include \"platform/pc/machine_impl.h\"", ""},
        {"platform/pc/bios.cpp", "#include \"platform/platform.h\"", ""},
        {"platform/pc/bios.cpp", "#include <fstream>", ""},
        {"platform/pc/memory.cpp", "#include \"runtime/heap.h\"", "platform/pc includes"},
        {"platform/pc/machine.cpp", "#include \"platform/capture/png.h\"", "platform/pc includes"},
        {"platform/pc/sound.cpp", "#include \"formats/png_io.h\"", "platform/pc includes"},
        {"platform/pc/display.cpp", "#include <png.h>", "platform/pc includes <png.h>"},
        // SDL: the window's folder and its tests.
        {"platform/sdl/window.cpp", "#include <SDL.h>", ""},
        {"tests/platform/sdl/window_test.cpp", "#include <SDL.h>", ""},
        {"app/main.cpp", "#include <SDL.h>", "SDL outside"},
        {"platform/headless/frontend.cpp", "#include <SDL2/SDL_audio.h>", "SDL outside"},
        {"platform/pc/sound.cpp", sdl_call.c_str(), "SDL outside"},
        {"platform/sdl/audio.cpp", sdl_call.c_str(), ""},
        {"platform/pc/sound.h", "// The SDL audio device takes the same samples.", ""},
        {"graphics/text.cpp", "// #include <cstdio> would be wrong here", ""},
    };
    for (const Case& c : cases) {
        // The newline in front puts the judged line at number 2, which shows that lines are
        // counted and not just reported as 1.
        const auto breaches = layer_rules::check_source(c.file, std::string("\n") + c.line + "\n");
        const std::string seen = all(breaches);
        // Made a std::string because == on two const char pointers would compare addresses, not
        // characters.
        if (std::string(c.breach).empty()) {
            EXPECT_TRUE(breaches.empty()) << c.file << ": " << c.line << "\n" << seen;
        } else {
            // Fatal, since breaches[0] is read next and must exist. A failure here ends the whole
            // test, whereas a failed EXPECT lets the remaining cases run.
            ASSERT_EQ(breaches.size(), 1u) << c.file << ": " << c.line << "\n" << seen;
            EXPECT_EQ(breaches[0].line, 2) << c.line;
            // Only a part of the message is compared, so the wording around it can change without
            // touching the table.
            EXPECT_NE(breaches[0].what.find(c.breach), std::string::npos)
                << c.file << ": " << c.line << "\n"
                << seen;
        }
    }
}

// Covers both signs that check_cmake looks for, the find_package call and the "SDL2::" target, and
// the one folder where they are allowed.
TEST(LayerRules, SdlsPackageOnlyInTheWindowsFolder) {
    EXPECT_TRUE(
        layer_rules::check_cmake("platform/sdl/CMakeLists.txt", "find_package(SDL2 REQUIRED)\n")
            .empty());
    // The blank after the parenthesis is deliberate input: check_cmake has to skip it to reach the
    // package name.
    EXPECT_EQ(
        layer_rules::check_cmake("app/CMakeLists.txt", "find_package( SDL2 REQUIRED)\n").size(),
        1u);
    EXPECT_EQ(layer_rules::check_cmake("platform/headless/CMakeLists.txt",
                                       "target_link_libraries(x PRIVATE SDL2::SDL2)\n")
                  .size(),
              1u);
    // Linking the project's own tinsel_sdl target is allowed elsewhere, as the text holds neither
    // "SDL2::" nor a find_package call.
    EXPECT_TRUE(
        layer_rules::check_cmake("app/CMakeLists.txt", "target_link_libraries(x tinsel_sdl)\n")
            .empty());
}

// A small tree in a temporary folder of its own (two builds' test runs at
// once must not share, and remove, each other's tree).
class SmallTree : public ::testing::Test {
  protected:
    // Creates the folders above the file first, since ofstream does not. The stream is a
    // temporary, so it is flushed and closed by the end of the statement, before check_tree reads
    // the file.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << text;
    }
    // Must stay declared before root_: members are initialised in declaration order, and root_ is
    // taken from dir_.path().
    tinsel_test::TempDir dir_{"layer-rules"};
    const fs::path root_ = dir_.path();
};

TEST_F(SmallTree, ASourceNoListNamesIsReported) {
    write("CMakeLists.txt", "add_subdirectory(graphics)\nadd_subdirectory(tools)\n");
    // Puts one name before a line break and the other before the closing parenthesis, both of
    // which must end a word in names().
    write("graphics/CMakeLists.txt", "add_library(g STATIC modes.cpp\n  text.cpp)\n");
    write("graphics/modes.cpp", "");
    write("graphics/text.cpp", "");
    write("graphics/old_text.cpp", "");  // "text.cpp" is not its name
    write("graphics/modes.h", "");       // headers are not listed
    // The folder "tools" is not above data/art, so only the ${PROJECT_SOURCE_DIR}/ form can make
    // this list name tree.cpp.
    write("tools/CMakeLists.txt", "add_library(art ${PROJECT_SOURCE_DIR}/data/art/tree.cpp)\n");
    write("data/art/tree.cpp", "");
    write("data/art/sky.cpp", "");
    // Would bring two more breaches, SDL outside its folder and a source in no list, if the walk
    // entered "build".
    write("build/release/x.cpp", "#include <SDL.h>\n");  // build trees are not the source
    const auto breaches = layer_rules::check_tree(root_);
    // The order relied on below comes from check_tree's sort by file: "data/art/sky.cpp" before
    // "graphics/old_text.cpp".
    ASSERT_EQ(breaches.size(), 2u) << all(breaches);
    EXPECT_EQ(breaches[0].file, "data/art/sky.cpp");
    EXPECT_EQ(breaches[1].file, "graphics/old_text.cpp");
    EXPECT_NE(breaches[0].what.find("no CMakeLists.txt"), std::string::npos);
}

TEST_F(SmallTree, BreachesAreFoundInEveryFolder) {
    // Names all four sources by their path from the root, so that no unlisted source adds to the
    // breaches counted below.
    write(
        "CMakeLists.txt",
        "add_library(p STATIC scenes/a.cpp runtime/b.cpp platform/pc/c.cpp tests/x/y_test.cpp)\n");
    // The first include stays in its own folder and passes; the second goes from step 4 up to step
    // 5. Both headers are written as files here, as a missing one would add a breach of its own.
    write("scenes/a.cpp", "#include \"scenes/a.h\"\n#include \"control/demo.h\"\n");
    write("scenes/a.h", "");
    write("control/demo.h", "");
    write("runtime/b.cpp", "#include <cstdint>\n#include <cstdio>\n#include \"runtime/b.h\"\n");
    write("runtime/b.h", "");
    write("platform/pc/c.cpp", "#include \"platform/pc/c.h\"\n\n#include \"piclib/piclib.h\"\n");
    write("platform/pc/c.h", "");
    write("piclib/piclib.h", "");
    // "tests" is not on the ladder, so check_source has nothing to say about either line. The
    // second include fails because fixture.h lies beside the test and not at the root.
    write("tests/x/y_test.cpp", "#include \"tests/x/fixture.h\"\n#include \"fixture.h\"\n");
    write("tests/x/fixture.h", "");
    const auto breaches = layer_rules::check_tree(root_);
    // One breach for each .cpp file, sorted by path: platform, runtime, scenes, tests.
    ASSERT_EQ(breaches.size(), 4u) << all(breaches);
    // The lengths given to substr cut off just after the line number, 21 characters for
    // "platform/pc/c.cpp:3: ", so place and number are compared without the rule's wording.
    EXPECT_EQ(layer_rules::describe(breaches[0]).substr(0, 21), "platform/pc/c.cpp:3: ");
    EXPECT_EQ(layer_rules::describe(breaches[1]).substr(0, 16), "runtime/b.cpp:2:");
    EXPECT_EQ(layer_rules::describe(breaches[2]).substr(0, 15), "scenes/a.cpp:2:");
    EXPECT_EQ(layer_rules::describe(breaches[3]).substr(0, 21), "tests/x/y_test.cpp:2:");
    EXPECT_NE(breaches[3].what.find("no path from the root"), std::string::npos);
}

}  // namespace
