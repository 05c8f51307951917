#ifndef X2HOST_MOUNT_TYPE_H
#define X2HOST_MOUNT_TYPE_H

#include <string>

// The mount-type interfaces offered, by name and comma-separated; empty when none.
std::string offeredMountTypeInterfaces(bool asymmetrical, bool asymmetrical2, bool symmetrical);
// The mount type the application infers from them, with the interfaces that say so:
// "German equatorial (AsymmetricalEquatorialInterface)".
std::string inferredMountType(bool asymmetrical, bool asymmetrical2, bool symmetrical);

#endif
