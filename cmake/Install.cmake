include(CMakePackageConfigHelpers)

install(TARGETS orvanel EXPORT OrvanelTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvanel)

install(EXPORT OrvanelTargets
  NAMESPACE Orvanel::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanel)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrvanelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrvanelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanel)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrvanelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrvanelConfig.cmake ${CMAKE_BINARY_DIR}/OrvanelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanel)

if(WIN32)
  set(ORVANEL_PC_LIBNAME "Orvanel")
else()
  set(ORVANEL_PC_LIBNAME "orvanel")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/orvanel.pc.in ${CMAKE_BINARY_DIR}/orvanel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvanel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
