# Readies a Wine prefix before its first use, so that no build or test shows Wine's
# set-up messages: wineboot says that it created the prefix and, where only the 64-bit
# Wine is installed, that it could not start the 32-bit rundll32.exe (c0000135), which
# the 64-bit programs never need. What it says is shown only when it fails.
function(ready_wine_prefix wine64 prefix)
  if(EXISTS ${prefix}/system.reg)
    return()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${wine64} wineboot --init
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "wineboot failed (${result}) for ${prefix}:\n${said}")
  endif()
endfunction()
