# cmake -P: builds paysetup.exe and prompter.exe for the end-to-end tests under Wine, in
# the windows preset's build tree (configured first if it is not yet), and readies the
# tests' Wine prefix, so that the programs' first run there shows nothing of Wine's own.
# Without Wine or the cross compiler there is nothing to do: the tests skip.
#   -DSOURCE_DIR=... -DBUILD_DIR=... -DWINE64=... -DMINGW_CXX=... -DWINE_PREFIX=...
if(NOT WINE64 OR NOT MINGW_CXX)
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt)
  run(${CMAKE_COMMAND} --preset windows -S ${SOURCE_DIR} -B ${BUILD_DIR})
endif()
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target paysetup prompter)
include(${CMAKE_CURRENT_LIST_DIR}/wine-prefix.cmake)
ready_wine_prefix(${WINE64} ${WINE_PREFIX})
