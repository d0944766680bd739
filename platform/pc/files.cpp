// SPDX-License-Identifier: MIT
// DOS files: create, open, read, write, seek, close, delete, rename and the
// directory search, over the demo directory and the default data.
//
// A name is a bare name: no path separators, no "..", no drive, not empty.
// It is matched case-insensitively against the demo directory's entries, as
// DOS matches its upper-case names. Reading looks in the demo directory,
// then Config::data_dir, then the built-in default data; everything that
// writes or removes stays in the demo directory, and there no symbolic link
// is followed (host_dir.h). Handles are 5 to 19, the lowest free one first
// (files.h); 0-2 are the console, 3 and 4 the other devices. A file written
// is synced to the disk at its close, and the directory after a rename, so
// that a saved file survives a power cut.
//
// Time: each call costs a DOS call, the calls that search the directory a
// directory lookup as well, and every byte moved the disk's speed.
#include "platform/pc/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// Safe form: a name that would reach outside the demo directory is not found.
bool valid_name(std::string_view name) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || b < 0x20) return false;
    }
    return true;
}

// The demo directory (none without a path) and the data directory, at their first use.
HostDir* demo(Machine::Impl& m) {
    if (m.config.demo_dir.empty()) return nullptr;
    if (!m.files.demo_dir)
        m.files.demo_dir.emplace(
            m.config.demo_dir, true, [&m](std::string_view text) { m.config.report(text); },
            m.config.file_hook);
    return &*m.files.demo_dir;
}

HostDir* data(Machine::Impl& m) {
    if (!m.config.data_dir || m.config.data_dir->empty()) return nullptr;
    if (!m.files.data_dir)
        m.files.data_dir.emplace(
            *m.config.data_dir, false, [&m](std::string_view text) { m.config.report(text); },
            nullptr);
    return &*m.files.data_dir;
}

// The spelling of a regular file of the directory matching name.
std::optional<std::string> find_file(HostDir* dir, std::string_view name) {
    if (!dir) return std::nullopt;
    std::optional<std::string> spelling = dir->lookup(name);
    if (!spelling) return std::nullopt;
    const HostDir::Type type = dir->type(*spelling);
    if (type == HostDir::Type::file) return spelling;
    if (type == HostDir::Type::link || type == HostDir::Type::other)
        dir->report_not_file(*spelling);
    return std::nullopt;
}

const DataFile* builtin_file(const Config& config, std::string_view name) {
    const std::string wanted = lower(name);
    for (const DataFile& file : config.builtin) {
        if (lower(file.name) == wanted) return &file;
    }
    return nullptr;
}

int64_t file_size(const OpenFile& f) {
    if (f.builtin_file) return int64_t(f.builtin.size());
    struct stat st;
    return fstat(f.host, &st) == 0 ? int64_t(st.st_size) : 0;
}

// The directory search of the name-taking calls.
void lookup_cost(Machine::Impl& m, uint8_t function) {
    m.dos_enter(function);
    m.run_cpu(m.cost.dos_lookup);
}

// Moves size bytes of a host file from its position, step(done, offset)
// being one pread or pwrite of what is left: again after an interrupted
// call, until all are moved, the file or the disk ends (0), or the host
// fails (reported as failure). The count moved.
template <typename Step>
size_t move_bytes(const OpenFile& f, size_t size, const char* failure, Step step) {
    size_t n = 0;
    while (n < size) {
        const ssize_t moved = step(n, off_t(f.position) + off_t(n));
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) {
            if (moved < 0) f.dir->report_failure(failure, f.spelling, errno);
            break;
        }
        n += size_t(moved);
    }
    return n;
}

}  // namespace

int Files::free_handle() const {
    for (int h = first_handle; h < handle_count; ++h) {
        if (!open[h]) return h;
    }
    return -1;
}

OpenFile* Files::of(int handle) {
    if (handle < first_handle || handle >= handle_count || !open[handle]) return nullptr;
    return &files[handle];
}

