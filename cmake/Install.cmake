# Installation: header, both libraries, the CLI, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/PageloreLib.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS PageloreLib PageloreLibStatic EXPORT PageloreLibTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS pagelore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The tool's manual page, made from its --help by help2man at build time so
# that the two cannot drift apart, and its bash completion.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(PAGELORE_HELP2MAN help2man)
endif()
if(PAGELORE_HELP2MAN)
  set(PAGELORE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/pagelore.1)
  add_custom_command(OUTPUT ${PAGELORE_MAN_PAGE}
    COMMAND ${PAGELORE_HELP2MAN} --no-info --name "the text, information and bookmarks of PDF files"
            --output ${PAGELORE_MAN_PAGE} $<TARGET_FILE:pagelore>
    DEPENDS pagelore
    COMMENT "Writing the manual page pagelore.1 from pagelore --help"
    VERBATIM)
  add_custom_target(pagelore_man ALL DEPENDS ${PAGELORE_MAN_PAGE})
  install(FILES ${PAGELORE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "help2man not found: no manual page for pagelore (Debian's help2man makes one)")
endif()
if(NOT WIN32)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/tools/pagelore/pagelore-completion.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pagelore)
endif()
install(EXPORT PageloreLibTargets
  NAMESPACE PageloreLib::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PageloreLib)

configure_package_config_file(
  ${CMAKE_CURRENT_SOURCE_DIR}/cmake/PageloreLibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/PageloreLibConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PageloreLib)
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/PageloreLibConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/PageloreLibConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/PageloreLibConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PageloreLib)

# pkg-config: -lPageloreLib, and for a static link (--static) what the archive needs.
set(PAGELORE_PC_LIBS_PRIVATE "-lz")
foreach(lib ${PAGELORE_CXX_RUNTIME})
  string(APPEND PAGELORE_PC_LIBS_PRIVATE " -l${lib}")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/PageloreLib.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/PageloreLib.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PageloreLib.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
