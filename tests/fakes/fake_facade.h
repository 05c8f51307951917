/*
 * Declares a host facade whose answers a test sets beforehand and whose use it inspects
 * afterwards. Setters store values that the const interface methods later read, while those
 * methods write to mutable logs. The text log shows the order of all calls, and separate vectors
 * hold exact arguments and released dialog pointers. The dialog is created with the facade and
 * goes away with it.
 */
#ifndef VORK_TESTS_FAKES_FAKE_FACADE_H
#define VORK_TESTS_FAKES_FAKE_FACADE_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "licensedinterfaces/theskyxfacadefordriversinterface.h"

#include "fakes/deletion_log.h"
#include "fakes/fake_dialog.h"

// The host's facade: a settable clock and site, scripted conversions, and the
// dialog object it hands out for code 101. Every call is logged in order, e.g.
// "localDateTime", "HzToEq 120 45", "hourAngle 15", "doCommand 101".
class FakeFacade : public TheSkyXFacadeForDriversInterface, public RecordsDeletion
{
public:
    // The defaults give a complete moment, 21:07:03.25 on 5 March 2024 with isDST at 0, so a test
    // need only change the fields it cares about.
    struct LocalDateTime
    {
        int year = 2024;
        int month = 3;
        int day = 5;
        int hour = 21;
        int minute = 7;
        double seconds = 3.25;
        int isDST = 0;
    };

    FakeFacade();

    void setLocalDateTime(const LocalDateTime& dateTime) { localTime = dateTime; }
    void setSite(double longitudeIn, double latitudeIn, double timeZoneIn);
    void setHzToEq(int result, double ra, double dec);
    // The function must not be empty, since hourAngle calls it without a check and an empty
    // std::function throws.
    void setHourAngle(std::function<double(double)> function) { hourAngleFunction = std::move(function); }
    // Any code but 0 makes the request for the dialog fail with that code.
    void setGetX2UIResult(int code) { getX2UIResult = code; }
    void setConfigFolder(std::string folder) { configFolder = std::move(folder); }

    // The reference ends with the facade. In a FakeHost the driver deletes the facade, so do not
    // keep it past destroyMount.
    FakeDialog& dialog() { return *hostDialog; }
    const std::vector<std::string>& calls() const { return callLog; }
    int callCount(const std::string& call) const;
    // Full doubles, where the log has only rounded text.
    const std::vector<double>& hourAngleInputs() const { return hourAngleArguments; }
    const std::vector<std::pair<double, double>>& hzToEqInputs() const { return hzToEqArguments; }
    // The out pointer of each release (code 102) call.
    const std::vector<X2GUIInterface*>& releasedDialogs() const { return releases; }
    // Clears the text log only. After it callCount gives 0, while hourAngleInputs, hzToEqInputs
    // and releasedDialogs still hold the earlier entries. It can be const because the log is
    // mutable.
    void clearCalls() const { callLog.clear(); }

    void version(char* pszOut, const int& nOutMaxSize) const override;
    int build() const override;
    double latitude() const override;
    double longitude() const override;
    double timeZone() const override;
    double elevation() const override;
    double julianDate() const override;
    double lst() const override;
    double hourAngle(const double& dRAIn) const override;
    int localDateTime(int& yy, int& mm, int& dd, int& h, int& min, double& sec, int& nIsDST) const override;
    int utInISO8601(char* pszOut, const int& nOutMaxSize) const override;
    int localDateTime(char* pszOut, const int& nOutMaxSize) const override;
    int removeRefraction(double& dRa, double& dDec) const override;
    int addRefraction(double& dRa, double& dDec) const override;
    int EqNowToJ2K(double& dRa, double& dDec) const override;
    int EqToHz(const double& dRa, const double& dDec, double& dAz, double& dAlt) const override;
    int HzToEq(const double& dAz, const double& dAlt, double& dRa, double& dDec) const override;
    void pathToWriteConfigFilesTo(char* pszOut, const int& nOutMaxSize) const override;
    int doCommand(const int& command, void* pIn, void* pOut) const override;

private:
    void log(std::string call) const { callLog.push_back(std::move(call)); }

    LocalDateTime localTime;
    double siteLongitude = 0.0;
    double siteLatitude = 0.0;
    double siteTimeZone = 0.0;
    // While this is 0, HzToEq succeeds and hands out the two values below; any other value is
    // returned as its error.
    int hzToEqResult = 0;
    double hzToEqRa = 0.0;
    double hzToEqDec = 0.0;
    std::function<double(double)> hourAngleFunction;
    int getX2UIResult = 0;
    std::string configFolder = "/tmp";
    // Owned here even while the driver uses it: a release is only noted in releases and deletes
    // nothing.
    std::unique_ptr<FakeDialog> hostDialog;
    // Mutable because the interface declares its methods const and they still have to record
    // themselves.
    mutable std::vector<std::string> callLog;
    mutable std::vector<double> hourAngleArguments;
    mutable std::vector<std::pair<double, double>> hzToEqArguments;
    mutable std::vector<X2GUIInterface*> releases;
};

#endif
