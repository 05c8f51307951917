# Fails unless the headers under SDK define exactly the interface identifiers
# (<Interface>_Name) that the host's published SDK defines, with its texts: code
# that uses any other would not build against the real SDK.
# Run as: cmake -DSDK=<folder> -P <this file>
set(expected
  "AsymmetricalEquatorialInterface=com.bisque.TheSkyX.AsymmetricalEquatorialInterface/1.0"
  "AsymmetricalEquatorialInterface2=com.bisque.TheSkyX.AsymmetricalEquatorialInterface2/1.0"
  "BasicIniUtilInterface=com.bisque.TheSkyX.Components.BasicIniUtilInterface/1.0"
  "BasicStringInterface=com.bisque.TheSkyX.Components.BasicStringInterface/1.0"
  "BeyondThePoleInterface=com.bisque.TheSkyX.BeyondThePoleInterface/1.0"
  "DriverInfoInterface=com.bisque.TheSkyX.DriverInfoInterface/1.0"
  "DriverRootInterface=com.bisque.TheSkyX.DriverRootInterface/1.0"
  "DriverSlewsToParkPositionInterface=com.bisque.TheSkyX.DriverSlewsToParkPositionInterface/1.0"
  "GPSInterface=com.bisque.TheSkyX.GPSInterface/1.0"
  "HardwareInfoInterface=com.bisque.TheSkyX.HardwareInfoInterface/1.0"
  "HardwareModelOverrideInterface=com.bisque.TheSkyX.HardwareModelOverrideInterface/1.0"
  "LinkFromUIThreadInterface=com.bisque.TheSkyX.LinkFromUIThreadInterface/1.0"
  "LinkInterface=com.bisque.TheSkyX.LinkInterface/1.0"
  "LoggerInterface=com.bisque.TheSkyX.Components.LoggerInterface/1.0"
  "ModalSettingsDialogInterface=com.bisque.TheSkyX.ModalSettingsDialogInterface/1.0"
  "MountTypeInterface=com.bisque.TheSkyX.MountTypeInterface/1.0"
  "MutexInterface=com.bisque.TheSkyX.Components.MutexInterface/1.0"
  "MultiConnectionDeviceInterface=com.bisque.TheSkyX.MultiConnectionDeviceInterface/1.0"
  "NeedsRefractionInterface=com.bisque.TheSkyX.NeedsRefractionInterface/1.0"
  "OpenLoopMoveInterface=com.bisque.TheSkyX.OpenLoopMoveInterface/1.0"
  "ParkInterface=com.bisque.TheSkyX.ParkInterface/1.0"
  "SerXInterface=com.bisque.TheSkyX.staticlibs.serx.SerXInterface/1.0"
  "SerialPortParams2Interface=com.bisque.TheSkyX.SerialPortParams2Interface/1.0"
  "SleeperInterface=com.bisque.TheSkyX.Components.SleeperInterface/1.0"
  "SlewToInterface=com.bisque.TheSkyX.SlewToInterface/1.0"
  "SymmetricalEquatorialInterface=com.bisque.TheSkyX.SymmetricalEquatorialInterface/1.0"
  "SyncMountInterface=com.bisque.TheSkyX.SyncMountInterface/1.0"
  "TheSkyXFacadeForDriversInterface=com.bisque.TheSkyX.Components.TheSkyXFacadeForDriversInterface/1.0"
  "TickCountInterface=com.bisque.TheSkyX.Components.TickCountInterface/1.0"
  "TrackingRatesInterface=com.bisque.TheSkyX.TrackingRatesInterface/1.0"
  "UnparkInterface=com.bisque.TheSkyX.UnparkInterface/1.0"
  "X2GUIEventInterface=com.bisque.TheSkyX.X2GUIEventInterface/1.0"
  "X2GUIInterface=com.bisque.TheSkyX.X2GUIInterface/1.0"
)

file(GLOB_RECURSE headers "${SDK}/*.h")
if(NOT headers)
  message(FATAL_ERROR "no headers under ${SDK}")
endif()
set(defined)
foreach(header IN LISTS headers)
  file(STRINGS "${header}" lines REGEX "_Name")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z0-9_]+)_Name[ \t]+\"([^\"]*)\"")
      list(APPEND defined "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    elseif(line MATCHES "#[ \t]*define[ \t]+[A-Za-z0-9_]+_Name")
      message(FATAL_ERROR "${header}: an identifier that is not a plain text: ${line}")
    endif()
  endforeach()
endforeach()
list(SORT defined)
list(SORT expected)

set(extra ${defined})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${defined})
if(extra OR missing)
  string(REPLACE ";" "\n  " extra "${extra}")
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "${SDK} defines identifiers the SDK does not (or with other texts):\n  ${extra}\n"
                      "and lacks these the SDK defines:\n  ${missing}")
endif()
set(duplicates ${defined})
list(REMOVE_DUPLICATES duplicates)
list(LENGTH defined defined_count)
list(LENGTH duplicates distinct_count)
if(NOT defined_count EQUAL distinct_count)
  message(FATAL_ERROR "${SDK} defines an identifier twice: ${defined}")
endif()
message(STATUS "${SDK} defines exactly the SDK's ${distinct_count} identifiers")
