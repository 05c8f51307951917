/*
 * Collects a mount driver's optional abilities as typed pointers, so that a caller tests a member
 * for null instead of asking the driver by name. queryFrom hands each SDK name and the matching
 * member to lookUp, which makes the queryAbstraction call and stores the answer. A further
 * queryFrom overwrites every member, so nothing of an earlier driver remains. Nothing here deletes
 * the pointers.
 */
#ifndef X2HOST_MOUNT_INTERFACES_H
#define X2HOST_MOUNT_INTERFACES_H

#include "licensedinterfaces/mountdriverinterface.h"
#include "sdk_identifiers.h"

// The interfaces a mount driver answers for in queryAbstraction, null where it offers none.
struct MountInterfaces
{
    // Asks the driver for each.
    void queryFrom(MountDriverInterface& driver)
    {
        // The name and the member in a row must belong together. lookUp takes the type from the
        // member alone, and the compiler cannot tell whether the string names the same interface.
        lookUp(driver, SyncMountInterface_Name, syncMount);
        lookUp(driver, SlewToInterface_Name, slewTo);
        lookUp(driver, AsymmetricalEquatorialInterface_Name, equatorial);
        lookUp(driver, AsymmetricalEquatorialInterface2_Name, equatorial2);
        lookUp(driver, SymmetricalEquatorialInterface_Name, symmetrical);
        lookUp(driver, BeyondThePoleInterface_Name, beyondThePole);
        lookUp(driver, LinkFromUIThreadInterface_Name, linkFromUIThread);
        lookUp(driver, OpenLoopMoveInterface_Name, openLoopMove);
        lookUp(driver, TrackingRatesInterface_Name, trackingRates);
        lookUp(driver, ParkInterface_Name, parkInterface);
        lookUp(driver, UnparkInterface_Name, unparkInterface);
        lookUp(driver, DriverSlewsToParkPositionInterface_Name, driverSlewsToPark);
        lookUp(driver, ModalSettingsDialogInterface_Name, settingsDialog);
        lookUp(driver, X2GUIEventInterface_Name, guiEvents);
        lookUp(driver, SerialPortParams2Interface_Name, serialParams);
        lookUp(driver, GPSInterface_Name, gps);
        lookUp(driver, HardwareModelOverrideInterface_Name, modelOverride);
        lookUp(driver, MultiConnectionDeviceInterface_Name, multiConnection);
    }

    SyncMountInterface* syncMount = nullptr;
    SlewToInterface* slewTo = nullptr;
    AsymmetricalEquatorialInterface* equatorial = nullptr;
    AsymmetricalEquatorialInterface2* equatorial2 = nullptr;
    SymmetricalEquatorialInterface* symmetrical = nullptr;
    BeyondThePoleInterface* beyondThePole = nullptr;
    LinkFromUIThreadInterface* linkFromUIThread = nullptr;
    OpenLoopMoveInterface* openLoopMove = nullptr;
    TrackingRatesInterface* trackingRates = nullptr;
    ParkInterface* parkInterface = nullptr;
    UnparkInterface* unparkInterface = nullptr;
    DriverSlewsToParkPositionInterface* driverSlewsToPark = nullptr;
    ModalSettingsDialogInterface* settingsDialog = nullptr;
    X2GUIEventInterface* guiEvents = nullptr;
    SerialPortParams2Interface* serialParams = nullptr;
    GPSInterface* gps = nullptr;
    HardwareModelOverrideInterface* modelOverride = nullptr;
    MultiConnectionDeviceInterface* multiConnection = nullptr;

private:
    template <typename Interface> static void lookUp(MountDriverInterface& driver, const char* name, Interface*& out)
    {
        // Null beforehand, so a driver that leaves the pointer untouched for a name it does not
        // know counts as not offering the interface.
        void* found = nullptr;
        driver.queryAbstraction(name, &found);
        // A cast from void* adjusts no address, so the driver must have stored a pointer of
        // exactly this interface type.
        out = static_cast<Interface*>(found);
    }
};

#endif
