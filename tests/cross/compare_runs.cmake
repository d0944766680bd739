# SPDX-License-Identifier: MIT
# The same headless runs on two builds of tinsel (the build machine's own and
# a cross-compiled one started under its emulator) must give the same
# demonstration byte for byte: exit status, standard output and error, every
# screenshot, WAV, trace, screen dump and saved store name.
#
#   cmake -DNATIVE=<tinsel> -DCROSS=<tinsel or its emulator script>
#         -DWORK=<empty dir> -P compare_runs.cmake

# Each case: its expected exit status, then the arguments after
# `--headless --dir demo`.
set(left "{left}{left}{left}{left}{left}{left}{left}{left}{left}{left}{left}")
set(title 0 --keys yyy --break-after 6 --screenshot 1.5=title.png --screenshot 5.5=scene.png
  --trace trace.txt --wav sound.wav)
set(pass_with_music 0 --keys yyy --break-after 95 --trace trace.txt --trace-ticks --wav sound.wav
  --dump-video video.bin --screenshot 20=a.png --screenshot 40=b.png --screenshot 61=c.png
  --screenshot 80=d.png --screenshot-at-exit end.png)
set(typed_name 0 --keys "nTinsel Toys{down}${left}Main Street{enter}yn" --break-after 70
  --screenshot 67.5=board.png --trace trace.txt)
set(fatal_exit 255 --data empty --keys yy --screenshot-at-exit exit.png --trace trace.txt)
set(machine_jr 0 --machine jr --keys yyy --break-after 95 --wav sound.wav --trace trace.txt
  --screenshot 10=a.png --screenshot 50=b.png --screenshot 90=c.png)
set(machine_at 0 --machine at --keys yyy --break-after 50 --wav sound.wav --trace trace.txt
  --screenshot 10=a.png --screenshot 30=b.png --screenshot 48=c.png)
set(adapter_enhanced 0 --adapter enhanced --keys yyy --break-after 60 --wav sound.wav
  --trace trace.txt --screenshot 10=a.png --screenshot 58=b.png)
set(cases title pass_with_music typed_name fatal_exit machine_jr machine_at adapter_enhanced)

set(failures 0)
foreach(name IN LISTS cases)
  set(args ${${name}})
  list(POP_FRONT args expected)
  foreach(build native cross)
    set(run ${WORK}/${name}/${build})
    file(REMOVE_RECURSE ${run})
    file(MAKE_DIRECTORY ${run}/demo ${run}/empty)
    if(build STREQUAL native)
      set(program ${NATIVE})
    else()
      set(program ${CROSS})
    endif()
    execute_process(COMMAND ${program} --headless --dir demo ${args}
      WORKING_DIRECTORY ${run} RESULT_VARIABLE status
      OUTPUT_FILE ${run}/stdout ERROR_FILE ${run}/stderr)
    file(WRITE ${run}/status "${status}\n")
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${WORK}/${name}/native ${WORK}/${name}/native/*)
  file(GLOB_RECURSE cross_files RELATIVE ${WORK}/${name}/cross ${WORK}/${name}/cross/*)
  if(NOT files STREQUAL cross_files)
    message(SEND_ERROR "${name}: the runs left different files:\n  native: ${files}\n  cross:  ${cross_files}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  set(differ "")
  foreach(file IN LISTS files)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
        ${WORK}/${name}/native/${file} ${WORK}/${name}/cross/${file}
      RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      list(APPEND differ ${file})
    endif()
  endforeach()
  list(LENGTH files count)
  file(READ ${WORK}/${name}/native/status status)
  string(STRIP "${status}" status)
  if(NOT status EQUAL expected)
    file(READ ${WORK}/${name}/native/stderr errors)
    message(SEND_ERROR "${name}: status ${status}, not ${expected}: ${errors}")
    math(EXPR failures "${failures} + 1")
  elseif(differ)
    message(SEND_ERROR "${name}: differ: ${differ}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${name}: ${count} files the same (status ${status})")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} case(s) differ between the builds")
endif()
