# Makes the Wine prefix the Windows checks run in, once: Wine's first start in a new prefix takes
# a while, and tests started in parallel must not each make it.
# Run as: cmake -DPREFIX=<folder> -DWINEBOOT=<wineboot> -DWINESERVER=<wineserver> -P <this file>
set(ready "${PREFIX}/vork-prefix-ready")
if(EXISTS "${ready}")
  return()
endif()
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# Neither Mono nor Gecko: nothing here needs them, and their installers would ask.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
execute_process(COMMAND "${WINEBOOT}" --init RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot --init in ${PREFIX} failed (${result}):\n${output}")
endif()
# wineboot may return before the prefix is complete; the server ends once it is.
execute_process(COMMAND "${WINESERVER}" --wait RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineserver --wait in ${PREFIX} failed (${result})")
endif()
file(WRITE "${ready}" "")
message(STATUS "Wine prefix ready: ${PREFIX}")
