// SPDX-License-Identifier: MIT
#include "platform/capture/wav.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/capture/file_limit.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

uint32_t u32(const std::vector<uint8_t>& b, size_t i) {
    return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t i) {
    return uint16_t(b[i] | b[i + 1] << 8);
}

// Samples given in pieces make one file with the header's sizes filled in.
TEST(WavWriter, HeaderAndSamples) {
    const tinsel_test::TempDir scratch("wav");
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    const fs::path path = scratch / "a.wav";
    std::string error;
    capture::WavWriter wav;
    ASSERT_TRUE(wav.open(path, 48000, error)) << error;
    EXPECT_TRUE(wav.append(std::span(samples).first(2)));
    EXPECT_TRUE(wav.append({}));
    EXPECT_TRUE(wav.append(std::span(samples).subspan(2)));
    ASSERT_TRUE(wav.finish(error)) << error;

    const std::vector<uint8_t> b = tinsel_test::read_bytes(path);
    ASSERT_EQ(b.size(), 44 + 2 * samples.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), 36u + 12);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);  // PCM
    EXPECT_EQ(u16(b, 22), 1);  // mono
    EXPECT_EQ(u32(b, 24), 48000u);
    EXPECT_EQ(u32(b, 28), 96000u);
    EXPECT_EQ(u16(b, 32), 2);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(b, 40), 12u);
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(int16_t(u16(b, 44 + 2 * i)), samples[i]);
}

// A file already at the path, longer or shorter, is written over: what is
// left is the new file alone, the same bytes as one written afresh.
TEST(WavWriter, AnOldFileAtThePathIsReplacedWhole) {
    const tinsel_test::TempDir scratch("wav");
    const auto write = [](const fs::path& path, size_t count) {
        std::vector<int16_t> samples(count);
        for (size_t i = 0; i < count; ++i) samples[i] = int16_t(i * 40503);
        std::string error;
        capture::WavWriter wav;
        EXPECT_TRUE(wav.open(path, 48000, error)) << error;
        wav.append(samples);
        EXPECT_TRUE(wav.finish(error)) << error;
        return tinsel_test::read_bytes(path);
    };
    const std::vector<uint8_t> fresh = write(scratch / "fresh.wav", 3000);
    ASSERT_EQ(fresh.size(), 44u + 6000);
    for (const size_t old_bytes : {0, 10, 44 + 5999, 44 + 6000, 100000}) {
        const fs::path path = scratch / ("over-" + std::to_string(old_bytes) + ".wav");
        tinsel_test::write_bytes(path, std::vector<uint8_t>(old_bytes, 0xA5));
        EXPECT_EQ(write(path, 3000), fresh) << old_bytes << " bytes there before";
    }
}

// A file that cannot be made, or whose writes fail, is reported and removed.
TEST(WavWriter, FailuresLeaveNoFile) {
    const tinsel_test::TempDir scratch("wav");
    std::string error;
    capture::WavWriter missing;
    EXPECT_FALSE(missing.open(scratch / "no-dir" / "x.wav", 48000, error));
    EXPECT_EQ(error, (scratch / "no-dir" / "x.wav").string() + ": No such file or directory");

    const fs::path limited = scratch / "limited.wav";
    const std::vector<int16_t> second(48000, 1000);
    tinsel_test::write_bytes(limited, std::vector<uint8_t>(200000, 1));  // an older, longer one
    {
        const capture_test::FileSizeLimit limit(10000);
        capture::WavWriter wav;
        ASSERT_TRUE(wav.open(limited, 48000, error)) << error;
        wav.append(second);
        EXPECT_FALSE(wav.finish(error));
    }
    EXPECT_EQ(error, limited.string() + ": File too large");
    EXPECT_FALSE(fs::exists(limited));
}

// A file that reaches its size limit ends there, whole: the header's sizes
// say what it holds, and it takes nothing more.
TEST(WavWriter, AFullFileEndsWhole) {
    const tinsel_test::TempDir scratch("wav");
    const fs::path path = scratch / "full.wav";
    std::string error;
    capture::WavWriter wav;
    wav.set_data_limit(1001);  // whole samples: 1,000 bytes
    ASSERT_TRUE(wav.open(path, 48000, error)) << error;
    EXPECT_TRUE(wav.append(std::vector<int16_t>(300, 7)));
    EXPECT_FALSE(wav.full());
    EXPECT_FALSE(wav.append(std::vector<int16_t>(300, -7)));
    EXPECT_TRUE(wav.full());
    EXPECT_FALSE(wav.append(std::vector<int16_t>(5, 1)));
    ASSERT_TRUE(wav.finish(error)) << error;

    const std::vector<uint8_t> b = tinsel_test::read_bytes(path);
    ASSERT_EQ(b.size(), 44u + 1000);
    EXPECT_EQ(u32(b, 4), 36u + 1000);
    EXPECT_EQ(u32(b, 40), 1000u);
    EXPECT_EQ(int16_t(u16(b, 44 + 2 * 299)), 7);
    EXPECT_EQ(int16_t(u16(b, 44 + 2 * 300)), -7);
    EXPECT_EQ(int16_t(u16(b, 44 + 998)), -7);
}

}  // namespace
