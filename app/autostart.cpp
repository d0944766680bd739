// SPDX-License-Identifier: MIT
#include "app/autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace app {

// Builds the desktop entry that starts tinsel with the session, and writes or deletes it. main
// takes the path from autostart_file and the text from autostart_entry, then hands both to
// set_autostart. exec_argument prepares each argument of the Exec line: a word of plain characters
// stays bare, an empty word becomes a pair of quotes so that it still counts as an argument, and
// a$b comes out as "a\\$b".
std::string exec_argument(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789/._-+=:,@") == std::string::npos;
    if (plain) return word;
    // Inside double quotes, these four take a backslash; then the value's own
    // rule doubles every backslash, and a percent sign is written twice.
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '\\')
            quoted += "\\\\\\\\";  // four in the file: one in the argument
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string autostart_entry(const std::filesystem::path& exe,
                            const std::optional<std::filesystem::path>& config) {
    std::string exec = exec_argument(exe.string());
    std::error_code ec;
    // The path is made absolute because the session need not start tinsel in the directory where
    // the option was given.
    if (config)
        exec += " --config " + exec_argument(std::filesystem::absolute(*config, ec).string());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tinsel\n"
           "Comment=The holiday shop-window demonstration, started with the session\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=tinsel\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::filesystem::path> autostart_file() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is passed over for HOME, and an empty HOME counts as
    // none.
    if (config && config[0] == '/')
        return std::filesystem::path(config) / "autostart" / "tinsel.desktop";
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return std::filesystem::path(home) / ".config" / "autostart" / "tinsel.desktop";
    return std::nullopt;
}

bool set_autostart(bool on, const std::filesystem::path& file, const std::string& entry,
                   std::string& said) {
    std::error_code ec;
    if (!on) {
        // remove gives false without setting ec when the file is not there, so switching off twice
        // still succeeds.
        const bool was = std::filesystem::remove(file, ec);
        if (ec) {
            said = "cannot remove " + file.string() + ": " + ec.message();
            return false;
        }
        said = was ? "removed " + file.string() : "no autostart entry at " + file.string();
        return true;
    }
    // ec goes unread here: without the directory the open below fails, and the flush reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::trunc);
    out << entry;
    // The flush pushes buffered text out now; an error met only in the destructor would go
    // unreported.
    if (!out.flush()) {
        said = "cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    said = "wrote " + file.string() + ": tinsel starts with the desktop session";
    return true;
}

}  // namespace app
