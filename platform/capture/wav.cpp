// SPDX-License-Identifier: MIT
#include "platform/capture/wav.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace capture {
namespace {

// Writes a header with a data size of 0, then the samples after it, and at the end puts the real
// sizes over the two size fields. The calls go open(), append() as often as needed, finish().
// data_bytes_ gives both the room left and the final sizes. Once a block does not fit, full_ stays
// set and append() refuses more until the next open().
constexpr size_t header_bytes = 44;
constexpr size_t riff_size_at = 4;
constexpr size_t data_size_at = 40;

void put_u16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void put_u32(uint8_t* at, uint32_t v) {
    put_u16(at, v & 0xFFFF);
    put_u16(at + 2, v >> 16);
}

std::array<uint8_t, header_bytes> header(int rate_hz, uint32_t data_bytes) {
    std::array<uint8_t, header_bytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // 36 is the 44 header bytes less the 8 of the RIFF tag and this size.
    put_u32(&h[riff_size_at], 36 + data_bytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put_u32(&h[16], 16);
    put_u16(&h[20], 1);
    put_u16(&h[22], 1);
    put_u32(&h[24], uint32_t(rate_hz));
    put_u32(&h[28], uint32_t(rate_hz) * 2);
    put_u16(&h[32], 2);
    put_u16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    put_u32(&h[data_size_at], data_bytes);
    return h;
}

}  // namespace

bool WavWriter::open(const std::filesystem::path& path, int rate_hz, std::string& error) {
    data_bytes_ = 0;
    full_ = false;
    if (!file_.open(path, error, OutputFile::Existing::written_over)) return false;
    if (file_.write(header(rate_hz, 0))) return true;
    file_.close(error);
    return false;
}

bool WavWriter::append(std::span<const int16_t> samples) {
    if (full_) return false;
    // Room is counted in whole samples: with a limit of 10 bytes and 6 used, a block of 3 samples
    // is cut to 2, and append() returns false although those were written.
    const uint64_t room = (limit_ - data_bytes_) / 2;
    if (samples.size() > room) {
        samples = samples.first(size_t(room));
        full_ = true;
    }
    const auto bytes = std::as_bytes(samples);
    data_bytes_ += bytes.size();
    if constexpr (std::endian::native == std::endian::little) {
        return file_.write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}) &&
               !full_;
    }
    buffer_.resize(bytes.size());
    for (size_t i = 0; i < samples.size(); ++i) put_u16(&buffer_[2 * i], uint16_t(samples[i]));
    return file_.write(buffer_) && !full_;
}

bool WavWriter::finish(std::string& error) {
    std::array<uint8_t, 4> size{};
    put_u32(size.data(), uint32_t(36 + data_bytes_));
    file_.write_at(riff_size_at, size);
    put_u32(size.data(), uint32_t(data_bytes_));
    file_.write_at(data_size_at, size);
    return file_.close(error);
}

}  // namespace capture
