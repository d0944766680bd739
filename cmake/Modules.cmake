# SPDX-License-Identifier: MIT
# tinsel_module(<target> <name>): a module of the program (platform/modules),
# built as <name>.so into lib/tinsel/ of the build tree, where the program
# (app/tinsel) finds it as it finds an installed one, and installed to
# lib/tinsel/. The program is built with its modules.
function(tinsel_module target name)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/tinsel)
  install(TARGETS ${target} LIBRARY DESTINATION lib/tinsel)
  set_property(GLOBAL APPEND PROPERTY tinsel_modules ${target})
endfunction()
