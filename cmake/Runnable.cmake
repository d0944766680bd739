# SPDX-License-Identifier: MIT
# tinsel_runnable(<var> <target>): the command by which tests start one of
# our programs. Natively that is the program itself; when cross-compiling it
# is a small script that starts the program under CMAKE_CROSSCOMPILING_EMULATOR,
# so a test that runs pltool, scorec or tinsel needs to know nothing of it.
function(tinsel_runnable var target)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(script ${CMAKE_BINARY_DIR}/runnable/${target})
    get_property(made GLOBAL PROPERTY tinsel_runnable_${target})
    if(made)
      set(${var} ${script} PARENT_SCOPE)
      return()
    endif()
    set_property(GLOBAL PROPERTY tinsel_runnable_${target} TRUE)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
    file(GENERATE OUTPUT ${script}
      CONTENT "#!/bin/sh\nexec \"${emulator}\" \"$<TARGET_FILE:${target}>\" \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    set(${var} ${script} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()
