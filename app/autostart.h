// SPDX-License-Identifier: MIT
// Starting with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/tinsel.desktop (else ~/.config/autostart/),
// that starts this tinsel with its settings file, and nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

// The entry's text for a program at exe, with --config config when one is named.
std::string autostart_entry(const std::filesystem::path& exe,
                            const std::optional<std::filesystem::path>& config);

// An argument of an Exec line: quoted as the desktop entry rules ask when it
// holds anything but plain characters.
std::string exec_argument(const std::string& word);

// $XDG_CONFIG_HOME/autostart/tinsel.desktop, else ~/.config/autostart/tinsel.desktop.
std::optional<std::filesystem::path> autostart_file();

// Writes (on) or removes (off) the entry; what was done, or an error, as a line.
bool set_autostart(bool on, const std::filesystem::path& file, const std::string& entry,
                   std::string& said);

}  // namespace app
