# SPDX-License-Identifier: MIT
# Runs tinsel headless with a trace and checks that the trace ends with the
# lines of EXPECTED, compared without their times (and, for port 0x61,
# without the value, which depends on the note playing at the moment).
# With FORBID, no line of the whole trace may match that expression.
#   cmake -DTINSEL=... -DRUN=dir -DEXPECTED=file -DSTATUS=n [-DFORBID=regex] -DARGS="a;b" -P trace_tail.cmake
file(REMOVE_RECURSE ${RUN})
file(MAKE_DIRECTORY ${RUN}/demo)
file(TOUCH ${RUN}/demo/dealer.pic)
execute_process(COMMAND ${TINSEL} --headless --dir ${RUN}/demo --trace ${RUN}/trace.txt ${ARGS}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "status ${status}, expected ${STATUS}")
endif()
file(STRINGS ${EXPECTED} expected)
list(LENGTH expected count)
file(STRINGS ${RUN}/trace.txt lines)
if(DEFINED FORBID AND NOT FORBID STREQUAL "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${FORBID}")
      message(FATAL_ERROR "the trace has \"${line}\", which it must not")
    endif()
  endforeach()
endif()
list(LENGTH lines total)
math(EXPR first "${total} - ${count}")
list(SUBLIST lines ${first} ${count} tail)
set(seen "")
foreach(line IN LISTS tail)
  string(REGEX REPLACE "^[0-9.]+ " "" line "${line}")
  string(REGEX REPLACE "^(in|out) 61 [0-9a-f]+$" "\\1 61" line "${line}")
  list(APPEND seen "${line}")
endforeach()
if(NOT seen STREQUAL expected)
  string(REPLACE ";" "\n  " seen_text "${seen}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "the trace ends with\n  ${seen_text}\nexpected\n  ${expected_text}")
endif()
