// SPDX-License-Identifier: MIT
// A host directory by handle (see host_dir.h).
#include "platform/pc/host_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/pc/machine.h"

namespace pc {

namespace {

// Does file operations in one directory through a descriptor opened at first use. A name from the
// program goes through lookup, which gives the host spelling that the other methods take. Lookup
// tries the exact name, then a cached listing: a sorted hash index over one string of names.
// Create, remove and rename patch that listing and restamp its times only if it was current
// beforehand. Created files stay open in a short list, by which rename checks identity. Failures
// go to the report callback and come back as -1, false or an empty result.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// "README" and "readme" give the same hash. Different names may share one too, so each search of
// the listing compares the text as well.
uint64_t lower_hash(std::string_view name) {
    uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char c : name) hash = (hash ^ uint8_t(lower(c))) * 1099511628211u;
    return hash;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A link shows here only when the stat was taken without following it.
const char* what_is(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISREG(st.st_mode)) return st.st_nlink > 1 ? "a file with other names" : "a file";
    if (S_ISDIR(st.st_mode)) return "a directory";
    return "a device";
}

// Whether the file system's clock (which stamps the directory's changes in
// coarse ticks) has moved past the time.
bool clock_past(const timespec& time) {
    timespec now{};
#ifdef CLOCK_REALTIME_COARSE
    // The fine clock runs ahead of the coarse one, so comparing with it would call a tick over
    // while a further change could still get the same stamp.
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
    clock_gettime(CLOCK_REALTIME, &now);
#endif
    return now.tv_sec > time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec > time.tv_nsec);
}

}  // namespace

HostDir::HostDir(std::filesystem::path path, bool writable, Report report, Hook hook)
    : path_(std::move(path)),
      writable_(writable),
      report_(std::move(report)),
      hook_(std::move(hook)) {}

// Closes the directory and the duplicates in made_. The descriptors handed out by open_file and
// create_file belong to the caller and are not touched.
HostDir::~HostDir() {
    for (const auto& [spelling, fd] : made_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
}

int HostDir::made(const std::string& spelling) const {
    for (const auto& [name, fd] : made_)
        if (name == spelling) return fd;
    return -1;
}

void HostDir::forget_made(const std::string& spelling) {
    for (auto it = made_.begin(); it != made_.end(); ++it) {
        if (it->first == spelling) {
            ::close(it->second);
            made_.erase(it);
            return;
        }
    }
}

std::string HostDir::host_path(std::string_view spelling) const {
    return spelling.empty() ? path_.string() : (path_ / std::string(spelling)).string();
}

// The error number comes as an argument because building the text could overwrite errno before
// strerror reads it.
void HostDir::report_failure(std::string_view what, std::string_view spelling, int error) {
    report_("tinsel: " + std::string(what) + " " + host_path(spelling) + ": " +
            std::strerror(error));
}

// The key decides, not the text: the same key with a different error later stays silent.
void HostDir::report_once(const std::string& key, std::string_view text) {
    if (told_.insert(key).second) report_(text);
}

// Runs before the system call it announces, so a hook can act between a check and the operation
// that follows it.
void HostDir::step(FileStep what, std::string_view spelling) const {
    if (hook_) hook_(what, spelling);
}

// opened_ is set before the attempt, so a failed open is reported once and later calls fail
// quietly. An empty path means no directory, without a report.
bool HostDir::usable() {
    if (!opened_) {
        opened_ = true;
        if (!path_.empty()) {
            fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd_ < 0) report_failure("cannot open the directory", "", errno);
        }
    }
    return fd_ >= 0;
}

// Needs fd_ open. A failed fstat counts as a change, which leads to a fresh read instead of
// reliance on an old listing.
bool HostDir::changed() const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return true;
    return !same_time(st.st_mtim, mtime_) || !same_time(st.st_ctim, ctime_);
}

void HostDir::note_stat() {
    struct stat st;
    if (fstat(fd_, &st) != 0) return;
    mtime_ = st.st_mtim;
    ctime_ = st.st_ctim;
}

