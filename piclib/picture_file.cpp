// SPDX-License-Identifier: MIT
// Picture files: save_picture and reading one back.
#include "piclib/picture_file.h"

#include "piclib/piclib.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"

namespace piclib {

// Saves a picture as the very bytes it has in memory and loads it back through pread, with a
// handle opened and closed inside each call.
void save_picture(graphics::Picture picture, std::string_view file_name) {
    const int handle = runtime::open_file(file_name, true);
    if (handle < 0) return;
    platform::dos_write(handle, runtime::bytes_at(picture.addr, picture.size()));
    runtime::close_file(handle);
}

graphics::Picture read_picture_file(std::string_view file_name) {
    const int handle = runtime::open_file(file_name, false);
    // The caller gets the same empty Picture as when pread rejects the header.
    if (handle < 0) return {};
    const graphics::Picture picture = pread(handle);
    runtime::close_file(handle);
    return picture;
}

}  // namespace piclib
