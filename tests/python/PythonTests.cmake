# The Python package: its pytest suite against the built library, and its
# wheel built, installed into a virtual environment and used. Linux only
# (there is no Python for the Windows target here). ORVANEL_PYTHON is
# Debian's interpreter (cmake/CInterface.cmake).
if(WIN32)
  return()
endif()
set(python_env
  "ORVANEL_LIBRARY=$<TARGET_FILE:orvanel>"
  "PYTHONPATH=${CMAKE_SOURCE_DIR}/python"
  "PYTHONDONTWRITEBYTECODE=1"
  "ORVANEL_TEST_TOOLS_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
# A sanitizer build's library needs its runtime loaded first into Python
# (ORVANEL_PYTHON_PRELOAD, tests/capi/CInterfaceTests.cmake).
if(ORVANEL_PYTHON_PRELOAD)
  list(APPEND python_env "LD_PRELOAD=${ORVANEL_PYTHON_PRELOAD}" "ASAN_OPTIONS=detect_leaks=0")
endif()
add_test(NAME python.package_reads_and_writes_catalogs
  COMMAND ${ORVANEL_PYTHON} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(python.package_reads_and_writes_catalogs PROPERTIES
  ENVIRONMENT "${python_env}" TIMEOUT 300)
add_test(NAME python.wheel_holds_the_library_and_installs_offline
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wheel-install.sh $<TARGET_FILE:orvanel>
          ${CMAKE_SOURCE_DIR} ${ORVANEL_PYTHON})
set_tests_properties(python.wheel_holds_the_library_and_installs_offline PROPERTIES
  ENVIRONMENT "${python_env}" TIMEOUT 300)
