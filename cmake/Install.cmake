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

# The manual page of the orvanel command, compressed as man and Debian
# keep pages, and the package's documents: its copyright (zlib's licence
# among it, linked into the tools) and its changelog, as Debian's policy
# wants them. Compressed at configure time, again whenever a source
# changes; -n keeps the bytes free of the time, so builds are reproducible.
find_program(ORVANEL_GZIP gzip REQUIRED)
function(orvanel_gzip source target)
  execute_process(COMMAND ${ORVANEL_GZIP} -9n -c ${source} OUTPUT_FILE ${target}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${source}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
orvanel_gzip(${CMAKE_SOURCE_DIR}/doc/orvanel.1 ${CMAKE_BINARY_DIR}/orvanel.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/orvanel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tools)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
orvanel_gzip(${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanel)

# `make package`: one Debian package with everything above (library,
# headers, CMake package, pkg-config file, the command, the packaging tools,
# the manual page), installed under /usr.
if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME orvanel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "Catalog library of a data-broadcasting service, with the orvanel command")
  set(CPACK_PACKAGE_DESCRIPTION
      "Orvanel keeps the catalog of a data-broadcasting service (its\n"
      "broadcasters, data paths, data services and a tree of categories) as\n"
      "four xBase tables that any FoxPro-compatible engine opens, and packages\n"
      "it into a self-extracting program for broadcast. This package holds the\n"
      "shared library with its C++ headers, CMake and pkg-config files, the\n"
      "orvanel command that creates, checks, repairs, compares and packages\n"
      "catalogs, and the packaging tools pkzip.exe and zip2exe.exe.")
  string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_PACKAGE_CONTACT "Orvanel maintainers <maintainers@orvanel.invalid>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  # The library's and the command's dependencies as dpkg finds them; the
  # library's own shlibs entry, and the ldconfig trigger that a package
  # with a shared library in the loader's path owes the system.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The Python package in dist-packages runs on Debian's python3.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Installed files carry no symbols (the tools are stripped already).
  set(CPACK_STRIP_FILES ON)
  # What lintian would call an error and is so by design, with the reason.
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvanel)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  include(CPack)
endif()
