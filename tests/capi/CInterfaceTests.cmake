# The C interface from C: a C99 program, built with -std=c99 -pedantic
# -Werror against the shared library as any C caller builds, run on each
# target (and under the sanitizers in their build).
add_executable(catalog_c_test ${CMAKE_CURRENT_LIST_DIR}/catalog_c_test.c)
set_target_properties(catalog_c_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(catalog_c_test PRIVATE -std=c99 -pedantic -Wall -Wextra -Werror)
target_link_libraries(catalog_c_test PRIVATE orvanel)

set(capi_scratch ${CMAKE_CURRENT_BINARY_DIR}/capi-scratch)
add_test(NAME capi.scratch
  COMMAND ${CMAKE_COMMAND} -DDIR=${capi_scratch} -DSUBDIRS=one,two,refusals,empty,msvc
          -P ${CMAKE_CURRENT_LIST_DIR}/fresh-dir.cmake)
set_tests_properties(capi.scratch PROPERTIES FIXTURES_SETUP capi_scratch)
# The scratch directory is named relative to where the program runs, which
# Wine reaches as well as Linux.
file(RELATIVE_PATH capi_scratch_from_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${capi_scratch})
add_test(NAME capi.c_program_creates_fills_opens_and_walks
  COMMAND catalog_c_test ${capi_scratch_from_bin}
  WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(capi.c_program_creates_fills_opens_and_walks PROPERTIES
  FIXTURES_REQUIRED "capi_scratch;${ORVANEL_TEST_FIXTURES}")

# Windows: a program built for Visual C++'s ABI by clang and linked by
# lld-link against Orvanel.lib (and a kernel32.lib that LLVM's dlltool
# makes from three names), as a Visual C++ caller links, run under Wine.
if(WIN32)
  find_program(ORVANEL_HOST_CLANG NAMES clang clang-14 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_program(ORVANEL_LLD_LINK NAMES lld-link lld-link-14 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(msvc_dir ${CMAKE_CURRENT_BINARY_DIR}/msvc-abi)
  set(msvc_exe ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/msvc_abi_test.exe)
  add_custom_command(OUTPUT ${msvc_exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${msvc_dir}
    COMMAND ${ORVANEL_LLVM_DLLTOOL} -m i386:x86-64 -d ${CMAKE_CURRENT_LIST_DIR}/kernel32.def
            -l ${msvc_dir}/kernel32.lib
    COMMAND ${ORVANEL_HOST_CLANG} --target=x86_64-pc-windows-msvc -ffreestanding -fno-builtin
            -fno-stack-protector -O1 -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR}/include
            -c ${CMAKE_CURRENT_LIST_DIR}/msvc_abi_test.c -o ${msvc_dir}/msvc_abi_test.obj
    COMMAND ${ORVANEL_LLD_LINK} /nologo /nodefaultlib /entry:start /subsystem:console
            /out:${msvc_exe} ${msvc_dir}/msvc_abi_test.obj ${ORVANEL_MSVC_IMPORT_LIBRARY}
            ${msvc_dir}/kernel32.lib
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/msvc_abi_test.c ${CMAKE_CURRENT_LIST_DIR}/kernel32.def
            ${ORVANEL_MSVC_IMPORT_LIBRARY} ${CMAKE_SOURCE_DIR}/include/orvanel/orvanel_c.h
    COMMENT "Building msvc_abi_test.exe for Visual C++'s ABI")
  add_custom_target(msvc_abi_test ALL DEPENDS ${msvc_exe})
  add_dependencies(msvc_abi_test orvanel)
  add_test(NAME capi.visual_cpp_abi_program_links_orvanel_lib
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${msvc_exe}
    WORKING_DIRECTORY ${capi_scratch}/msvc)
  set_tests_properties(capi.visual_cpp_abi_program_links_orvanel_lib PROPERTIES
    FIXTURES_REQUIRED "capi_scratch;${ORVANEL_TEST_FIXTURES}"
    ENVIRONMENT "ORVANEL_WINE_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()

# A Python that loads a sanitizer build's library needs the sanitizers'
# runtimes preloaded; Python's own leaks are not ours to report.
set(ORVANEL_PYTHON_PRELOAD "")
if(NOT WIN32 AND CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
    OUTPUT_VARIABLE ubsan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ORVANEL_PYTHON_PRELOAD "${asan_runtime}:${ubsan_runtime}")
  # The install check imports the installed Python package too.
  set_property(TEST install.package_headers_library_and_pkgconfig APPEND PROPERTY
    ENVIRONMENT "ORVANEL_PYTHON_PRELOAD=${ORVANEL_PYTHON_PRELOAD}")
endif()

# The README's sections for C, Visual C++ and Python run as written.
if(WIN32)
  set(readme_tools ${CMAKE_C_COMPILER} ${ORVANEL_HOST_CLANG} ${ORVANEL_LLD_LINK} ${ORVANEL_LLVM_DLLTOOL})
  set(readme_kind windows)
else()
  set(readme_tools)
  set(readme_kind native)
endif()
add_test(NAME readme.c_visual_cpp_and_python_sections_run_as_written
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/readme/run-readme-bindings.sh ${CMAKE_BINARY_DIR}
          ${CMAKE_SOURCE_DIR} ${readme_kind} ${readme_tools})
set_tests_properties(readme.c_visual_cpp_and_python_sections_run_as_written PROPERTIES
  FIXTURES_REQUIRED "${ORVANEL_TEST_FIXTURES}" TIMEOUT 300
  ENVIRONMENT "CFLAGS=${CMAKE_C_FLAGS};LDFLAGS=${CMAKE_EXE_LINKER_FLAGS};ORVANEL_PYTHON_PRELOAD=${ORVANEL_PYTHON_PRELOAD}")
