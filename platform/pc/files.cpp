// DOS files: create, open, read, write, seek, close, delete, rename and the
// directory search, over the demo directory and the default data.
//
// A name is a bare name: no path separators, no "..", no drive, not empty.
// It is matched case-insensitively against the demo directory's entries, as
// DOS matches its upper-case names. Reading looks in the demo directory,
// then Config::data_dir, then the built-in default data; everything that
// writes or removes stays in the demo directory. Handles are 5 to 19, the
// lowest free one first (files.h); 0-2 are the console, 3 and 4 the other devices.
//
// Time: each call costs a DOS call, the calls that search the directory a
// directory lookup as well, and every byte moved the disk's speed.
#include "platform/pc/files.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

namespace fs = std::filesystem;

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

// The entry of dir whose name matches, ignoring case: the exact spelling
// when there is one, else the first in sorted order, so runs agree.
std::optional<fs::directory_entry> lookup(const fs::path& dir, std::string_view name) {
    if (dir.empty()) return std::nullopt;
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) return std::nullopt;
    const std::string wanted = lower(name);
    std::optional<fs::directory_entry> found;
    for (const fs::directory_entry& entry : it) {
        const std::string spelt = entry.path().filename().string();
        if (lower(spelt) != wanted) continue;
        if (spelt == name) return entry;
        if (!found || spelt < found->path().filename().string()) found = entry;
    }
    return found;
}

bool is_file(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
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
    std::fflush(f.host);
    if (std::fseek(f.host, 0, SEEK_END) != 0) return 0;
    return std::ftell(f.host);
}

// The directory search of the name-taking calls.
void lookup_cost(Machine::Impl& m, uint8_t function) {
    m.dos_enter(function);
    m.run_cpu(m.cost.dos_lookup);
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
        if (file.host) std::fclose(file.host);
        return -1;
    }
    files[handle] = std::move(file);
    open[handle] = true;
    return handle;
}

void Files::close(int handle) {
    if (files[handle].host) std::fclose(files[handle].host);
    files[handle] = OpenFile{};
    open[handle] = false;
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

namespace fs = std::filesystem;

int dos_create(std::string_view name) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x3C);
    int handle = -1;
    // Without a demo directory nothing can be written anywhere.
    if (pc::valid_name(name) && !m.config.demo_dir.empty()) {
        const auto entry = pc::lookup(m.config.demo_dir, name);
        if (!entry || pc::is_file(*entry)) {
            const fs::path path = entry ? entry->path() : m.config.demo_dir / std::string(name);
            if (FILE* host = std::fopen(path.c_str(), "w+b")) {
                pc::OpenFile file;
                file.name = std::string(name);
                file.host = host;
                file.path = path;
                file.can_read = file.can_write = true;
                handle = m.files.install(std::move(file));
            }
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
        if (const auto entry = pc::lookup(m.config.demo_dir, name); entry && pc::is_file(*entry)) {
            file.path = entry->path();
            file.host = std::fopen(file.path.c_str(), mode == OpenMode::read ? "rb" : "r+b");
            where = "dir";
        } else if (mode == OpenMode::read) {
            const auto data =
                m.config.data_dir ? pc::lookup(*m.config.data_dir, name) : std::nullopt;
            if (data && pc::is_file(*data)) {
                file.path = data->path();
                file.host = std::fopen(file.path.c_str(), "rb");
                where = "data";
            } else if (const pc::DataFile* builtin = pc::builtin_file(m.config, name)) {
                file.builtin = builtin->bytes;
                file.builtin_file = true;
                where = "builtin";
            }
        }
        if (file.host || file.builtin_file) handle = m.files.install(std::move(file));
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
        } else if (std::fseek(f->host, long(f->position), SEEK_SET) == 0) {
            n = std::fread(buffer.data(), 1, buffer.size(), f->host);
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
        if (buffer.empty()) {
            // A write of nothing cuts the file at the position.
            std::fflush(f->host);
            std::error_code error;
            fs::resize_file(f->path, uint64_t(f->position), error);
            put = error ? -1 : 0;
        } else if (std::fseek(f->host, long(f->position), SEEK_SET) == 0) {
            const size_t n = std::fwrite(buffer.data(), 1, buffer.size(), f->host);
            std::fflush(f->host);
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
    pc::OpenFile* f = m.files.of(handle);
    if (f) m.files.close(handle);
    m.log("dos 3e %x %s", unsigned(handle), f ? "ok" : "fail");
    return f != nullptr;
}

bool dos_delete(std::string_view name) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x41);
    bool ok = false;
    if (pc::valid_name(name)) {
        if (const auto entry = pc::lookup(m.config.demo_dir, name); entry && pc::is_file(*entry)) {
            std::error_code error;
            ok = fs::remove(entry->path(), error);
        }
    }
    m.log("dos 41 %s %s", pc::trace_name(name).c_str(), ok ? "ok" : "fail");
    return ok;
}

bool dos_rename(std::string_view from, std::string_view to) {
    pc::Machine::Impl& m = pc::board();
    pc::lookup_cost(m, 0x56);
    bool ok = false;
    if (pc::valid_name(from) && pc::valid_name(to)) {
        const auto source = pc::lookup(m.config.demo_dir, from);
        if (source && pc::is_file(*source) && !pc::lookup(m.config.demo_dir, to)) {
            std::error_code error;
            fs::rename(source->path(), m.config.demo_dir / std::string(to), error);
            ok = !error;
        }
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
        if (const auto entry = pc::lookup(m.config.demo_dir, name)) {
            // Directories only when the search asks for them.
            std::error_code error;
            found = pc::is_file(*entry) || (entry->is_directory(error) && (attributes & 0x10));
        }
        if (!found && m.config.data_dir) {
            const auto data = pc::lookup(*m.config.data_dir, name);
            found = data && pc::is_file(*data);
        }
        if (!found) found = pc::builtin_file(m.config, name) != nullptr;
    }
    m.log("dos 4e %s %02x %s", pc::trace_name(name).c_str(), unsigned(attributes),
          found ? "ok" : "fail");
    return found;
}

}  // namespace platform
