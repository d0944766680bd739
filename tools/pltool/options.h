// What pltool's commands share: the colour options, the words left after
// them, and the error that ends a command with a message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace pltool {

// A mistake of the user: printed as "pltool: <message>", status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    uint8_t bits_per_pixel = 2;
    formats::ColourChoice colours{};
    std::string picture_file;        // pack --picture OUT.pic
    bool all = false;                // extract --all DIR
    std::vector<std::string> words;  // the command's own arguments
};

int pack(const Options& options);
int list(const Options& options);
int extract(const Options& options);
int check(const Options& options);
int sheet(const Options& options);

}  // namespace pltool
