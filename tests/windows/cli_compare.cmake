# Runs the Linux pagelore and pagelore.exe under Wine with the same arguments
# and compares exit status, standard output and written files byte for byte.
# Arguments: EMULATOR, LINUX_CLI, WINDOWS_CLI, SAMPLE, CORPUS, WORK.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/linux" "${WORK}/windows")
# A name outside every ANSI code page, for the input and for the output file.
set(odd "${WORK}/é日本 sample.pdf")
file(COPY_FILE "${SAMPLE}" "${odd}")

set(failures 0)
# compare(NAME [ENV VAR=VALUE] [PLATFORM_EOL] ARGS...): "@OUT@" in ARGS is an
# output file of each side. The line ends are given as --eol in ARGS, or with
# PLATFORM_EOL left to each side's default, which the Linux side then gives
# as --eol dos (the Windows default).
function(compare name)
  set(env "")
  set(linux_extra "")
  set(args ${ARGN})
  if(args MATCHES "^ENV;")
    list(GET args 1 env)
    list(REMOVE_AT args 0 1)
  endif()
  if(args MATCHES "^PLATFORM_EOL;")
    list(REMOVE_AT args 0)
    set(linux_extra --eol dos)
  endif()
  foreach(side linux windows)
    set(out "${WORK}/${side}/${name} 出力.txt")
    string(REPLACE "@OUT@" "${out}" side_args "${args}")
    if(side STREQUAL "linux")
      set(command "${LINUX_CLI}" ${linux_extra})
    else()
      set(command ${EMULATOR} "${WINDOWS_CLI}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${command} ${side_args}
      RESULT_VARIABLE rc_${side} OUTPUT_VARIABLE stdout_${side} ERROR_QUIET)
    set(file_${side} "")
    if(EXISTS "${out}")
      file(READ "${out}" file_${side} HEX)
    endif()
  endforeach()
  if(NOT rc_linux STREQUAL rc_windows OR NOT stdout_linux STREQUAL stdout_windows
     OR NOT file_linux STREQUAL file_windows)
    message(SEND_ERROR "${name}: Linux and Windows differ\n"
      "Linux exit ${rc_linux}:\n${stdout_linux}\nWindows exit ${rc_windows}:\n${stdout_windows}\n"
      "files equal: ${file_linux} / ${file_windows}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  else()
    message(STATUS "${name}: same (exit ${rc_linux})")
  endif()
endfunction()

compare(info PLATFORM_EOL info "${SAMPLE}")
compare(info_pages info --eol unix -f 1 -l 2 "${SAMPLE}")
compare(bookmarks PLATFORM_EOL bookmarks "${SAMPLE}")
compare(bookmarks_json bookmarks --json --eol unix "${SAMPLE}")
compare(text PLATFORM_EOL text "${SAMPLE}" -)
compare(text_lf text --lf "${SAMPLE}" -)
compare(text_unix_nopgbrk text --eol unix --nopgbrk "${SAMPLE}" -)
compare(text_mode2_to_file text --mode 2 --eol dos "${odd}" "@OUT@")
compare(text_json_mode5 text --json --mode 5 --eol unix "${odd}" -)
compare(missing info "${WORK}/no such file.pdf")
compare(directory info "${WORK}")
compare(usage text)
compare(range_outside text -l 3 "${SAMPLE}")
if(EXISTS "${CORPUS}/encrypted/aes256_r6.pdf")
  compare(password text --eol dos --password user "${CORPUS}/encrypted/aes256_r6.pdf" -)
  compare(password_info info --eol unix --password user "${CORPUS}/encrypted/aes256_r6.pdf")
  compare(wrong_password info --password wrong "${CORPUS}/encrypted/aes256_r6.pdf")
  compare(env_password ENV "PAGELORE_PASSWORD=pässwörd€" info --eol unix
          "${CORPUS}/encrypted/aes256_r6_unicode_passwords.pdf")
else()
  message(STATUS "skip: the shared corpus is absent (${CORPUS}); encrypted files not compared")
endif()
if(failures)
  message(FATAL_ERROR "${failures} comparisons failed")
endif()
