# The C interface from C: a C99 program, built with -std=c99 -pedantic
# -Werror against the shared library as any C caller builds, run on each
# target (and under the sanitizers in their build).
add_executable(catalog_c_test ${CMAKE_CURRENT_LIST_DIR}/catalog_c_test.c)
set_target_properties(catalog_c_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(catalog_c_test PRIVATE -std=c99 -pedantic -Wall -Wextra -Werror)
target_link_libraries(catalog_c_test PRIVATE orvanel)

set(capi_scratch ${CMAKE_CURRENT_BINARY_DIR}/capi-scratch)
add_test(NAME capi.scratch
  COMMAND ${CMAKE_COMMAND} -DDIR=${capi_scratch} -DSUBDIRS=one,two,refusals,empty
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
