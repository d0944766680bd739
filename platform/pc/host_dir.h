// SPDX-License-Identifier: MIT
// A directory of the host, reached by a handle: names looked up ignoring
// letter case, and the file operations of the DOS calls, each relative to
// the handle so that nothing outside the directory is touched. In a
// directory that is written (the demo directory) no symbolic link is ever
// followed: a link is no file, a create removes what lies under its name
// (a link, a pipe, another name of a file elsewhere) and makes a new file.
//
// The listing is read once and kept; the program's own changes update it,
// and a lookup that misses reads it again only when the directory's times
// say it has changed, or when it was read in the tick of the directory's
// last change and that tick is over. A name spelt exactly is always looked
// up directly; a name in other letters that someone else makes in the same
// tick of the file system's clock as one of the program's own changes is
// seen at the directory's next change.
// Failures other than "no such file" are reported in one line naming the
// path and the reason.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

enum class FileStep : uint8_t;

class HostDir {
  public:
    using Report = std::function<void(std::string_view)>;
    using Hook = std::function<void(FileStep, std::string_view)>;

    // writable: the demo directory (no link followed); otherwise read-only
    // default data, whose links are followed as the user made them.
    HostDir(std::filesystem::path path, bool writable, Report report, Hook hook);
    ~HostDir();
    HostDir(const HostDir&) = delete;
    HostDir& operator=(const HostDir&) = delete;

    // The entry whose name matches ignoring case: the exact spelling when
    // there is one, else the first in byte order.
    std::optional<std::string> lookup(std::string_view name);

    enum class Type { none, file, directory, link, other };
    Type type(const std::string& spelling);
    // Says once on the report that the entry is not a file the program reads.
    void report_not_file(const std::string& spelling);

    // A descriptor of a regular file of the directory, or -1.
    int open_file(const std::string& spelling, bool write);
    // A new empty file in place of whatever non-directory was there, or -1.
    int create_file(const std::string& spelling);
    bool remove_file(const std::string& spelling);
    // Fails when to exists; the directory is synced after.
    bool rename_file(const std::string& from, const std::string& to);
    // Flushes a written file to the disk.
    bool sync_file(int fd, const std::string& spelling);

    std::string host_path(std::string_view spelling) const;
    void report_failure(std::string_view what, std::string_view spelling, int error);

  private:
    bool usable();
    void read_listing();
    bool changed() const;
    void note_stat();
    void listing_add(const std::string& spelling);
    void listing_remove(const std::string& spelling);
    std::optional<std::string> listing_find(std::string_view name) const;
    void step(FileStep step, std::string_view spelling) const;
    void report_once(const std::string& key, std::string_view text);

    std::filesystem::path path_;
    bool writable_;
    Report report_;
    Hook hook_;
    int fd_ = -1;
    bool opened_ = false;

    // The listing: each name followed by a NUL, and (hash of the lower-case
    // name, offset) pairs in hash order.
    bool listed_ = false;
    bool listing_failed_ = false;
    std::string names_;
    std::vector<std::pair<uint64_t, uint32_t>> index_;
    timespec mtime_{}, ctime_{};
    bool racy_ = false;  // read in the tick of the directory's last change
    std::set<std::string> told_;
    // The files made here, each held open by a descriptor of its own so that
    // a rename can tell it from anything put in its place.
    std::vector<std::pair<std::string, int>> made_;
    void forget_made(const std::string& spelling);
    int made(const std::string& spelling) const;
};

}  // namespace pc
