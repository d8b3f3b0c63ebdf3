# The C interface (include/orvanel/orvanel_c.h, src/capi/): its version
# text, and the export lists that let any linker take its functions.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/capi/results.cc PROPERTIES
  COMPILE_DEFINITIONS ORVANEL_VERSION_TEXT="${PROJECT_VERSION}")

# Linux: the C functions carry the version ORVANEL_1; the C++ classes are
# exported as ORVANEL_API marks them, unversioned, as before.
if(NOT WIN32)
  target_link_options(orvanel PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/capi/orvanel_c.map)
  set_property(TARGET orvanel APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/capi/orvanel_c.map)
endif()

# Windows: MinGW's import library Orvanel.dll.a serves g++ callers; for
# Visual C++, whose linker wants its own form, Orvanel.lib is made from the
# .def of the C functions by LLVM's dlltool (the C++ classes are of no use
# to Visual C++, which lays out and names them otherwise).
if(WIN32)
  find_program(ORVANEL_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  set(ORVANEL_MSVC_IMPORT_LIBRARY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/Orvanel.lib)
  add_custom_command(OUTPUT ${ORVANEL_MSVC_IMPORT_LIBRARY}
    COMMAND ${ORVANEL_LLVM_DLLTOOL} -m i386:x86-64 -D Orvanel.dll
            -d ${CMAKE_SOURCE_DIR}/src/capi/orvanel_c.def -l ${ORVANEL_MSVC_IMPORT_LIBRARY}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/capi/orvanel_c.def
    COMMENT "Making Orvanel.lib for Visual C++")
  add_custom_target(orvanel_msvc_import_library ALL DEPENDS ${ORVANEL_MSVC_IMPORT_LIBRARY})
  add_dependencies(orvanel orvanel_msvc_import_library)
  install(FILES ${ORVANEL_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