void HostDir::read_listing() {
    step(FileStep::list, "");
    listed_ = true;
    names_.clear();
    index_.clear();
    // The times are taken before the entries are read: a change during the read then shows up
    // later as a difference. Taken afterwards, they would hide it.
    note_stat();
    // Read in the tick of the directory's last change, the listing may miss
    // a change made later in the same tick: read again once the tick is over.
    racy_ = !clock_past(mtime_);
    // Opening "." again gives the stream a read position of its own, and closedir closes this
    // descriptor while fd_ stays open.
    const int listing_fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing_fd >= 0 ? fdopendir(listing_fd) : nullptr;
    if (!dir) {
        // Saved before close can change it. The index is left empty with listed_ set, so a failed
        // listing is not retried on every miss.
        const int error = errno;
        if (listing_fd >= 0) ::close(listing_fd);
        listing_failed_ = true;
        report_once("list", "tinsel: cannot list the directory " + path_.string() + ": " +
                                std::strerror(error) + "; only names spelt as they are are found");
        return;
    }
    listing_failed_ = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The offset is taken before the append and so points at the name's first byte: "AB" then
        // "c" get offsets 0 and 3.
        index_.emplace_back(lower_hash(name), uint32_t(names_.size()));
        names_.append(name);
        names_.push_back('\0');
    }
    closedir(dir);
    std::sort(index_.begin(), index_.end());
}

// Bisects to the first pair with the hash (offset 0 sorts lowest) and walks the run of equal
// hashes. With "Save.dat" and "SAVE.DAT" listed, "save.dat" finds "SAVE.DAT", as 'A' sorts before
// 'a'.
std::optional<std::string> HostDir::listing_find(std::string_view name) const {
    const uint64_t hash = lower_hash(name);
    auto it =
        std::lower_bound(index_.begin(), index_.end(), std::pair<uint64_t, uint32_t>{hash, 0});
    std::optional<std::string_view> best;
    for (; it != index_.end() && it->first == hash; ++it) {
        const std::string_view spelt = names_.c_str() + it->second;
        if (!same_ignoring_case(spelt, name)) continue;
        if (spelt == name) return std::string(spelt);
        if (!best || spelt < *best) best = spelt;
    }
    if (best) return std::string(*best);
    return std::nullopt;
}

void HostDir::listing_add(const std::string& spelling) {
    // Without a listing there is nothing to patch; the first read will pick the file up.
    if (!listed_) return;
    const uint64_t hash = lower_hash(spelling);
    auto it =
        std::lower_bound(index_.begin(), index_.end(), std::pair<uint64_t, uint32_t>{hash, 0});
    // A re-created file is already listed. A second pair for it would survive one listing_remove
    // and leave a stale name.
    for (auto same = it; same != index_.end() && same->first == hash; ++same) {
        if (names_.c_str() + same->second == spelling) return;
    }
    // Goes to the front of its hash run although its offset is the highest, so offsets within a
    // run need not ascend. The searches rely on hash order alone.
    index_.insert(it, {hash, uint32_t(names_.size())});
    names_.append(spelling);
    names_.push_back('\0');
}

// Only the pair is erased. The name's bytes stay in names_ until the next full read, which keeps
// the other offsets valid.
void HostDir::listing_remove(const std::string& spelling) {
    const uint64_t hash = lower_hash(spelling);
    auto it =
        std::lower_bound(index_.begin(), index_.end(), std::pair<uint64_t, uint32_t>{hash, 0});
    for (; it != index_.end() && it->first == hash; ++it) {
        if (names_.c_str() + it->second == spelling) {
            index_.erase(it);
            return;
        }
    }
}

