# The blank document's dates carry the local offset from UTC. For each time
# zone the Windows host must show the offset that Linux's date(1) gives for the
# same zone: whole and half hours, both signs, standard and daylight time.
# GetPDFInfo answers in the 23-character form, so UTC reads Z00'00'.
# Arguments: EMULATOR, HOST, DLL.
cmake_minimum_required(VERSION 3.20)
set(zones UTC Asia/Kolkata Etc/GMT+5 America/St_Johns Australia/Sydney Europe/Berlin)
set(failures 0)
foreach(zone IN LISTS zones)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=${zone} date +%z OUTPUT_VARIABLE z OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(z STREQUAL "+0000")
    set(offset "Z00'00'")
  else()
    string(REGEX REPLACE "^([+-])([0-9][0-9])([0-9][0-9])$" "\\1\\2'\\3'" offset "${z}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=${zone} ${EMULATOR} "${HOST}" blank-date "${DLL}" "${offset}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${zone} (${z}): ${out}")
  if(rc)
    message(SEND_ERROR "${zone}: the blank document's dates do not end in ${offset}\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} time zones failed")
endif()
