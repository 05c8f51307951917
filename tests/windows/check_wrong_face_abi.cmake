# Builds the plug-in once more with its faces in the Itanium ABI, in a folder of its own, and
# runs the ABI probe on it: the probe must find a wrong answer or a crash. Shows that the probe
# tells the ABIs apart, so that its pass on the real plug-in means something.
# Run as: cmake -DSOURCE_DIR= -DBUILD_DIR= -DGENERATOR= -DTOOLCHAIN= -DX2_SDK_DIR= -DBUILD_TYPE= -DWINE= -DPROBE=
#   -P <this file>
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
          "-DX2_SDK_DIR=${X2_SDK_DIR}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DVORK_WINDOWS_FACE_ABI=itanium
          -DVORK_BUILD_TESTS=OFF -DVORK_BUILD_TOOLS=OFF -DVORK_BUILD_BENCHMARKS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the wrong-ABI build in ${BUILD_DIR} failed:\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target VORK --parallel 2
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the wrong-ABI plug-in in ${BUILD_DIR} failed:\n${output}")
endif()

execute_process(COMMAND "${WINE}" "${PROBE}" "Z:${BUILD_DIR}/VORK.dll" RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
message(STATUS "The probe on the plug-in with Itanium-ABI faces (exit ${result}):\n${output}")
# A crash that Wine reports may end in any status, so a plug-in that did not load shows by its message.
if(result EQUAL 0)
  message(FATAL_ERROR "the probe took the plug-in with Itanium-ABI faces for a right one")
elseif(NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the probe did not end by itself: ${result}")
elseif(output MATCHES "vork_abi_probe: ")
  message(FATAL_ERROR "the probe could not load the wrong-ABI plug-in, so it tested nothing")
endif()
