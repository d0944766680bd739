// Picture files: save_picture and reading one back.
#include "piclib/picture_file.h"

#include "control/heap.h"
#include "control/runtime.h"
#include "piclib/piclib.h"
#include "platform/platform.h"

namespace piclib {

void save_picture(graphics::Picture picture, std::string_view file_name) {
    const int handle = control::open_file(file_name, true);
    if (handle < 0) return;
    platform::dos_write(handle, control::bytes_at(picture.addr, picture.size()));
    control::close_file(handle);
}

graphics::Picture read_picture_file(std::string_view file_name) {
    const int handle = control::open_file(file_name, false);
    if (handle < 0) return {};
    const graphics::Picture picture = pread(handle);
    control::close_file(handle);
    return picture;
}

}  // namespace piclib
