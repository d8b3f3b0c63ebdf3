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

# The Python package (python/orvanel), on the C interface: installed where
# Debian's Python looks, /usr/lib/python3/dist-packages under /usr (the
# Debian package) and lib/python3.X/dist-packages under another prefix such
# as /usr/local. It finds the installed library from where it stands.
# Debian's own interpreter first: another python3 first on PATH may lack
# Debian's packages.
if(NOT WIN32)
  if(EXISTS /usr/bin/python3)
    set(ORVANEL_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python that tests and installs the package")
  else()
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    set(ORVANEL_PYTHON ${Python3_EXECUTABLE} CACHE FILEPATH "The Python that tests and installs the package")
  endif()
  execute_process(COMMAND ${ORVANEL_PYTHON} -c "import sys; print('%d.%d' % sys.version_info[:2])"
    OUTPUT_VARIABLE ORVANEL_PYTHON_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX MATCHES \"/usr$\")
      set(python_dir \"\${CMAKE_INSTALL_PREFIX}/lib/python3/dist-packages\")
    else()
      set(python_dir \"\${CMAKE_INSTALL_PREFIX}/lib/python${ORVANEL_PYTHON_VERSION}/dist-packages\")
    endif()
    file(INSTALL \"${CMAKE_SOURCE_DIR}/python/orvanel\" DESTINATION \"\${python_dir}\"
         PATTERN __pycache__ EXCLUDE)
    file(WRITE \"\$ENV{DESTDIR}\${python_dir}/orvanel/_installed.py\"
\"# Written by the installation: where it put the library, from here.
import os.path
LIBRARIES = [os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..', '..', '..',
                                           '${CMAKE_INSTALL_LIBDIR}', 'liborvanel.so.1'))]
\")
  ")
endif()
