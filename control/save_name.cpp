// SPDX-License-Identifier: MIT
// The safe save of the store name (see save_name.h).
#include "control/save_name.h"

#include <string>

#include "piclib/picture_file.h"
#include "platform/platform.h"

namespace control {

namespace {

bool fail(const std::string& why) {
    platform::report("tinsel: the store name could not be saved as dealer.pic: " + why +
                     "; the demonstration goes on, and the setup runs again at the next start");
    return false;
}

// The length of a file in the demo directory, or -1.
int32_t file_length(const char* name) {
    const int handle = platform::dos_open(name, platform::OpenMode::read);
    if (handle < 0) return -1;
    const int32_t length = platform::dos_seek(handle, 0, platform::SeekFrom::end);
    platform::dos_close(handle);
    return length;
}

}  // namespace

bool save_store_name(graphics::Picture picture) {
    // Safe form: the record goes to a temporary name first and becomes
    // "dealer.pic" only when it is all there, since any "dealer.pic", even a
    // partial one, makes the next start skip the setup.
    platform::dos_delete(store_name_temporary);
    piclib::save_picture(picture, store_name_temporary);
    const int32_t written = file_length(store_name_temporary);
    if (written < 0)
        return fail(std::string(store_name_temporary) +
                    " could not be made or read back in the demo directory");
    if (written != picture.size()) {
        platform::dos_delete(store_name_temporary);
        return fail("only " + std::to_string(written) + " of " + std::to_string(picture.size()) +
                    " bytes could be written (is the disk full?)");
    }
    if (!platform::dos_rename(store_name_temporary, store_name_file)) {
        platform::dos_delete(store_name_temporary);
        return fail("it could not be renamed from " + std::string(store_name_temporary));
    }
    return true;
}

}  // namespace control
