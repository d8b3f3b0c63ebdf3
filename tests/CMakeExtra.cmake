# Checks that are not GoogleTest suites.

# Each public header compiles on its own (and, on Windows, after
# <windows.h>, whose macros must not collide with our names).
set(header_units)
foreach(header ${ORVANEL_PUBLIC_HEADERS})
  get_filename_component(name ${header} NAME_WE)
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/header_check/${name}.cc)
  file(WRITE ${unit}.in "#include \"orvanel/${name}.h\"\n")
  configure_file(${unit}.in ${unit} COPYONLY)
  list(APPEND header_units ${unit})
  if(WIN32)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/header_check/${name}_after_windows.cc)
    file(WRITE ${unit}.in "#include <windows.h>\n#include \"orvanel/${name}.h\"\n")
    configure_file(${unit}.in ${unit} COPYONLY)
    list(APPEND header_units ${unit})
  endif()
endforeach()
add_library(orvanel_header_check OBJECT ${header_units})
target_include_directories(orvanel_header_check PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(orvanel_header_check PRIVATE -Wall -Wextra -Werror)

# The export table holds the exported classes and the decoder, nothing else.
# The C functions are exactly those of the C header, in the .def (Windows)
# or the version script (Linux) too.
if(WIN32)
  set(export_kind dll)
  set(export_list ${CMAKE_SOURCE_DIR}/src/capi/orvanel_c.def)
else()
  set(export_kind so)
  set(export_list ${CMAKE_SOURCE_DIR}/src/capi/orvanel_c.map)
endif()
add_test(NAME exports.only_the_public_interface
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/exports/check-exports.sh ${export_kind} $<TARGET_FILE:orvanel>
          ${CMAKE_SOURCE_DIR}/include/orvanel/orvanel_c.h ${export_list})

# What `cmake --install` gives a caller.
if(WIN32)
  set(install_kind windows)
else()
  set(install_kind native)
endif()
add_test(NAME install.package_headers_library_and_pkgconfig
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check-install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${install_kind})
# A sanitizer build's library needs its callers built with the same flags.
set_tests_properties(install.package_headers_library_and_pkgconfig PROPERTIES
  ENVIRONMENT "CXXFLAGS=${CMAKE_CXX_FLAGS};LDFLAGS=${CMAKE_EXE_LINKER_FLAGS}")

# The library's dependencies point one way and only the seam includes
# system headers.
add_test(NAME layout.includes_point_one_way
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/layout/check-includes.sh ${CMAKE_SOURCE_DIR})

# Signatures and keys pass between orvanel and minisign both ways.
if(WIN32)
  set(interop_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  set(interop_emulator "")
endif()
add_test(NAME signing.minisign_interoperates_both_ways
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/signing/minisign-interop.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/signing-scratch ${interop_emulator})
set_tests_properties(signing.minisign_interoperates_both_ways PROPERTIES
  FIXTURES_REQUIRED "${ORVANEL_TEST_FIXTURES}"
  ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")

# The example programs, sender then receiver, on each target; natively
# tests/install/check-install.sh builds them again against the installed
# tree.
set(examples_emulator "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(examples_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
add_test(NAME examples.sender_then_receiver
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/examples/run-examples.sh "${examples_emulator}"
          ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(examples.sender_then_receiver PROPERTIES
  FIXTURES_REQUIRED "${ORVANEL_TEST_FIXTURES}" TIMEOUT 300)

# The README runs as written: its command block with the installed
# orvanel, its JSON example, its C++ as the examples' lines.
add_test(NAME readme.runs_as_written
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/readme/run-readme.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${install_kind})
set_tests_properties(readme.runs_as_written PROPERTIES
  FIXTURES_REQUIRED "${ORVANEL_TEST_FIXTURES}" TIMEOUT 300)

# scripts/install-deps waits, bounded and saying so, for a package
# manager's lock that another program holds.
if(NOT WIN32)
  add_test(NAME install.deps_wait_for_a_held_lock
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/install-deps-waits.sh ${CMAKE_SOURCE_DIR})
endif()

# The C interface and its bindings.
include(${CMAKE_CURRENT_SOURCE_DIR}/capi/CInterfaceTests.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/python/PythonTests.cmake)