int Files::install(OpenFile file) {
    const int handle = free_handle();
    if (handle < 0) {
        if (file.host >= 0) ::close(file.host);
        return -1;
    }
    files[handle] = std::move(file);
    open[handle] = true;
    return handle;
}

bool Files::close(int handle) {
    OpenFile& f = files[handle];
    bool ok = true;
    if (f.host >= 0) {
        if (f.written && f.dir) ok = f.dir->sync_file(f.host, f.spelling);
        ::close(f.host);
    }
    files[handle] = OpenFile{};
    open[handle] = false;
    return ok;
}

void Files::close_all() {
    for (int h = first_handle; h < handle_count; ++h) {
        if (open[h]) close(h);
    }
}

int Files::open_count() const {
    int count = 0;
    for (const bool o : open) count += o ? 1 : 0;
    return count;
}

}  // namespace pc

namespace platform {

int dos_create(std::string_view name) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x3C);
    int handle = -1;
    // Without a demo directory nothing can be written anywhere.
    if (pc::HostDir* dir = pc::valid_name(name) ? pc::demo(m) : nullptr) {
        // The file of that name, whatever its case, is replaced under its spelling.
        const std::string spelling = dir->lookup(name).value_or(std::string(name));
        const int host = dir->create_file(spelling);
        if (host >= 0) {
            pc::OpenFile file;
            file.name = std::string(name);
            file.host = host;
            file.dir = dir;
            file.spelling = spelling;
            file.can_read = file.can_write = true;
            file.written = true;
            handle = m.files.install(std::move(file));
        }
    }
    if (handle < 0) {
        m.log("dos 3c %s fail", pc::trace_name(name).c_str());
    } else {
        m.log("dos 3c %s ok %x", pc::trace_name(name).c_str(), unsigned(handle));
    }
    return handle;
}

int dos_open(std::string_view name, OpenMode mode) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x3D);
    int handle = -1;
    const char* where = "";
    if (pc::valid_name(name)) {
        pc::OpenFile file;
        file.name = std::string(name);
        file.can_read = mode != OpenMode::write;
        file.can_write = mode != OpenMode::read;
        pc::HostDir* dir = pc::demo(m);
        if (const auto spelling = pc::find_file(dir, name)) {
            file.host = dir->open_file(*spelling, mode != OpenMode::read);
            file.dir = dir;
            file.spelling = *spelling;
            where = "dir";
        } else if (mode == OpenMode::read) {
            pc::HostDir* data = pc::data(m);
            if (const auto in_data = pc::find_file(data, name)) {
                file.host = data->open_file(*in_data, false);
                file.dir = data;
                file.spelling = *in_data;
                where = "data";
            } else if (const pc::DataFile* builtin = pc::builtin_file(m.config, name)) {
                file.builtin = builtin->bytes;
                file.builtin_file = true;
                where = "builtin";
            }
        }
        if (file.host >= 0 || file.builtin_file) handle = m.files.install(std::move(file));
    }
    if (handle < 0) {
        m.log("dos 3d %s fail", pc::trace_name(name).c_str());
    } else {
        m.log("dos 3d %s ok %x %s", pc::trace_name(name).c_str(), unsigned(handle), where);
    }
    return handle;
}

int dos_read(int handle, std::span<uint8_t> buffer) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x3F);
    pc::OpenFile* f = m.files.of(handle);
    int got = -1;
    if (f && f->can_read) {
        size_t n = 0;
        if (f->builtin_file) {
            const int64_t size = int64_t(f->builtin.size());
            if (f->position < size) {
                n = std::min<size_t>(buffer.size(), size_t(size - f->position));
                std::copy_n(f->builtin.begin() + f->position, n, buffer.begin());
            }
        } else {
            n = pc::move_bytes(*f, buffer.size(), "cannot read", [&](size_t done, off_t at) {
                return pread(f->host, buffer.data() + done, buffer.size() - done, at);
            });
        }
        f->position += int64_t(n);
        got = int(n);
        m.run_cpu(m.cost.disk_byte * n);
    }
    m.log("dos 3f %x %zx %x", unsigned(handle), buffer.size(), unsigned(got));
    return got;
}

