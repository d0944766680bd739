# SPDX-License-Identifier: MIT
# Emscripten, as the system installs it (emcc on the PATH): its own CMake
# toolchain file, found beside emcc.
find_program(TINSEL_EMCC emcc REQUIRED)
get_filename_component(tinsel_emcc_real ${TINSEL_EMCC} REALPATH)
get_filename_component(tinsel_emscripten_root ${tinsel_emcc_real} DIRECTORY)
include(${tinsel_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's JavaScript optimizer needs the acorn parser; Debian installs
# it for node in /usr/share/nodejs, where node does not look by itself.
# Always through the launcher: the link may run later in another
# environment than the one this build was configured in.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
