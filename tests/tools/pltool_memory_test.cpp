// SPDX-License-Identifier: MIT
// pltool's peak memory stays under 64 MB for the hostile inputs of
// tests/formats/hostile, each under 1 MB: PNG headers that ask for gigabytes
// and a library of 255 pictures of 65,000 rows (the contact-sheet bomb).
// The figure is the child's peak resident size as the kernel counts it.
#include "tests/support/process.h"
#include "tests/tools/pltool_fixture.h"

// The address sanitizer keeps freed memory in quarantine, so its build's
// resident size says nothing of pltool's own (GCC tells by a macro, clang by
// a feature).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

namespace {

using namespace pltool_test;

constexpr long limit_kb = 64 * 1024;

// Runs pltool with these arguments in folder; its status and peak memory.
std::pair<int, long> measure(const fs::path& folder, const std::vector<std::string>& args) {
    tinsel_test::Launch launch;
    launch.cwd = folder;
    const tinsel_test::Ended ended = tinsel_test::run_program(PLTOOL_PATH, args, launch);
    return {ended.status, ended.peak_kb};
}

TEST_F(Pltool, PeakMemoryStaysUnder64MegabytesOnHostileInputs) {
    if (sanitized) GTEST_SKIP() << "the address sanitizer's quarantine holds freed memory";
    const fs::path hostile = fs::path(TINSEL_SOURCE_DIR) / "tests/formats/hostile";
    const std::string bomb = (hostile / "sheet_bomb.pl").string();
    std::vector<std::vector<std::string>> runs{
        {"sheet", bomb, "sheet.png"},       {"check", "--as", "skpic", bomb},     {"list", bomb},
        {"extract", bomb, "--all", "bomb"}, {"extract", bomb, "b001", "one.png"},
    };
    for (const auto& entry : fs::directory_iterator(hostile)) {
        ASSERT_LT(fs::file_size(entry.path()), 1u << 20) << entry.path();
        if (entry.path().extension() == ".png")
            runs.push_back({"pack", "out.pl", entry.path().string() + ":p"});
    }
    for (const auto& args : runs) {
        std::string line;
        for (const std::string& arg : args) line += " " + arg;
        const auto [status, peak_kb] = measure(dir_, args);
        EXPECT_NE(status, 127) << line;
        EXPECT_LT(peak_kb, limit_kb) << line << ": " << peak_kb << " KB";
    }
    // The sheet's height from its header: the pictures cut to the screen, three a row.
    const std::string sheet = slurp(path("sheet.png"));
    ASSERT_GE(sheet.size(), 24u);
    const uint32_t height = uint32_t(uint8_t(sheet[20])) << 24 |
                            uint32_t(uint8_t(sheet[21])) << 16 | uint32_t(uint8_t(sheet[22])) << 8 |
                            uint8_t(sheet[23]);
    EXPECT_LE(height, 255u / 3 * 240u) << "the sheet holds the pictures cut to the screen";
}

}  // namespace
