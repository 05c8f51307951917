#ifndef X2HOST_SESSION_H
#define X2HOST_SESSION_H

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check_apart.h"
#include "mount_interfaces.h"
#include "options.h"
#include "plugin_library.h"
#include "settings_store.h"

class HostFacade;
class PosixSerialPort;
class Simulator;

struct Site;

// One loaded plug-in and its driver object, driven by text commands.
class Session : private MountInterfaces
{
public:
    // The options and the stream are kept as references and the simulator as a plain pointer, so
    // all three must outlive the session. A null simulator means the session has none.
    Session(const Options& options, std::ostream& out, Simulator* simulator = nullptr);
    // A copy would share the raw pointers below, the driver and the trace file among them.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    bool start(const std::string& pluginPath, const Site& site, const std::string& settingsFile,
               std::vector<std::string> uiFolders, std::string& error);
    // True when the command worked.
    bool run(const std::vector<std::string>& words);
    bool quitRequested() const { return quit; }
    // Whether the plug-in can be told a port at all (it offers SerialPortParams2Interface).
    bool namesPort() const { return serialParams != nullptr; }
    // What conform reports of the factory, called apart before this session.
    void factoryFoundApart(const Finding& finding) { factory = finding; }

private:
    using Handler = bool (Session::*)(const std::vector<std::string>&);
    // One row of the command table. The handler is bound to no object, so a call needs a session
    // as well: (this->*handler)(args).
    struct Command
    {
        Handler handler;
        std::size_t minArguments;
        std::size_t maxArguments;
        const char* usage;
    };
    // The map is ordered by name, so a walk over it gives the commands alphabetically.
    static const std::map<std::string, Command>& commands();

    bool info(const std::vector<std::string>& args);
    bool connect(const std::vector<std::string>& args);
    bool disconnect(const std::vector<std::string>& args);
    bool position(const std::vector<std::string>& args);
    bool gotoTarget(const std::vector<std::string>& args);
    bool sync(const std::vector<std::string>& args);
    bool abortMotion(const std::vector<std::string>& args);
    bool tracking(const std::vector<std::string>& args);
    bool park(const std::vector<std::string>& args);
    bool unpark(const std::vector<std::string>& args);
    bool move(const std::vector<std::string>& args);
    bool rates(const std::vector<std::string>& args);
    bool settings(const std::vector<std::string>& args);
    bool port(const std::vector<std::string>& args);
    bool wait(const std::vector<std::string>& args);
    bool sim(const std::vector<std::string>& args);
    bool conform(const std::vector<std::string>& args);
    bool doctor(const std::vector<std::string>& args);
    bool ports(const std::vector<std::string>& args);
    bool help(const std::vector<std::string>& args);
    bool quitCommand(const std::vector<std::string>& args);

    bool check(const std::string& what, int code);
    bool missing(const char* interfaceName);
    bool usageError(const std::string& message);
    // False, with the reason, when a motion the plug-in reported complete ended too far from its target.
    // startSlewTo, then polls until complete and ends the slew.
    bool slewToTarget(double ra, double dec);
    bool slewToParkPosition(double azimuth, double altitude);
    bool arrived(const std::string& what, double degreesFromTarget);
    // Polls until done; false on failure, timeout or Ctrl-C (the motion is then aborted).
    bool waitFor(const std::string& what, const std::function<int(bool&)>& poll, bool showPosition, double targetRa = 0,
                 double targetDec = 0);
    bool printTracking();
    void printPositionLine(const char* prefix);
    // A port name given in this session stays in the settings once a line opens with it, and is
    // taken back out when it opens no serial line at all.
    void settlePortName(bool opened, const PosixSerialPort& line);

    const Options& options;
    std::ostream& out;
    Simulator* simulator;
    PluginLibrary library;
    MountDriverInterface* driver = nullptr;
    PosixSerialPort* serialPort = nullptr;
    HostFacade* facade = nullptr;
    SettingsStore* settingsStore = nullptr;
    std::vector<std::string> answered;
    static constexpr double arrivalTolerance = 0.1; // degrees
    bool quit = false;
    struct UnconfirmedPort
    {
        std::string name;
        // The settings as they were before the name was given.
        std::vector<SettingsStore::Entry> previous;
    };
    std::optional<UnconfirmedPort> unconfirmedPort;
    // The trace of the line when --trace-file names one.
    std::FILE* traceFile = nullptr;
    // Stays true with an empty text unless factoryFoundApart replaces it.
    Finding factory{true, ""};
};

#endif
