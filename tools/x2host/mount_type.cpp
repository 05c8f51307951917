/*
 * Turns three flags, one per mount-type interface a plug-in may offer, into readable text: the
 * list of offered names, and a mount type inferred from it.
 */
#include "mount_type.h"

#include <utility>

std::string offeredMountTypeInterfaces(bool asymmetrical, bool asymmetrical2, bool symmetrical)
{
    std::string named;
    for (const auto& [offered, name] : {std::pair{asymmetrical, "AsymmetricalEquatorialInterface"},
                                        std::pair{asymmetrical2, "AsymmetricalEquatorialInterface2"},
                                        std::pair{symmetrical, "SymmetricalEquatorialInterface"}})
        if (offered)
            named += (named.empty() ? "" : ", ") + std::string(name);
    return named;
}

// Either asymmetrical flag decides for German equatorial, even if the symmetrical one is set as
// well; the brackets still list every interface offered.
std::string inferredMountType(bool asymmetrical, bool asymmetrical2, bool symmetrical)
{
    const std::string named = offeredMountTypeInterfaces(asymmetrical, asymmetrical2, symmetrical);
    // Alt-azimuth has no interface of its own: a plug-in that offers none is taken as a fork.
    return std::string(asymmetrical || asymmetrical2 ? "German equatorial" : "fork (symmetrical equatorial)") + " (" +
           (named.empty() ? "no mount-type interface offered" : named) + ")";
}
