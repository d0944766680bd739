// SPDX-License-Identifier: MIT
// A file a recording writes: created afresh, and removed again unless it
// was written and closed whole, so that a recording that fails (a full disk,
// a file-size limit) leaves no partial or empty file behind; a device or a
// pipe named as the file is written but never removed. Failures are one
// line naming the path and the reason, as the host reports them.
//
// A file already there is emptied as it is opened, or, for a writer that
// asks, written over and cut to its new length as it is closed: emptying a
// long file frees its pages only for the writes to take them again, which
// on a memory file system costs twice the writing (a recording made again
// under its name). A run that dies on the way leaves the old file's tail.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace capture {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();  // a file not closed by close() is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    enum class Existing { emptied, written_over };
    bool open(const std::filesystem::path& path, std::string& error,
              Existing existing = Existing::emptied);
    bool is_open() const { return file_ != nullptr; }
    // Writes at the current position; after a failure every write fails.
    bool write(std::span<const uint8_t> bytes);
    // Writes at a byte offset from the start and comes back to where it was.
    bool write_at(uint64_t offset, std::span<const uint8_t> bytes);
    // Flushes, cuts a file written over to the length written, and closes;
    // on a failure now or before, the file is removed.
    bool close(std::string& error);
    // Closes and removes the file, saying why in error.
    void abandon(const std::string& why, std::string& error);
    // The stream, for writers that print to it (the trace); close() checks it.
    FILE* stream() { return file_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    void fail(int error_number);
    void remove();

    std::filesystem::path path_;
    FILE* file_ = nullptr;
    int errno_ = 0;           // the first failure's
    bool removable_ = false;  // a regular file
    bool cut_at_close_ = false;
};

// A whole file written through OutputFile.
bool write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                      std::string& error);

}  // namespace capture
