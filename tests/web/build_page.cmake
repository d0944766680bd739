# SPDX-License-Identifier: MIT
# Brings the page up to date before its test, when the browser's build is
# configured in TREE: the test opens what the sources make now.
#   cmake -DTREE=build/web-build -P build_page.cmake
if(EXISTS ${TREE}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the page could not be built in ${TREE}")
  endif()
endif()
