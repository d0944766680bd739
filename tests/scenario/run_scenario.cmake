# SPDX-License-Identifier: MIT
# One scenario: a whole headless run of tinsel, checked against golden values.
#
#   cmake -DCASE=<case file> -DTINSEL=<binary> -DCOMPARE=<scenario_compare>
#         -DGOLDEN=<tests/golden/scenario> -DWORK=<scratch dir> -P run_scenario.cmake
#
# The case file (written by scenario() in CMakeLists.txt) sets NAME, ARGS,
# STATUS, STDOUT, STDERR, STDERR_HAS, OUTPUTS, HASHED, EXISTS, ABSENT, SEED,
# SAME_TWICE, ENV, FILE_LIMIT and NO_DIR. The run takes place in WORK/run with the demo directory
# WORK/run/demo, so relative file names in ARGS land beside it; @RUN@ in
# ARGS and ENV stands for the run's directory. The settings file is looked
# for in WORK/run/config unless ENV says otherwise. With TINSEL_REFRESH_GOLDEN=1 in the environment the
# run's stdout and outputs become the golden values instead of being checked.
include(${CASE})

set(refresh FALSE)
if("$ENV{TINSEL_REFRESH_GOLDEN}" STREQUAL "1")
  set(refresh TRUE)
endif()
set(golden ${GOLDEN}/${NAME})
set(failures "")

function(run_once dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(seed IN LISTS SEED)
    get_filename_component(base ${seed} NAME)
    file(MAKE_DIRECTORY ${dir}/demo)
    configure_file(${GOLDEN}/${seed} ${dir}/demo/${base} COPYONLY)
  endforeach()
  set(dir_args --dir demo)
  if(NO_DIR)
    set(dir_args "")
  endif()
  string(REPLACE "@RUN@" "${dir}" args "${ARGS}")
  string(REPLACE "@RUN@" "${dir}" env "${ENV}")
  set(limit "")
  if(FILE_LIMIT)
    set(limit prlimit --fsize=${FILE_LIMIT})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/config ${env}
      ${limit} ${TINSEL} --headless ${dir_args} ${args}
    WORKING_DIRECTORY ${dir}
    INPUT_FILE /dev/null
    OUTPUT_FILE ${dir}/stdout
    ERROR_FILE ${dir}/stderr
    RESULT_VARIABLE status)
  set(run_status ${status} PARENT_SCOPE)
endfunction()

function(fail text)
  set(failures "${failures}  ${text}\n" PARENT_SCOPE)
endfunction()

function(same expected actual out_result)
  execute_process(COMMAND ${COMPARE} ${expected} ${actual}
    RESULT_VARIABLE result ERROR_VARIABLE why)
  if(result EQUAL 0)
    set(${out_result} "" PARENT_SCOPE)
  else()
    string(STRIP "${why}" why)
    set(${out_result} "${why}" PARENT_SCOPE)
  endif()
endfunction()

set(run ${WORK}/run)
run_once(${run})
file(READ ${run}/stderr stderr_text)

if(NOT "${run_status}" STREQUAL "${STATUS}")
  fail("exit status ${run_status}, expected ${STATUS}")
endif()
foreach(text IN LISTS STDERR_HAS)
  string(FIND "${stderr_text}" "${text}" at)
  if(at EQUAL -1)
    fail("standard error does not say \"${text}\"")
  endif()
endforeach()

foreach(path IN LISTS ABSENT)
  if(EXISTS ${run}/${path})
    fail("${path} is still there after the run")
  endif()
endforeach()
foreach(path IN LISTS EXISTS)
  if(NOT EXISTS ${run}/${path})
    fail("${path} does not exist after the run")
  endif()
endforeach()

set(checked ${OUTPUTS})
if(STDERR)
  list(PREPEND checked stderr)
endif()
if(STDOUT)
  list(PREPEND checked stdout)
endif()
foreach(file IN LISTS checked)
  if(NOT EXISTS ${run}/${file})
    fail("${file} was not written")
  elseif(refresh)
    # An image whose pixels are the same keeps its golden file.
    set(why "new")
    if(EXISTS ${golden}/${file})
      same(${golden}/${file} ${run}/${file} why)
    endif()
    if(why)
      get_filename_component(parent ${golden}/${file} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      configure_file(${run}/${file} ${golden}/${file} COPYONLY)
    endif()
  elseif(NOT EXISTS ${golden}/${file})
    fail("no golden ${file}: run tests/scenario/refresh-golden")
  else()
    same(${golden}/${file} ${run}/${file} why)
    if(why)
      fail("${file} differs from the golden one: ${why}")
    endif()
  endif()
endforeach()

# Big files are kept as their SHA-256 only.
foreach(file IN LISTS HASHED)
  if(NOT EXISTS ${run}/${file})
    fail("${file} was not written")
    continue()
  endif()
  file(SHA256 ${run}/${file} hash)
  if(refresh)
    get_filename_component(parent ${golden}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(WRITE ${golden}/${file}.sha256 "${hash}\n")
  elseif(NOT EXISTS ${golden}/${file}.sha256)
    fail("no golden ${file}.sha256: run tests/scenario/refresh-golden")
  else()
    file(STRINGS ${golden}/${file}.sha256 expected LIMIT_COUNT 1)
    if(NOT hash STREQUAL expected)
      fail("${file} differs from the golden one (SHA-256 ${hash})")
    endif()
  endif()
endforeach()

# The same options give the same files, byte for byte.
if(SAME_TWICE)
  run_once(${WORK}/again)
  if(NOT "${run_status}" STREQUAL "${STATUS}")
    fail("second run: exit status ${run_status}")
  endif()
  foreach(file IN LISTS SAME_TWICE)
    if(NOT EXISTS ${run}/${file} OR NOT EXISTS ${WORK}/again/${file})
      fail("${file} missing from one of the two runs")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${run}/${file} ${WORK}/again/${file}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      fail("${file} differs between two runs with the same options")
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "scenario ${NAME}:\n${failures}standard error of the run:\n${stderr_text}")
endif()
if(refresh)
  message(STATUS "scenario ${NAME}: golden values refreshed")
endif()
