// SPDX-License-Identifier: MIT
// The settings file: the host options a shop keeps, read before the command
// line (which wins over it).
//
//   # a comment: a line whose first character not blank is '#', or the rest
//   # of a line from a '#' that follows a blank
//   kiosk = yes
//   scale = 3          # the options' long names, without "--"
//
// One "option = value" a line; blanks round the name and the value do not
// count; blank lines are skipped. A line without '=', an empty name or
// value, or a name given twice is an error naming its line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Setting {
    std::string key;
    std::string value;
    int line = 0;  // from 1
    bool operator==(const Setting&) const = default;
};

// The settings in the file's order, or nothing with a message "line N: ...".
std::optional<std::vector<Setting>> parse_settings(std::string_view text, std::string& error);

}  // namespace app
