# Installs the build tree into a scratch prefix, then builds C consumers
# against it and runs them on the sample: a CMake project linking the shared
# and the static library, the same through pkg-config, and a static link
# with the flags of `pkg-config --static --libs`. Arguments: BUILD_DIR,
# SOURCE_DIR, WORK_DIR, C_COMPILER.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(sample "${SOURCE_DIR}/samples/sample.pdf")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(installed include/PageloreLib.h bin/pagelore lib/libPageloreLib.a lib/pkgconfig/PageloreLib.pc
              lib/cmake/PageloreLib/PageloreLibConfig.cmake share/bash-completion/completions/pagelore)
# The manual page comes with the tool when help2man made it at build time.
if(EXISTS "${BUILD_DIR}/pagelore.1")
  list(APPEND installed share/man/man1/pagelore.1)
else()
  message(STATUS "no manual page in the build (help2man missing): not looked for")
endif()
foreach(f ${installed})
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "missing from the installed tree: ${f}")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

find_program(MAN man)
if(EXISTS "${prefix}/share/man/man1/pagelore.1" AND MAN)
  execute_process(COMMAND "${MAN}" -l "${prefix}/share/man/man1/pagelore.1" RESULT_VARIABLE rc OUTPUT_VARIABLE page
                  ERROR_VARIABLE err)
  if(rc OR NOT page MATCHES "pagelore text FILE")
    message(FATAL_ERROR "man -l of the installed manual page failed (${rc}):\n${page}\n${err}")
  endif()
endif()

set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/install/consumer" -B "${WORK_DIR}/consumer"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_BUILD_TYPE=Release" "-DCMAKE_C_COMPILER=${C_COMPILER}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")

# A static link by hand: `cc consumer.c $(pkg-config --static --cflags --libs PageloreLib) -static`.
find_program(PKG_CONFIG pkg-config REQUIRED)
execute_process(COMMAND "${PKG_CONFIG}" --static --cflags --libs PageloreLib
  RESULT_VARIABLE rc OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc)
  message(FATAL_ERROR "pkg-config --static --libs PageloreLib failed")
endif()
message(STATUS "pkg-config --static --cflags --libs PageloreLib: ${flags}")
separate_arguments(flags UNIX_COMMAND "${flags}")
run("${C_COMPILER}" "${SOURCE_DIR}/tests/install/consumer/consumer.c" ${flags} -static
    -o "${WORK_DIR}/consumer/consumer_pkgconfig_static")

# The static programs need no shared library of ours: run them with it gone.
foreach(exe consumer_shared consumer_pkgconfig)
  run("${WORK_DIR}/consumer/${exe}" "${sample}")
endforeach()
file(GLOB shared "${prefix}/lib/libPageloreLib.so*")
file(REMOVE ${shared})
foreach(exe consumer_static consumer_pkgconfig_static)
  run("${WORK_DIR}/consumer/${exe}" "${sample}")
endforeach()
# The consumer gives back every block it received: under valgrind nothing is left.
find_program(VALGRIND valgrind)
if(VALGRIND)
  run("${VALGRIND}" --quiet --leak-check=full --errors-for-leak-kinds=all --error-exitcode=3
      "${WORK_DIR}/consumer/consumer_static" "${sample}")
else()
  message(STATUS "valgrind not found: the consumer's blocks are not counted")
endif()
