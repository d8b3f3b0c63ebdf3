include(CMakePackageConfigHelpers)

install(TARGETS orvanel EXPORT OrvanelTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvanel)

install(EXPORT OrvanelTargets
  NAMESPACE Orvanel::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanel)

# Where the packaging tools are installed, for a program that lays out a
# catalog root: ORVANEL_TOOLS_DIR from find_package, toolsdir from
# pkg-config.
# ORVANEL_WINDOWS_TOOLS_DIR and windowstoolsdir name the zip2exe.exe that
# makes Windows package programs, where the build has one (Linux with
# MinGW-w64); empty where it has none.
if(ORVANEL_WINDOWS_PACKAGES)
  set(ORVANEL_HAS_WINDOWS_TOOLS 1)
else()
  set(ORVANEL_HAS_WINDOWS_TOOLS 0)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrvanelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrvanelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanel
  PATH_VARS ORVANEL_TOOLS_INSTALL_DIR ORVANEL_WINDOWS_TOOLS_INSTALL_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrvanelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrvanelConfig.cmake ${CMAKE_BINARY_DIR}/OrvanelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanel)

if(WIN32)
  set(ORVANEL_PC_LIBNAME "Orvanel")
else()
  set(ORVANEL_PC_LIBNAME "orvanel")
endif()
if(IS_ABSOLUTE "${ORVANEL_TOOLS_INSTALL_DIR}")
  set(ORVANEL_PC_TOOLSDIR "${ORVANEL_TOOLS_INSTALL_DIR}")
else()
  set(ORVANEL_PC_TOOLSDIR "\${prefix}/${ORVANEL_TOOLS_INSTALL_DIR}")
endif()
if(NOT ORVANEL_WINDOWS_PACKAGES)
  set(ORVANEL_PC_WINDOWS_TOOLSDIR "")
elseif(IS_ABSOLUTE "${ORVANEL_WINDOWS_TOOLS_INSTALL_DIR}")
  set(ORVANEL_PC_WINDOWS_TOOLSDIR "${ORVANEL_WINDOWS_TOOLS_INSTALL_DIR}")
else()
  set(ORVANEL_PC_WINDOWS_TOOLSDIR "\${prefix}/${ORVANEL_WINDOWS_TOOLS_INSTALL_DIR}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/orvanel.pc.in ${CMAKE_BINARY_DIR}/orvanel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvanel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The manual page of the orvanel command.
install(FILES ${CMAKE_SOURCE_DIR}/doc/orvanel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tools)

# `make package`: one Debian package with everything above (library,
# headers, CMake package, pkg-config file, the command, the packaging tools,
# the manual page), installed under /usr.
if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME orvanel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "Catalog library of a data-broadcasting service, with the orvanel command")
  set(CPACK_PACKAGE_CONTACT "Orvanel maintainers <maintainers@orvanel.invalid>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  # The library's and the command's dependencies as dpkg finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  include(CPack)
endif()
