// SPDX-License-Identifier: MIT
// Playing a library: the tinsel program beside pltool (installed side by
// side, or in the build tree's app/), a fresh demo directory with the
// library, the path files beside it and a plain store name, two passes.
#include "tools/pltool/play.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formats/libfile.h"
#include "formats/libformat.h"

namespace pltool {

namespace fs = std::filesystem;

namespace {

constexpr const char* demo_seconds = "200";  // two passes and a little more

fs::path find_tinsel() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const fs::path& candidate :
         {self.parent_path() / "tinsel", self.parent_path() / "../../app/tinsel"}) {
        if (fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return fs::canonical(candidate, error);
    }
    return {};
}

// What the demonstration printed, from the text screen it ends on.
std::string first_line(const std::string& text) {
    const size_t start = text.find_first_not_of("\r\n ");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

}  // namespace

Played play_library(const std::string& library, std::span<const uint8_t> bytes,
                    const std::string& folder) {
    Played result;
    const fs::path tinsel = find_tinsel();
    if (tinsel.empty()) {
        result.note = "no tinsel program beside pltool: the library was not played";
        return result;
    }
    std::string temp = (fs::temp_directory_path() / "pltool-play-XXXXXX").string();
    if (!mkdtemp(temp.data())) {
        result.note = "no temporary folder to play the library in";
        return result;
    }
    const fs::path dir(temp);
    formats::write_file((dir / (library + ".pl")).string(), bytes);
    std::error_code error;
    for (const char* path_file : {"xccc.dat", "yccc.dat"})
        fs::copy_file(fs::path(folder) / path_file, dir / path_file, error);
    // A plain store name, so that no first-run setup asks for one.
    formats::PictureData name{144, 84, 0, 0, 2, std::vector<uint8_t>(36 * 84, 0xFF)};
    formats::write_file((dir / "dealer.pic").string(), formats::picture_file(name));

    const std::string out = (dir / "run.out").string();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(tinsel.c_str(), tinsel.c_str(), "--headless", "--dir", dir.c_str(), "--music", "no",
              "--break-after", demo_seconds, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        fs::remove_all(dir, error);
        result.note = "the tinsel program could not be started";
        return result;
    }
    const std::vector<uint8_t> printed = formats::read_file(out, 1u << 20);
    const std::string text(printed.begin(), printed.end());
    fs::remove_all(dir, error);
    result.played = true;
    const std::string line = first_line(text);
    if (text.find("Can't PLOAD") != std::string::npos) {
        result.fault =
            "played, the demonstration stops: " + first_line(text.substr(text.find("Can't PLOAD")));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.fault = "played, the demonstration ends with status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                       (line.empty() ? std::string() : ": " + line) +
                       (line == "ALLOC" ? " (its pictures do not fit the memory together)" : "");
    }
    return result;
}

}  // namespace pltool
