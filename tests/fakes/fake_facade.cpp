/*
 * Answers the driver's questions to the host from values a test has set, or from constants where
 * there is no setter. Each interface method first logs its name, some with their arguments, and
 * then fills in its outputs, so failed calls show up in the log too. The coordinate methods also
 * keep their exact inputs where the test needs them. Requests for the dialog go through doCommand,
 * which lends out one dialog that the facade keeps owning.
 */
#include "fakes/fake_facade.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "controller/bounded_copy.h"

namespace
{
// The classic locale keeps the decimal point a dot and leaves out digit grouping, whatever the
// global locale is. The stream's default six significant digits apply: 120.0 gives "120" and
// 0.123456789 gives "0.123457", so close values can log alike.
std::string numberText(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}
} // namespace

// Until setHourAngle is called the angle comes back unchanged: 15 in, 15 out.
FakeFacade::FakeFacade() : hourAngleFunction([](double angle) { return angle; }), hostDialog(new FakeDialog) {}

void FakeFacade::setSite(double longitudeIn, double latitudeIn, double timeZoneIn)
{
    siteLongitude = longitudeIn;
    siteLatitude = latitudeIn;
    siteTimeZone = timeZoneIn;
}

void FakeFacade::setHzToEq(int result, double ra, double dec)
{
    hzToEqResult = result;
    hzToEqRa = ra;
    hzToEqDec = dec;
}

// Compares whole entries, arguments included: "HzToEq" does not count "HzToEq 120 45".
int FakeFacade::callCount(const std::string& call) const
{
    return static_cast<int>(std::count(callLog.begin(), callLog.end(), call));
}

void FakeFacade::version(char* pszOut, const int& nOutMaxSize) const
{
    log("version");
    copyBounded("10.5.0", pszOut, nOutMaxSize);
}

int FakeFacade::build() const
{
    log("build");
    return 13000;
}

double FakeFacade::latitude() const
{
    log("latitude");
    return siteLatitude;
}

double FakeFacade::longitude() const
{
    log("longitude");
    return siteLongitude;
}

double FakeFacade::timeZone() const
{
    log("timeZone");
    return siteTimeZone;
}

double FakeFacade::elevation() const
{
    log("elevation");
    return 0.0;
}

// A constant that does not follow setLocalDateTime.
double FakeFacade::julianDate() const
{
    log("julianDate");
    return 2460375.0;
}

double FakeFacade::lst() const
{
    log("lst");
    return 0.0;
}

double FakeFacade::hourAngle(const double& dRAIn) const
{
    log("hourAngle " + numberText(dRAIn));
    hourAngleArguments.push_back(dRAIn);
    return hourAngleFunction(dRAIn);
}

int FakeFacade::localDateTime(int& yy, int& mm, int& dd, int& h, int& min, double& sec, int& nIsDST) const
{
    log("localDateTime");
    yy = localTime.year;
    mm = localTime.month;
    dd = localTime.day;
    h = localTime.hour;
    min = localTime.minute;
    sec = localTime.seconds;
    nIsDST = localTime.isDST;
    return 0;
}

int FakeFacade::utInISO8601(char* pszOut, const int& nOutMaxSize) const
{
    log("utInISO8601");
    copyBounded("2024-03-05T20:07:03Z", pszOut, nOutMaxSize);
    return 0;
}

int FakeFacade::localDateTime(char* pszOut, const int& nOutMaxSize) const
{
    // The added word keeps this overload apart from the numeric one in callCount. The text below
    // is fixed and ignores localTime.
    log("localDateTime text");
    copyBounded("2024-03-05 21:07:03", pszOut, nOutMaxSize);
    return 0;
}

int FakeFacade::removeRefraction(double&, double&) const
{
    log("removeRefraction");
    return 0;
}

int FakeFacade::addRefraction(double&, double&) const
{
    log("addRefraction");
    return 0;
}

int FakeFacade::EqNowToJ2K(double&, double&) const
{
    log("EqNowToJ2K");
    return 0;
}

int FakeFacade::EqToHz(const double& dRa, const double& dDec, double&, double&) const
{
    // The outputs are not written, so the caller keeps whatever it had put in them.
    log("EqToHz " + numberText(dRa) + " " + numberText(dDec));
    return 0;
}

int FakeFacade::HzToEq(const double& dAz, const double& dAlt, double& dRa, double& dDec) const
{
    log("HzToEq " + numberText(dAz) + " " + numberText(dAlt));
    // Recorded before the result is checked, so inputs of failed conversions are kept as well; on
    // failure dRa and dDec stay untouched.
    hzToEqArguments.emplace_back(dAz, dAlt);
    if (hzToEqResult != 0)
        return hzToEqResult;
    dRa = hzToEqRa;
    dDec = hzToEqDec;
    return 0;
}

void FakeFacade::pathToWriteConfigFilesTo(char* pszOut, const int& nOutMaxSize) const
{
    log("pathToWriteConfigFilesTo");
    copyBounded(configFolder, pszOut, nOutMaxSize);
}

int FakeFacade::doCommand(const int& command, void* pIn, void* pOut) const
{
    log("doCommand " + std::to_string(command));
    if (command == GET_X2UI)
    {
        // A scripted failure leaves both the receiver and the caller's pointer as they were.
        if (getX2UIResult != 0)
            return getX2UIResult;
        // The cast from void* is unchecked: pIn must have been an X2GUIEventInterface pointer when
        // it was converted. The method is const, yet it can change the dialog because a unique_ptr
        // does not pass its constness on.
        hostDialog->setEventReceiver(static_cast<X2GUIEventInterface*>(pIn));
        if (pOut)
            *static_cast<X2GUIInterface**>(pOut) = hostDialog.get();
        return 0;
    }
    if (command == UNGET_X2UI)
        releases.push_back(pOut ? *static_cast<X2GUIInterface**>(pOut) : nullptr);
    return 0;
}
