# Fails unless the plug-in PLUGIN defines exactly the host's two entry points
# as dynamic symbols. Run as: cmake -DPLUGIN=<library> -DNM=<nm> -P <this file>
set(expected sbPlugInFactory2 sbPlugInName2)

execute_process(COMMAND "${NM}" -D --defined-only "${PLUGIN}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PLUGIN}: ${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9A-Fa-f]* *[A-Za-z] ([^ ]+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT exported)

if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${PLUGIN} exports [${exported}], expected exactly [${expected}]")
endif()
message(STATUS "${PLUGIN} exports exactly: ${exported}")
