/*
 * Gathers what a driver says about itself and checks that the answers are consistent: the
 * interfaces it answers for, its texts, the mount type those interfaces imply and its serial-port
 * settings. Driver calls go through timed or watched, verdicts go to result, and the facts worth
 * showing are kept in report. queryFrom(driver) has to run ahead of mountType and the serial
 * checks, since both read interface pointers held as members. The serial checks write to the
 * driver's settings as well as reading them, and the port name is put back at the end.
 */
#include "conform/conformance.h"

#include "asymmetricalequatorialinterface.h"
#include "asymmetricalequatorialinterface2.h"
#include "beyondthepoleinterface.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/hardwaremodeloverride.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/multiconnectiondeviceinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "linkfromuithreadinterface.h"
#include "mount_type.h"
#include "openloopmoveinterface.h"
#include "plugin_library.h"
#include "slewtointerface.h"
#include "symmetricalequatorialinterface.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

namespace conform
{
void Conformance::probe()
{
    category = CategoryId::probe;
    result(CheckId::factory, factory.passed, factory.reason, factory.broken);
    // The first answer is stored and the same question is then asked again, so a driver whose list
    // of interfaces varies from one call to the next fails the comparison.
    report.interfacesBeforeLink = answeredInterfaces("queryAbstraction");
    result(CheckId::sameInterfaces, answeredInterfaces("queryAbstraction") == report.interfacesBeforeLink,
           std::to_string(report.interfacesBeforeLink.size()) + " identifiers answered");
    // The address of report serves as a marker that no driver would hand out. It lets three
    // outcomes be told apart after the call: null was written, nothing was written, or some other
    // pointer came back for an identifier that names no interface.
    void* const untouched = reinterpret_cast<void*>(&report);
    void* unknown = untouched;
    const int code = timed("queryAbstraction", fast,
                           [&] { return driver.queryAbstraction("com.example.NoSuchInterface/1.0", &unknown); });
    const std::string answer = "result " + codeText(code);
    // Passing takes both SB_OK and a null pointer. A driver that returns SB_OK but leaves the
    // pointer alone fails, because a caller with an uninitialised pointer would take it for an
    // interface.
    result(CheckId::unknownIdentifier, code == SB_OK && !unknown,
           !unknown               ? answer + ", null"
           : unknown == untouched ? answer + ", the answer left as it was, not null"
                                  : "answers an identifier unknown to this host (" + answer + ", not null)");

    queryFrom(driver);

    HostString pluginName;
    library.name(pluginName);
    const std::string detailed = text("driverInfoDetailedInfo", &MountDriverInterface::driverInfoDetailedInfo, false);
    const double version = timed("driverInfoVersion", fast, [&] { return driver.driverInfoVersion(); });
    const std::string nameLong = text("deviceInfoNameLong", &MountDriverInterface::deviceInfoNameLong, false);
    const std::string description =
        text("deviceInfoDetailedDescription", &MountDriverInterface::deviceInfoDetailedDescription, false);
    const std::string nameShort = text("deviceInfoNameShort", &MountDriverInterface::deviceInfoNameShort, true);
    const std::string model = text("deviceInfoModel", &MountDriverInterface::deviceInfoModel, true);
    const std::string firmware =
        text("deviceInfoFirmwareVersion", &MountDriverInterface::deviceInfoFirmwareVersion, true);
    report.information = {{"plug-in", pluginName.str()},
                          {"driver", detailed + ", version " + fixed(version, 2)},
                          {"device", nameLong + " - " + description}};
    result(CheckId::textsPresent, !detailed.empty() && !nameLong.empty(),
           "driver \"" + detailed + "\", device \"" + nameLong + "\"");
    // The model and firmware texts are compared with the short name, so one text that differs from
    // the other two is enough to fail. All three are printed to show which one it was.
    result(CheckId::notLinkedTextsAgree, nameShort == model && model == firmware,
           "short name \"" + nameShort + "\", model \"" + model + "\", firmware \"" + firmware + "\"");
    // Called ahead of the serial-port test below, whose early return would otherwise skip the
    // mount type for drivers without serial parameters.
    mountType();

    if (!serialParams)
    {
        notOffered(CheckId::serialParameters, "SerialPortParams2Interface");
        return;
    }
    static const char* const parities[] = {"none", "odd", "even", "mark", "space"};
    // Parity values index the table directly, so 0 reads "none" and 4 reads "space". A value
    // outside 0 to 4 gives "?" instead of reading past the array.
    auto parityName = [](int parity) { return parity >= 0 && parity < 5 ? parities[parity] : "?"; };
    const unsigned int baud = timed("baudRate", fast, [&] { return serialParams->baudRate(); });
    const int parity = timed("parity", fast, [&] { return static_cast<int>(serialParams->parity()); });
    report.serialPort =
        watched("the serial-port parameters",
                [&]
                {
                    return Labelled{
                        {"serial port", std::to_string(baud) + " baud, " + std::to_string(serialParams->dataBits()) +
                                            " data bits, " + "parity " + parityName(parity) + ", " +
                                            std::to_string(serialParams->stopBits()) + " stop bit, flow control " +
                                            std::to_string(serialParams->flowControl())},
                        {"fixed", std::string("baud rate ") + (serialParams->isBaudRateFixed() ? "yes" : "no") +
                                      ", parity " + (serialParams->isParityFixed() ? "yes" : "no") + ", data bits " +
                                      (serialParams->isDataBitsFixed() ? "yes" : "no") + ", stop bits " +
                                      (serialParams->isStopBitsFixed() ? "yes" : "no") + ", flow control " +
                                      (serialParams->isFlowControlFixed() ? "yes" : "no")}};
                });
    // A driver that calls its baud rate fixed must ignore an attempt to change it. The value tried
    // always differs from the current one: 9600 is answered with 19200, and 19200 or 57600 with
    // 9600. An accepted change therefore shows up in the read-back.
    if (watched("isBaudRateFixed", [&] { return serialParams->isBaudRateFixed(); }))
    {
        timed("setBaudRate", fast, [&] { serialParams->setBaudRate(baud == 9600 ? 19200 : 9600); });
        const unsigned int readBack = watched("baudRate", [&] { return serialParams->baudRate(); });
        result(CheckId::fixedBaud, readBack == baud, "set another rate, reads back " + std::to_string(readBack));
    }
    if (watched("isParityFixed", [&] { return serialParams->isParityFixed(); }))
    {
        // Same idea as for the baud rate: no parity is challenged with odd, and anything else with
        // none, so the value set is never the one already in force.
        timed("setParity", fast,
              [&] { serialParams->setParity(parity == 0 ? SerXInterface::B_ODDPARITY : SerXInterface::B_NOPARITY); });
        const int readBack = watched("parity", [&] { return static_cast<int>(serialParams->parity()); });
        result(CheckId::fixedParity, readBack == parity,
               std::string("set another parity, reads back ") + parityName(readBack));
    }
    // Keep this order: read the original, set the altered name, read that back, then restore. With
    // "COM3" as the original, the driver is given "COM3-conform-probe". Reading changed after the
    // restore would compare the wrong name.
    HostString original, changed;
    timed("portName", fast, [&] { serialParams->portName(original); });
    const std::string probeName = original.str() + "-conform-probe";
    timed("setPortName", fast, [&] { serialParams->setPortName(probeName.c_str()); });
    HostString restored;
    // The restore does not depend on the altered name having been kept, so a driver that fails the
    // round trip is still handed its original port name. Reading it once more proves that the
    // restore took effect.
    watched("portName",
            [&]
            {
                serialParams->portName(changed);
                serialParams->setPortName(original.str().c_str());
                serialParams->portName(restored);
            });
    result(CheckId::portNameRoundTrips, changed.str() == probeName && restored.str() == original.str(),
           "\"" + probeName + "\" read back as \"" + changed.str() + "\", restored to \"" + restored.str() + "\"");
}

// The type the application infers from the interfaces offered: fork when none names one.
void Conformance::mountType()
{
    const bool german = equatorial || equatorial2;
    report.information.push_back({"mount type", inferredMountType(equatorial, equatorial2, symmetrical)});
    const std::string named = offeredMountTypeInterfaces(equatorial, equatorial2, symmetrical);
    // Only a mix of the two kinds is a contradiction. Offering both equatorial and equatorial2
    // passes, and so does offering no mount type interface, which leaves the default.
    result(CheckId::mountTypesAgree, !(german && symmetrical),
           named.empty() ? "none offered: the default, fork" : named);
    // What follows concerns equatorial2 alone, so other drivers get no verdict on
    // BeyondThePoleInterface.
    if (!equatorial2)
        return;
    result(CheckId::equatorial2WithBeyondThePole, beyondThePole != nullptr,
           std::string("BeyondThePoleInterface ") + (beyondThePole ? "offered" : "not offered"));
}
} // namespace conform
