// SPDX-License-Identifier: MIT
// Fuzz target: any bytes read as a manifest. Every fault names the manifest
// and a line of it; every picture kept has a name a library can hold and a
// file; and the kept pictures written back word by word read as the same
// pictures with no fault.
#include <cstdint>
#include <string>

#include "formats/manifest.h"
#include "tests/fuzz/fuzz_support.h"

namespace fmt = formats;

namespace {

bool same(const fmt::ManifestItem& a, const fmt::ManifestItem& b) {
    return a.name == b.name && a.file == b.file && a.x == b.x && a.y == b.y && a.form == b.form &&
           a.bits_per_pixel == b.bits_per_pixel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fmt::Manifest manifest = fmt::parse_manifest(text, "m");
    for (const std::string& error : manifest.errors)
        if (error.rfind("m:", 0) != 0 || error.size() < 4 || error[2] < '1' || error[2] > '9')
            fuzz_support::finding("manifest_fuzz", "a fault without its line: " + error);
    std::string written;
    for (const fmt::ManifestItem& item : manifest.items) {
        if (item.name.empty() || item.name.size() > fmt::max_name_chars || item.file.empty())
            fuzz_support::finding("manifest_fuzz", "a picture kept with a bad name or no file");
        for (const unsigned char c : item.name)
            if (c < 0x20 || c >= 0x7F)
                fuzz_support::finding("manifest_fuzz", "a name kept with a control byte");
        written += fmt::manifest_word(item.name) + " " + fmt::manifest_word(item.file) + " " +
                   std::to_string(item.x) + " " + std::to_string(item.y) + " " +
                   fmt::form_name(item.form) +
                   (item.bits_per_pixel ? " " + std::to_string(item.bits_per_pixel) : "") + "\n";
    }
    const fmt::Manifest again = fmt::parse_manifest(written, "again");
    if (!again.errors.empty())
        fuzz_support::finding("manifest_fuzz", "written back it has a fault: " + again.errors[0]);
    if (again.items.size() != manifest.items.size())
        fuzz_support::finding("manifest_fuzz", "written back it has other pictures");
    for (size_t i = 0; i < again.items.size(); ++i)
        if (!same(again.items[i], manifest.items[i]))
            fuzz_support::finding("manifest_fuzz", "written back a picture reads otherwise");
    return 0;
}