std::optional<std::string> HostDir::lookup(std::string_view name) {
    if (!usable()) return std::nullopt;
    const std::string exact(name);
    struct stat st;
    // Not followed, so a dangling link still counts as an entry; type() judges it afterwards.
    if (fstatat(fd_, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
    if (errno != ENOENT) {
        // Too long for the host, or the directory cannot be searched: no
        // entry of that name can be reached.
        report_once("lookup " + exact,
                    "tinsel: cannot look up " + host_path(exact) + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (!listed_) read_listing();
    std::optional<std::string> found = listing_find(name);
    // A miss, or a name gone since: read the listing again if the directory changed.
    if (found && fstatat(fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return found;
    if (found || changed() || (racy_ && clock_past(mtime_))) {
        read_listing();
        found = listing_find(name);
    }
    // A name from the second read is not checked on the disk again; it may be gone by the time an
    // operation uses it.
    return found;
}

// In a read-only directory a link takes the type of its target, and a dangling one gives none;
// Type::link comes only from a writable directory.
HostDir::Type HostDir::type(const std::string& spelling) {
    if (!usable()) return Type::none;
    struct stat st;
    if (fstatat(fd_, spelling.c_str(), &st, writable_ ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return Type::none;
    if (S_ISREG(st.st_mode)) return Type::file;
    if (S_ISDIR(st.st_mode)) return Type::directory;
    if (S_ISLNK(st.st_mode)) return Type::link;
    return Type::other;
}

void HostDir::report_not_file(const std::string& spelling) {
    struct stat st;
    if (fstatat(fd_, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    report_once("not a file " + spelling,
                "tinsel: " + host_path(spelling) + " is " + what_is(st) +
                    (S_ISLNK(st.st_mode) ? ", which is not followed" : "") +
                    "; it is not read as a file");
}

int HostDir::open_file(const std::string& spelling, bool write) {
    if (!usable()) return -1;
    step(FileStep::open, spelling);
    // O_NONBLOCK keeps the open of a pipe from waiting for its other end, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. With O_NOFOLLOW a link fails as ELOOP, which is
    // reported below as not a file.
    const int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (writable_ ? O_NOFOLLOW : 0);
    const int fd = openat(fd_, spelling.c_str(), flags);
    if (fd < 0) {
        if (errno == ELOOP && writable_) {
            report_not_file(spelling);
        } else if (errno != ENOENT) {
            report_failure("cannot open", spelling, errno);
        }
        return -1;
    }
    // Checked on the open descriptor, not the name, so the file tested is the very one returned.
    struct stat st;
    const bool file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A file with another name may lie outside the directory: not written.
    if (!file || (write && st.st_nlink > 1)) {
        ::close(fd);
        report_once("not a file " + spelling,
                    "tinsel: " + host_path(spelling) + " is " + what_is(st) + "; it is not opened");
        return -1;
    }
    // Non-blocking mode was wanted for the open alone.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int HostDir::create_file(const std::string& spelling) {
    if (!usable()) return -1;
    // Asked before the directory is touched. If the listing was current, the patched listing and
    // the new times match again. If someone else had changed the directory, the old times stay, so
    // the next miss still reads it again.
    const bool current = listed_ && !changed();
    const char* name = spelling.c_str();
    // What lies under the name goes first, so that the new file is made
    // exclusively: a link planted meanwhile makes the create fail, not
    // lead it elsewhere. A few tries, for something that keeps coming back.
    for (int attempt = 0; attempt < 4; ++attempt) {
        step(FileStep::create, spelling);
        const int fd =
            openat(fd_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            listing_add(spelling);
            if (current) note_stat();
            // An older descriptor under this spelling belongs to the file just replaced, and would
            // make a later rename refuse the new one.
            forget_made(spelling);
            constexpr size_t kept = 8;
            // With 8 files held the oldest is closed to make room; made() then gives -1 for it.
            if (made_.size() == kept) forget_made(made_.front().first);
            // The duplicate outlives the caller's close. While it is open the inode number cannot
            // be reused, so equal numbers in rename_file mean the same file.
            const int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (held >= 0) made_.emplace_back(spelling, held);
            return fd;
        }
        if (errno != EEXIST) {
            report_failure("cannot create", spelling, errno);
            return -1;
        }
        struct stat st;
        // Gone again since the failed create: the next attempt may succeed, at the cost of one of
        // the four.
        if (fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            report_("tinsel: cannot create " + host_path(spelling) +
                    ": a directory of that name is in the way");
            return -1;
        }
        step(FileStep::remove, spelling);
        if (unlinkat(fd_, name, 0) != 0 && errno != ENOENT) {
            report_failure("cannot replace", spelling, errno);
            return -1;
        }
        // Replacing an ordinary file with a single name is the usual case and goes unsaid.
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
            report_("tinsel: removed " + host_path(spelling) + ", " + what_is(st) +
                    ", to make a new file in its place");
    }
    report_("tinsel: cannot create " + host_path(spelling) +
            ": something else keeps taking its place");
    return -1;
}

bool HostDir::remove_file(const std::string& spelling) {
    if (!usable()) return false;
    struct stat st;
    // A link passes this test and is itself removed, not its target; a directory is refused.
    if (fstatat(fd_, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return false;
    const bool current = listed_ && !changed();
    step(FileStep::remove, spelling);
    if (unlinkat(fd_, spelling.c_str(), 0) != 0) {
        if (errno != ENOENT) report_failure("cannot remove", spelling, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode))
        report_("tinsel: removed " + host_path(spelling) + ", " + what_is(st));
    forget_made(spelling);
    listing_remove(spelling);
    if (current) note_stat();
    return true;
}

// Checks the identity of from, moves it without overwriting, then checks again under the new name.
// False can therefore also come back after the move has happened, when the last check fails.
bool HostDir::rename_file(const std::string& from, const std::string& to) {
    if (!usable()) return false;
    struct stat before;
    if (fstatat(fd_, from.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode))
        return false;
    // A file made here must still be the one under its name.
    if (const int mine = made(from); mine >= 0) {
        struct stat held;
        if (fstat(mine, &held) != 0 || held.st_ino != before.st_ino ||
            held.st_dev != before.st_dev) {
            report_("tinsel: " + host_path(from) +
                    " was replaced since it was written; it is not renamed");
            return false;
        }
    }
    const bool current = listed_ && !changed();
    step(FileStep::rename, from);
    int result = -1;
#ifdef __GLIBC__
    // The kernel tests for to and moves in one step, so a taken name gives EEXIST. EINVAL or
    // ENOSYS means that the flag or the call is not supported here.
    result = renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE);
    const bool unsupported = result != 0 && (errno == EINVAL || errno == ENOSYS);
#else
    const bool unsupported = true;
#endif
    // Without an exclusive rename, a new link to the file then the old name
    // removed: the link fails if the name is taken meanwhile.
    if (unsupported) {
        result = linkat(fd_, from.c_str(), fd_, to.c_str(), 0);
        if (result == 0) {
            unlinkat(fd_, from.c_str(), 0);
        } else if (errno != EEXIST) {
            struct stat there;
            // The link failed for another reason, such as a file system without hard links. A
            // taken name is turned into EEXIST; otherwise a plain rename does the move.
            if (fstatat(fd_, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
            } else {
                result = renameat(fd_, from.c_str(), fd_, to.c_str());
            }
        }
    }
    if (result != 0) {
        // A taken name is an expected outcome and fails without a report.
        if (errno != EEXIST) report_failure("cannot rename " + host_path(from) + " to", to, errno);
        return false;
    }
    listing_remove(from);
    listing_add(to);
    if (current) note_stat();
    // What was renamed must be the file that was checked, not one put in its place.
    struct stat after;
    if (fstatat(fd_, to.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 ||
        after.st_ino != before.st_ino || after.st_dev != before.st_dev) {
        report_("tinsel: " + host_path(from) + " was replaced while it was renamed; " +
                host_path(to) + " is not the file written");
        return false;
    }
    // The rename is done; a directory that cannot be synced may lose it at a
    // power cut, which is said, but the file is in place.
    step(FileStep::sync, "");
    if (fsync(fd_) != 0 && errno != EINVAL)
        report_failure("cannot write to the disk the directory", "", errno);
    return true;
}

bool HostDir::sync_file(int fd, const std::string& spelling) {
    step(FileStep::sync, spelling);
    // EINVAL means that this kind of file cannot be synced, which counts as success.
    if (fsync(fd) == 0 || errno == EINVAL) return true;
    report_failure("cannot write to the disk", spelling, errno);
    return false;
}

}  // namespace pc
