// SPDX-License-Identifier: MIT
// WAV files written as the sound comes: a header with the sizes left open,
// the samples block by block, and the sizes filled in at the end.
//
// RIFF/WAVE, 16-bit PCM, mono, all little-endian:
//   0  "RIFF"  4  36 + data bytes  8  "WAVE"
//   12 "fmt "  16 16 (the format's bytes)
//   20 1 (PCM)  22 1 (channel)  24 rate  28 rate * 2 (bytes a second)
//   32 2 (bytes a frame)  34 16 (bits a sample)
//   36 "data"  40 data bytes  44 the samples
// The sizes are 32-bit: a file holds at most 4 GiB of samples (about 12.4
// hours at 48 kHz). A recording that reaches that is ended there, whole and
// readable, and append() says so. A file already at the path is written
// over, not emptied first (OutputFile).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/capture/output_file.h"

namespace capture {

// The most sample bytes whose RIFF size (36 + them) fits 32 bits, whole samples.
constexpr uint64_t wav_max_data_bytes = (0xFFFFFFFFull - 36) & ~1ull;
static_assert(36 + wav_max_data_bytes + 2 > 0xFFFFFFFFull);

class WavWriter {
  public:
    bool open(const std::filesystem::path& path, int rate_hz, std::string& error);
    // Adds samples. False when the file cannot take them: a write failed, or
    // the file is full (then it holds what fitted and full() is true).
    bool append(std::span<const int16_t> samples);
    bool full() const { return full_; }
    // Fills in the sizes and closes. On a write failure the file is removed
    // and error names it; a full file is kept.
    bool finish(std::string& error);
    uint64_t data_bytes() const { return data_bytes_; }

    // The size limit, lower for tests of the full file.
    void set_data_limit(uint64_t bytes) { limit_ = bytes & ~1ull; }

  private:
    OutputFile file_;
    uint64_t data_bytes_ = 0;
    uint64_t limit_ = wav_max_data_bytes;
    bool full_ = false;
    std::vector<uint8_t> buffer_;
};

}  // namespace capture
