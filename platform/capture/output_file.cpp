// SPDX-License-Identifier: MIT
#include "platform/capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace capture {

// Wraps a stdio stream whose first error sticks: fail() records it, later writes are refused, and
// close() reports it and removes the file. A null file_ means closed, so the destructor acts only
// on a file that neither close() nor abandon() has dealt with. Removal spares whatever open() did
// not find to be a regular file.
OutputFile::~OutputFile() {
    if (file_) {
        std::fclose(file_);
        remove();
    }
}

bool OutputFile::open(const std::filesystem::path& path, std::string& error, Existing existing) {
    path_ = path;
    errno_ = 0;
    if (existing == Existing::emptied) {
        file_ = std::fopen(path.c_str(), "wb");
    } else {
        // As fopen's "wb" opens it, without O_TRUNC.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        // fdopen does not truncate for "wb", so the old bytes stay until close() cuts them; the
        // stream owns fd only if this succeeds.
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (fd >= 0 && !file_) ::close(fd);
    }
    if (!file_) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // Only a file of our own is removed: never a device or a pipe named
    // as the output (/dev/null, /dev/stdout).
    struct stat info {};
    removable_ = fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode);
    cut_at_close_ = removable_ && existing == Existing::written_over;
    return true;
}

void OutputFile::fail(int error_number) {
    // The first error is the one kept; a failure that left errno at 0 must still count as one,
    // hence EIO.
    if (errno_ == 0) errno_ = error_number ? error_number : EIO;
}

bool OutputFile::write(std::span<const uint8_t> bytes) {
    if (!file_ || errno_) return false;
    if (bytes.empty()) return true;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
    return errno_ == 0;
}

bool OutputFile::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
    if (!file_ || errno_) return false;
    errno = 0;
    const off_t here = ftello(file_);
    if (here < 0 || fseeko(file_, off_t(offset), SEEK_SET) != 0) {
        fail(errno);
        return false;
    }
    write(bytes);
    if (fseeko(file_, here, SEEK_SET) != 0) fail(errno);
    return errno_ == 0;
}

bool OutputFile::close(std::string& error) {
    if (!file_) {
        error = path_.string() + ": not open";
        return false;
    }
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
    if (cut_at_close_ && errno_ == 0) {
        // After the flush the position is the new length: 1000 bytes written over an old file of
        // 5000 cut it to 1000. This relies on write_at() going back to where it was.
        const off_t length = ftello(file_);
        if (length < 0 || ftruncate(fileno(file_), length) != 0) fail(errno);
    }
    if (std::fclose(file_) != 0) fail(errno);
    file_ = nullptr;
    if (errno_ == 0) return true;
    error = path_.string() + ": " + std::strerror(errno_);
    remove();
    return false;
}

void OutputFile::abandon(const std::string& why, std::string& error) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    remove();
    error = path_.string() + ": " + why;
}

void OutputFile::remove() {
    if (!removable_) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

bool write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                      std::string& error) {
    OutputFile file;
    if (!file.open(path, error)) return false;
    // The result needs no test, as close() returns the kept error and removes the file.
    file.write(bytes);
    return file.close(error);
}

}  // namespace capture
