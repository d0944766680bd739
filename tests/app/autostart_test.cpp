// SPDX-License-Identifier: MIT
// The autostart entry: its Exec line's quoting, the file written and
// removed, and desktop-file-validate's word on what is written.
#include "app/autostart.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The expected strings are escaped twice over, once for C++ and once for the file. A "$" or a
// double quote stands in the file behind two backslashes and a backslash becomes four, because an
// entry's string escapes are undone before the Exec quoting is. A percent sign is doubled, since a
// single one would begin a field code.
TEST(Autostart, ExecArgumentsAreQuotedAsDesktopEntriesAsk) {
    struct Case {
        const char* word;
        const char* written;  // as it stands in the file
    };
    const Case cases[] = {
        {"/usr/local/bin/tinsel", "/usr/local/bin/tinsel"},
        {"/opt/shop window/tinsel", "\"/opt/shop window/tinsel\""},
        {"/srv/$HOME/t", "\"/srv/\\\\$HOME/t\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%/t", "\"/100%%/t\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::exec_argument(c.word), c.written) << c.word;
}

TEST(Autostart, OnWritesAValidEntryThatStartsTinselAndOffRemovesIt) {
    const tinsel_test::TempDir temp("autostart");
    // Nothing here creates the inner "autostart" directory, so switching on has to make it.
    const fs::path file = temp / "autostart" / "tinsel.desktop";
    const std::string entry =
        app::autostart_entry("/opt/shop window/bin/tinsel", fs::path("/etc/tinsel shop.conf"));
    std::string said;
    ASSERT_TRUE(app::set_autostart(true, file, entry, said)) << said;
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    const std::string text = tinsel_test::read_text(file);
    // The newlines at both ends of the needle make it match a whole line, so extra arguments would
    // fail.
    EXPECT_NE(
        text.find("\nExec=\"/opt/shop window/bin/tinsel\" --config \"/etc/tinsel shop.conf\"\n"),
        std::string::npos)
        << text;
    // Where the validator is not installed this part is passed over and the test can still
    // succeed.
    if (std::system("command -v desktop-file-validate > /dev/null") == 0) {
        // popen reads standard output only, hence the redirection of the validator's errors into
        // the report.
        const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string report;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out)) report += buffer;
        // The pipe has been read to its end by now, and pclose returns the validator's wait
        // status.
        EXPECT_EQ(pclose(out), 0) << report;
        EXPECT_EQ(report, "");
    }
    ASSERT_TRUE(app::set_autostart(false, file, entry, said)) << said;
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(app::set_autostart(false, file, entry, said));  // already gone: fine
    EXPECT_NE(said.find("no autostart entry"), std::string::npos) << said;
}

}  // namespace
