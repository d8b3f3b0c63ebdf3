# How a target's sources are found: every .cc under its folders, and a
# platform's own code by folder alone. A file under a folder named posix/
# is built only for Linux, one under win32/ only for Windows, every other
# file for both; no file name and no list chooses otherwise.
#
# orvanel_sources(<variable> <folder>...) sets <variable> to the sources
# under the folders (absolute paths) that the platform being built takes.
# A file added or removed is picked up by the next build.
function(orvanel_sources variable)
  if(WIN32)
    set(other posix)
  else()
    set(other win32)
  endif()
  set(sources)
  foreach(folder ${ARGN})
    # Matched below the folder only, so that where the tree is checked out
    # cannot drop a file.
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.cc)
    list(FILTER found EXCLUDE REGEX "(^|/)${other}/")
    list(TRANSFORM found PREPEND ${folder}/)
    list(APPEND sources ${found})
  endforeach()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()
