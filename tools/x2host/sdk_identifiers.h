#ifndef X2HOST_SDK_IDENTIFIERS_H
#define X2HOST_SDK_IDENTIFIERS_H

#include <cstddef>

#include "asymmetricalequatorialinterface.h"
#include "asymmetricalequatorialinterface2.h"
#include "beyondthepoleinterface.h"
#include "licensedinterfaces/basiciniutilinterface.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/deviceinfointerface.h"
#include "licensedinterfaces/driverinfointerface.h"
#include "licensedinterfaces/driverrootinterface.h"
#include "licensedinterfaces/driverslewstoparkpositioninterface.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/hardwaremodeloverride.h"
#include "licensedinterfaces/linkinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/multiconnectiondeviceinterface.h"
#include "licensedinterfaces/mutexinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/serxinterface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"
#include "licensedinterfaces/tickcountinterface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "linkfromuithreadinterface.h"
#include "mounttypeinterface.h"
#include "needsrefractioninterface.h"
#include "openloopmoveinterface.h"
#include "slewtointerface.h"
#include "symmetricalequatorialinterface.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

// Every identifier of the SDK, and the SDK's mount driver and dialog controls, which it names
// by no identifier: what a host may ask a plug-in's queryAbstraction for.
inline const char* const kSdkIdentifiers[] = {
    SyncMountInterface_Name,
    SlewToInterface_Name,
    AsymmetricalEquatorialInterface_Name,
    AsymmetricalEquatorialInterface2_Name,
    SymmetricalEquatorialInterface_Name,
    BeyondThePoleInterface_Name,
    LinkFromUIThreadInterface_Name,
    OpenLoopMoveInterface_Name,
    NeedsRefractionInterface_Name,
    ModalSettingsDialogInterface_Name,
    X2GUIEventInterface_Name,
    TrackingRatesInterface_Name,
    ParkInterface_Name,
    UnparkInterface_Name,
    LoggerInterface_Name,
    SerialPortParams2Interface_Name,
    DriverSlewsToParkPositionInterface_Name,
    GPSInterface_Name,
    HardwareModelOverrideInterface_Name,
    MultiConnectionDeviceInterface_Name,
    "com.bisque.TheSkyX.MountDriverInterface/1.0",
    DriverRootInterface_Name,
    LinkInterface_Name,
    HardwareInfoInterface_Name,
    DriverInfoInterface_Name,
    MountTypeInterface_Name,
    X2GUIInterface_Name,
    "com.bisque.TheSkyX.X2GUIExchangeInterface/1.0",
    SerXInterface_Name,
    TheSkyXFacadeForDriversInterface_Name,
    SleeperInterface_Name,
    BasicIniUtilInterface_Name,
    MutexInterface_Name,
    TickCountInterface_Name,
    BasicStringInterface_Name,
};

#endif
