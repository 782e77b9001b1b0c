# The part the two MinGW-w64 cross toolchain files share; they set
# PAGELORE_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

# The win32-thread runtime is enough: nothing here needs std::thread or
# std::mutex. The -posix variant serves only where the -win32 one is missing.
find_program(PAGELORE_MINGW_CC NAMES ${PAGELORE_MINGW_TRIPLE}-gcc-win32 ${PAGELORE_MINGW_TRIPLE}-gcc
                                     ${PAGELORE_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(PAGELORE_MINGW_CXX NAMES ${PAGELORE_MINGW_TRIPLE}-g++-win32 ${PAGELORE_MINGW_TRIPLE}-g++
                                      ${PAGELORE_MINGW_TRIPLE}-g++-posix REQUIRED)
set(CMAKE_C_COMPILER ${PAGELORE_MINGW_CC})
set(CMAKE_CXX_COMPILER ${PAGELORE_MINGW_CXX})
set(CMAKE_RC_COMPILER ${PAGELORE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PAGELORE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib as a static archive (libz.dll.a beside it would need zlib1.dll at run time).
set(ZLIB_INCLUDE_DIR /usr/${PAGELORE_MINGW_TRIPLE}/include CACHE PATH "zlib headers")
set(ZLIB_LIBRARY /usr/${PAGELORE_MINGW_TRIPLE}/lib/libz.a CACHE FILEPATH "static zlib")

# CTest runs the Windows test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
