# Makes the Wine prefix the Windows tests run in, once: Wine's first start in a new prefix takes
# a while, and tests started in parallel must not each make it. Without wine32, wineboot says that
# it cannot start the 32-bit rundll32, which 64-bit programs do not need.
# Run as: cmake -DWINE_ENVIRONMENT=<NAME=VALUE;...> -DWINE=<wine> -DWINESERVER=<wineserver> -P <this file>
foreach(setting IN LISTS WINE_ENVIRONMENT)
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${setting}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
# No window: the first start of a prefix would open one on a display.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(ready "$ENV{WINEPREFIX}/vork-prefix-ready")
if(EXISTS "${ready}")
  return()
endif()
execute_process(COMMAND "${WINE}" wineboot --init RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot --init in $ENV{WINEPREFIX} failed (${result}):\n${output}")
endif()
# wineboot may return before the prefix is complete; the server ends once it is.
execute_process(COMMAND "${WINESERVER}" --wait RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineserver --wait in $ENV{WINEPREFIX} failed (${result})")
endif()
file(WRITE "${ready}" "")
message(STATUS "Wine prefix ready: $ENV{WINEPREFIX}")
