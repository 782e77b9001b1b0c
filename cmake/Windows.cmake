# Windows-only settings of the library, the CLI and the static archive, included
# by the top-level CMakeLists.txt after the targets exist.

target_link_libraries(pagelore_objects PUBLIC ole32)
target_link_libraries(PageloreLibStatic INTERFACE ole32)

# The exports are named undecorated by a .def file (no dllexport in the
# sources, no --kill-at). The 32-bit stdcall symbols carry @N, which the .def
# aliases away; 64-bit symbols are plain, so that build takes the bare names.
set(PAGELORE_DEF ${CMAKE_CURRENT_SOURCE_DIR}/src/exports/PageloreLib.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  file(READ ${PAGELORE_DEF} def_text)
  string(REGEX REPLACE "[ \t]*=[ \t]*[A-Za-z_][A-Za-z0-9_]*@[0-9]+" "" def_text "${def_text}")
  set(PAGELORE_DEF ${CMAKE_CURRENT_BINARY_DIR}/PageloreLib64.def)
  file(CONFIGURE OUTPUT ${PAGELORE_DEF} CONTENT "${def_text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/exports/PageloreLib.def)
endif()
target_sources(PageloreLib PRIVATE ${PAGELORE_DEF})

# Everything the DLL needs besides Windows itself is linked in: libstdc++,
# libgcc and zlib (a static archive, chosen by the toolchain file).
target_link_libraries(PageloreLib PRIVATE ole32)
target_link_options(PageloreLib PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(PageloreLib PROPERTIES PREFIX "")

# The CLI takes its arguments as UTF-16 through wmain.
target_link_options(pagelore PRIVATE -static -municode)