int dos_write(int handle, std::span<const uint8_t> buffer) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x40);
    int put = -1;
    if (handle >= 0 && handle <= 2) {
        m.console(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
        m.run_cpu(m.cost.bios_call * buffer.size());
        put = int(buffer.size());
    } else if (handle == 3 || handle == 4) {
        put = int(buffer.size());  // the serial port and the printer: nobody listens
    } else if (pc::OpenFile* f = m.files.of(handle); f && f->can_write) {
        f->written = true;
        if (buffer.empty()) {
            // A write of nothing cuts the file at the position.
            put = ftruncate(f->host, off_t(f->position)) == 0 ? 0 : -1;
            if (put < 0) f->dir->report_failure("cannot cut", f->spelling, errno);
        } else {
            // A full disk (or a file-size limit) writes what fits.
            const size_t n =
                pc::move_bytes(*f, buffer.size(), "cannot write", [&](size_t done, off_t at) {
                    return pwrite(f->host, buffer.data() + done, buffer.size() - done, at);
                });
            f->position += int64_t(n);
            put = int(n);
            m.run_cpu(m.cost.disk_byte * n);
        }
    }
    m.log("dos 40 %x %zx %x", unsigned(handle), buffer.size(), unsigned(put));
    return put;
}

int32_t dos_seek(int handle, int32_t offset, SeekFrom from) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x42);
    int32_t result = -1;
    if (pc::OpenFile* f = m.files.of(handle)) {
        const int64_t base = from == SeekFrom::start     ? 0
                             : from == SeekFrom::current ? f->position
                                                         : pc::file_size(*f);
        const int64_t target = base + offset;
        // Safe form: a position before the start is refused, not wrapped to 4 GB.
        if (target >= 0 && target <= INT32_MAX) {
            f->position = target;
            result = int32_t(target);
        }
    }
    m.log("dos 42 %x %s%x %x %x", unsigned(handle), offset < 0 ? "-" : "",
          unsigned(offset < 0 ? -int64_t(offset) : offset), unsigned(from), unsigned(result));
    return result;
}

bool dos_close(int handle) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x3E);
    const bool ok = m.files.of(handle) && m.files.close(handle);
    m.log("dos 3e %x %s", unsigned(handle), ok ? "ok" : "fail");
    return ok;
}

bool dos_delete(std::string_view name) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x41);
    bool ok = false;
    if (pc::HostDir* dir = pc::valid_name(name) ? pc::demo(m) : nullptr) {
        if (const auto spelling = dir->lookup(name)) ok = dir->remove_file(*spelling);
    }
    m.log("dos 41 %s %s", pc::trace_name(name).c_str(), ok ? "ok" : "fail");
    return ok;
}

bool dos_rename(std::string_view from, std::string_view to) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x56);
    bool ok = false;
    if (pc::HostDir* dir = pc::valid_name(from) && pc::valid_name(to) ? pc::demo(m) : nullptr) {
        const auto source = pc::find_file(dir, from);
        if (source && !dir->lookup(to)) ok = dir->rename_file(*source, std::string(to));
    }
    m.log("dos 56 %s %s %s", pc::trace_name(from).c_str(), pc::trace_name(to).c_str(),
          ok ? "ok" : "fail");
    return ok;
}

bool dos_find_first(std::string_view name, uint8_t attributes) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x4E);
    bool found = false;
    if (pc::valid_name(name)) {
        pc::HostDir* dir = pc::demo(m);
        if (const auto spelling = dir ? dir->lookup(name) : std::nullopt) {
            // Directories only when the search asks for them.
            const pc::HostDir::Type type = dir->type(*spelling);
            found = type == pc::HostDir::Type::file ||
                    (type == pc::HostDir::Type::directory && (attributes & 0x10));
        }
        if (!found) found = pc::find_file(pc::data(m), name).has_value();
        if (!found) found = pc::builtin_file(m.config, name) != nullptr;
    }
    m.log("dos 4e %s %02x %s", pc::trace_name(name).c_str(), unsigned(attributes),
          found ? "ok" : "fail");
    return found;
}

}  // namespace platform
