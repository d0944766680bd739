# SPDX-License-Identifier: MIT
# The build's generators (the icon, the default data, the melody, the
# embedding) run on the build machine, also when the program is built for
# another one. A native build names them in tinsel-host-tools.cmake in its
# tree; a cross build (the browser's) imports them from there under their
# own names, so that the folders' build rules read the same in both.

set(tinsel_host_tools artgen pltool embed scorec tinsel_make_icon)

# Native build: the tools it has, for a cross build to import.
function(tinsel_export_host_tools)
  set(targets)
  foreach(tool IN LISTS tinsel_host_tools)
    if(TARGET ${tool})
      list(APPEND targets ${tool})
    endif()
  endforeach()
  export(TARGETS ${targets} FILE ${CMAKE_BINARY_DIR}/tinsel-host-tools.cmake)
endfunction()

# Cross build: the tools of the native build in TINSEL_HOST_BUILD (the
# release build by default), configured and built there first when needed,
# and brought up to date there at every build of this one.
function(tinsel_import_host_tools)
  set(TINSEL_HOST_BUILD ${PROJECT_SOURCE_DIR}/build/release CACHE PATH
    "A native build of this source tree whose tools this build runs")
  set(host ${TINSEL_HOST_BUILD})
  if(NOT EXISTS ${host}/tinsel-host-tools.cmake)
    message(STATUS "Configuring the native tools in ${host}")
    set(fresh)
    if(NOT EXISTS ${host}/CMakeCache.txt)
      set(fresh -G Ninja -DCMAKE_BUILD_TYPE=Release)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${host} ${fresh}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "The native build in ${host} could not be configured")
    endif()
  endif()
  include(${host}/tinsel-host-tools.cmake)

  set(tools)
  set(files)
  foreach(tool IN LISTS tinsel_host_tools)
    if(TARGET ${tool})
      set_target_properties(${tool} PROPERTIES IMPORTED_GLOBAL TRUE)
      get_target_property(file ${tool} IMPORTED_LOCATION_RELEASE)
      if(NOT file)
        get_target_property(file ${tool} IMPORTED_LOCATION)
      endif()
      list(APPEND tools ${tool})
      list(APPEND files ${file})
    endif()
  endforeach()
  message(STATUS "Building the native tools in ${host}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${host} --target ${tools}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The native tools in ${host} could not be built")
  endif()

  # The tools' files are this step's products: the rules that run a tool
  # wait for it, and run again when it changed.
  add_custom_target(tinsel_host_tools ALL
    COMMAND ${CMAKE_COMMAND} --build ${host} --target ${tools}
    BYPRODUCTS ${files}
    COMMENT "Bringing the native tools up to date"
    USES_TERMINAL)
endfunction()
