# cmake -DDIR=... -DSUBDIRS=a,b -P fresh-dir.cmake: DIR, empty, with SUBDIRS.
file(REMOVE_RECURSE ${DIR})
string(REPLACE "," ";" SUBDIRS "${SUBDIRS}")
foreach(sub ${SUBDIRS})
  file(MAKE_DIRECTORY ${DIR}/${sub})
endforeach()
file(MAKE_DIRECTORY ${DIR})
