# Installation: header, both libraries, the CLI, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/PageloreLib.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS PageloreLib PageloreLibStatic EXPORT PageloreLibTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS pagelore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
