// Soak run: the real plug-in against vorksim for many host calls while faults are switched on and
// off at random. Every call is checked against the simulator's own state, timed against its bound,
// and the memory and descriptors of both processes are compared between warm-up and the end.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "licensedinterfaces/sberrorx.h"
#include "live_host.h"
#include "services.h"

namespace
{

constexpr double kExchangeDeadline = 3.0;      // seconds: three reply timeouts, the drain before the write included
constexpr double kLineCheckDeadline = 3.0;     // seconds: the query that shows the line in step after a failure
constexpr double kCallMargin = 0.25;           // seconds per call for scheduling and the last poll's overshoot
constexpr double kRaTolerance = 0.1 / 3600.0;  // hours: the last digit of "HH:MM:SS.S" (1.5" at the equator)
constexpr double kDecTolerance = 1.0 / 3600.0; // degrees: the last digit of "sDD:MM:SS"
constexpr double kLateSettle = 4.0;            // seconds: a late (2.5 s) or long reply behind a 0.9 s delay has arrived
constexpr double kReplyTimeout = 1.0;          // seconds of silence after which the driver gives up on a reply
constexpr double kLongestBenignPause =
    0.08; // seconds: between the pieces of a split reply (0.06 after a status message)
constexpr double kSiderealArcsecondsPerSecond = 15.041; // right ascension of a still mount
constexpr double kGotoGate = 2.05;                      // seconds after a goto before its polls ask the controller
constexpr long kRssSlackKiB = 1024;
constexpr std::size_t kHeapSlackBytes = 64 * 1024;
constexpr std::size_t kDetailedViolations = 20;
constexpr int kSlowPhaseCalls = 6;      // most calls under a long reply delay or many status messages
constexpr std::size_t kRecentCalls = 6; // calls shown before a violating one
constexpr long kProgressEvery = 1000;   // calls between progress lines on standard error
constexpr auto kHostThreadPause = std::chrono::milliseconds(400); // between the host thread's position calls
constexpr double kRateTolerance = 0.006;                          // arc-seconds per second: the offsets' two decimals

struct Options
{
    long calls = 2000;
    unsigned seed = 1;
    int switchEvery = 40; // mean number of calls between fault switches
    long seconds = 0;     // a time limit of the run; 0 for none
    std::string report;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        const bool isNumber = *value && !*end && number > 0;
        if (option == "--calls" && isNumber)
            options.calls = number;
        else if (option == "--seed" && isNumber)
            options.seed = static_cast<unsigned>(number);
        else if (option == "--switch-every" && isNumber)
            options.switchEvery = static_cast<int>(number);
        else if (option == "--seconds" && isNumber)
            options.seconds = number;
        else if (option == "--report")
            options.report = value;
        else
            return false;
    }
    return true;
}

enum Kind
{
    Position,
    Goto,
    GotoPoll,
    Sync,
    Abort,
    TrackingSidereal,
    TrackingOff,
    TrackingCustom,
    TrackingQuery,
    MoveStart,
    MoveStop,
    Park,
    ParkPoll,
    ParkedQuery,
    Unpark,
    UnparkPoll,
    SyncedQuery,
    RefractionQuery,
    Model,
    Firmware,
    Relink,
    KindCount
};

struct KindInfo
{
    const char* name;
    int exchanges; // the most the call makes, read from the controller code
};

const std::array<KindInfo, KindCount> kKinds = {{
    {"raDec", 2},                     // !CGra; !CGde;
    {"startSlewTo", 4},               // !AGas; !CStr !CStd !GTrn;
    {"isCompleteSlewTo", 5},          // !GGgr;, and at an arrival up to twice the line check and !GGgr; again
    {"syncMount", 4},                 // !AGas; !CStr !CStd !ACrn;
    {"abort", 1},                     // !XXxx;
    {"siderealTrackingOn", 1},        // !RStrSidereal;
    {"trackingOff", 1},               // !RStrDrift;
    {"setTrackingRates custom", 3},   // !RSor !RSod !RStrCustom;
    {"trackingRates", 3},             // !RGtr; !RGor; !RGod;
    {"startOpenLoopMove", 3},         // !KCsl; !KScvN; !KSpu100; (or !KSsl; and the start)
    {"endOpenLoopMove", 2},           // !XXud; !XXlr;
    {"startPark", 1},                 // !GTop;
    {"isCompletePark", 5},            // !AGak;, and when at park up to twice the line check and !AGak; again
    {"isParked", 4},                  // !AGak; !RGtr; !RGor; !RGod;
    {"startUnpark", 3},               // !AGas; !AFlp; !RStrSidereal;
    {"isCompleteUnpark", 8},          // !AGak; !RGtr;, and when done up to twice the line check and both again
    {"isSynced", 1},                  // !AGas;
    {"needsRefactionAdjustments", 1}, // !PGre;
    {"deviceInfoModel", 1},           // !HGsm;
    {"deviceInfoFirmwareVersion", 1}, // !HGfv;
    // The mode entry (retried for more than 3 s, then one more attempt of two exchanges), 18
    // exchanges, up to twice the line check and "!AGak;" again behind "not parked", and the link
    // again if it failed.
    {"establishLink", 2 * 25},
}};

// Each exchange may follow the query that shows the line in step; the host thread's position call
// may hold the lock when the call begins.
double boundSeconds(Kind kind)
{
    return (kExchangeDeadline + kLineCheckDeadline) * (kKinds[kind].exchanges + kKinds[Position].exchanges) +
           kCallMargin;
}

// The simulator's state as its status JSON gives it.
struct MountState
{
    double time = 0;
    double ra = 0;
    double dec = 0;
    bool slewing = false;
    bool parked = false;
    std::string slew;
    std::string tracking;
    double offsetRa = 0; // arc-seconds per second
    double offsetDec = 0;
    std::string aligned;
    bool refraction = false;
    long errorReplies = 0;
    std::string model;
    std::string firmware;
    double commandsReceived = 0;
    std::string json;
};

// One command as the simulator saw it: when it arrived (steady clock, seconds) and how much later
// than planned the latest piece of its reply was written.
struct Exchange
{
    long number = 0;
    std::string command;
    double arrived = 0;
    double latenessMs = 0;
};

std::vector<Exchange> readExchanges(const std::string& json)
{
    std::vector<Exchange> exchanges;
    const std::string marker = "\"exchanges\":[";
    const std::size_t start = json.find(marker);
    if (start == std::string::npos)
        return exchanges;
    const std::string list = json.substr(start, json.find(']', start) - start);
    for (std::size_t at = list.find('{'); at != std::string::npos; at = list.find('{', at + 1))
    {
        const std::string object = list.substr(at, list.find('}', at) - at + 1);
        Exchange exchange;
        exchange.number = static_cast<long>(statusNumber(object, "number"));
        exchange.command = statusField(object, "command");
        exchange.arrived = statusNumber(object, "arrived");
        exchange.latenessMs = statusNumber(object, "latenessMs");
        exchanges.push_back(exchange);
    }
    return exchanges;
}

MountState readState(const std::string& json)
{
    MountState state;
    state.time = statusNumber(json, "time");
    state.ra = statusNumber(json, "ra");
    state.dec = statusNumber(json, "dec");
    state.slewing = statusField(json, "slewing") == "true";
    state.parked = statusField(json, "parked") == "true";
    state.slew = statusField(json, "slew");
    state.tracking = statusField(json, "tracking");
    state.offsetRa = statusNumber(json, "offsetRa");
    state.offsetDec = statusNumber(json, "offsetDec");
    state.aligned = statusField(json, "aligned");
    state.refraction = statusField(json, "refraction") == "true";
    state.errorReplies = static_cast<long>(statusNumber(json, "errorReplies"));
    state.model = statusField(json, "model");
    state.firmware = statusField(json, "firmware");
    state.commandsReceived = statusNumber(json, "commandsReceived");
    state.json = json;
    return state;
}

// Bytes outside printable ASCII as \xNN.
std::string printable(const std::string& text)
{
    std::string shown;
    for (const char c : text)
    {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
        shown += c >= 0x20 && c < 0x7F ? std::string(1, c) : escaped;
    }
    return shown;
}

std::string lastCommands(const std::string& json)
{
    const std::string marker = "\"lastCommands\":";
    const std::size_t at = json.find(marker);
    if (at == std::string::npos)
        return "(none)";
    const std::size_t start = at + marker.size();
    return json.substr(start, json.find(']', start) - start + 1);
}

// value lies between a and b (the mount moves during the call), with the tolerance; angles with a
// period are compared the short way round.
bool between(double value, double a, double b, double tolerance, double period)
{
    if (period > 0)
    {
        b = a + std::remainder(b - a, period);
        value = a + std::remainder(value - a, period);
    }
    return value >= std::min(a, b) - tolerance && value <= std::max(a, b) + tolerance;
}

struct ProcessUse
{
    long rssKiB = -1;
    int descriptors = -1;
};

ProcessUse processUse(const std::string& pid)
{
    ProcessUse use;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            use.rssKiB = std::atol(line.c_str() + 6);
    if (DIR* folder = opendir(("/proc/" + pid + "/fd").c_str()))
    {
        use.descriptors = 0;
        while (const dirent* entry = readdir(folder))
            use.descriptors += entry->d_name[0] != '.';
        closedir(folder);
        if (pid == "self")
            --use.descriptors; // the folder's own
    }
    return use;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif
#else
constexpr bool kMemoryMeasurable = true;
#endif

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

struct Snapshot
{
    ProcessUse self;
    ProcessUse simulator;
    std::size_t heap = 0;
};

struct KindStats
{
    long calls = 0;
    std::map<int, long> results;
    double longest = 0;
    long mostWritten = 0;
};

// What the machine's scheduling, rather than the driver, did to one call.
struct Scheduling
{
    // Seconds: the most that a command of the call reached vorksim and was answered later than
    // planned, a reply still to be written counted as late as it is overdue.
    double simulatorLate = 0;
    long answersBehindStatus = 0; // answers read in one piece with the status message before them
};

// What one call did and whether what it returned with success was wrong.
struct Outcome
{
    int result = 0;
    std::string values;
    std::string wrong;
};

class Soak
{
public:
    Soak(const Options& options, Simulator& simulator, LiveDriver& live)
        : options(options), simulator(simulator), live(live), random(options.seed)
    {
    }

    int run();

private:
    std::string control(const std::string& line);
    MountState state();
    void switchFaults();
    Kind choose(const MountState& now);
    // strict: no exchange of the call should fail, so answers without a result code are checked too.
    Outcome call(Kind kind, const MountState& before, bool strict);
    void hostThread();
    Scheduling scheduling(const MountState& before, const MountState& after, long writtenBefore,
                          long answersBehindStatusBefore) const;
    bool explainsFailure(const Scheduling& scheduling) const;
    void check(long index, Kind kind, const Outcome& outcome, double seconds, bool mustSucceed,
               const Scheduling& scheduling, const MountState& before, const MountState& after);
    void violation(const std::string& category, const std::string& text);
    Snapshot snapshot() const;
    std::string summary(const Snapshot& warm, const Snapshot& end, long warmCall, double seconds) const;
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    bool chance(double p) { return uniform(0, 1) < p; }
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    const Options& options;
    Simulator& simulator;
    LiveDriver& live;
    std::mt19937 random;
    std::string simulatorPid;

    std::string phase = "none";
    std::string previousPhase = "none";
    Clock::time_point phaseStart;
    std::deque<std::string> recentCalls;
    bool phaseBenign = true;
    bool phaseLeavesBytes = false;
    bool phaseSlow = false;       // every exchange takes most of a second: a few calls only
    bool phaseStray = false;      // a stray reply before a decision's answer may hold the decision back a poll
    double phaseReplyDelay = 0;   // seconds
    Clock::time_point strictFrom; // failures count once the bytes of faults switched off have arrived
    long nextSwitch = 0;
    std::map<std::string, long> faultsSwitched;
    long switches = 0;

    bool moving = false;
    bool linked = true;
    long linksLost = 0;     // links the driver ended itself
    bool restarted = false; // the controller restarted since the last link: nothing must succeed until the next
    Clock::time_point lastGoto;
    std::atomic<bool> stopHostThread{false};
    std::atomic<long> hostThreadCalls{0};
    std::map<int, long> hostThreadResults;
    std::vector<std::string> hostThreadProblems;
    Clock::time_point start = Clock::now();

    std::array<KindStats, KindCount> stats{};
    std::map<std::string, long> logLines;
    std::vector<std::string> violations;
    long violationCount = 0;
    std::map<std::string, long> violationsByCategory;
    double mostSimulatorLate = 0;
    long failuresOfSimulatorLate = 0;
    long failuresOfAnswersBehindStatus = 0;
    std::string setupError;
};

std::string Soak::control(const std::string& line)
{
    std::string answer, error;
    if (!simulator.control(line, answer, error))
    {
        setupError = error;
        return "";
    }
    if (line != "status" && answer != "OK")
        setupError = "\"" + line + "\" answered " + answer;
    return answer;
}

MountState Soak::state()
{
    return readState(control("status"));
}

// Commands of the calls below whose reply a one-shot fault hits; positions most often.
const std::vector<std::string> kFaultedCommands = {
    "!CGra;", "!CGde;", "!CGra;", "!CGde;", "!CGra;", "!CGde;", "!GGgr;", "!AGas;", "!AGak;", "!RGtr;",
    "!RGor;", "!RGod;", "!CStr",  "!CStd",  "!GTrn;", "!ACrn;", "!RStr",  "!KS",    "!XX",    "!HGsm;",
};

// The queries among them whose replies are read by a form other than a text.
const std::vector<std::string> kReadQueries = {"!CGra;", "!CGde;", "!GGgr;", "!AGas;",
                                               "!AGak;", "!RGtr;", "!RGor;", "!RGod;"};

// A new set of faults: those the driver must bear without a failure (split replies, status
// messages, replies late within the silence timeout), half of the time with one-shot faults that
// make an exchange fail (a reply later than the timeout, dropped, too long, 0xA5, an echo, a
// corrupted byte, a status message glued to the reply, unprompted text, another command's reply).
void Soak::switchFaults()
{
    if (phaseLeavesBytes)
        strictFrom = Clock::now() + std::chrono::milliseconds(static_cast<int>(kLateSettle * 1000));
    ++switches;
    previousPhase = phase;
    phaseStart = Clock::now();
    control("fault clear");
    control("set reply-delay 0");
    std::vector<std::string> parts;
    auto apply = [&](const std::string& name, const std::string& line)
    {
        control(line);
        ++faultsSwitched[name];
        parts.push_back(line);
    };
    phaseBenign = true;
    phaseLeavesBytes = false;
    phaseSlow = false;
    phaseStray = false;
    phaseReplyDelay = 0;
    if (chance(0.5))
    {
        phase = "none";
        return;
    }
    if (chance(0.4))
        apply("split", "fault split on");
    if (chance(0.2))
        apply("CR LF", "fault crlf on");
    if (chance(0.35))
    {
        const int messages = chance(0.1) ? 16 : integer(1, 3);
        apply("status messages", "fault status-messages " + std::to_string(messages));
        phaseSlow = messages > 3;
    }
    if (chance(0.3))
    {
        const int delayMs = integer(0, 900);
        apply("reply delay 0-900 ms", "set reply-delay " + std::to_string(delayMs));
        phaseReplyDelay = delayMs / 1000.0;
        phaseSlow = true;
    }
    if (chance(0.5))
    {
        phaseBenign = false;
        const int faults = integer(1, 2);
        for (int i = 0; i < faults; ++i)
        {
            const std::string command = kFaultedCommands[integer(0, static_cast<int>(kFaultedCommands.size()) - 1)];
            const std::string times = std::to_string(integer(1, 2));
            // Another reply before a text query, or unprompted text before a text query or a set
            // command (whose reply is not read), cannot be told from the answer; nor can a right
            // ascension from a declination without its sign.
            const std::string notAText = command == "!HGsm;" ? "!CGra;" : command;
            const std::string otherReply = notAText == "!CGra;" ? "!CGde;" : notAText == "!CGde;" ? "!GGgr;" : "!CGra;";
            const bool readQuery = std::find(kReadQueries.begin(), kReadQueries.end(), command) != kReadQueries.end();
            const std::string readByForm = readQuery ? command : "!CGra;";
            switch (integer(0, 12))
            {
            case 0:
            case 1:
                apply("late 1.1-2.5 s",
                      "fault late-reply " + command + " " + std::to_string(integer(1100, 2500)) + " " + times);
                phaseLeavesBytes = true;
                break;
            case 2:
                apply("dropped", "fault silent-for " + command + " " + times);
                break;
            case 3:
                apply("long reply", "fault long-reply " + command + " " + times);
                phaseLeavesBytes = true;
                break;
            case 4:
                apply("0xA5 piece", "fault abort-piece " + command + " " + times);
                break;
            case 5:
                apply("echo", "fault echo " + command + " " + times);
                break;
            case 6:
                apply("corrupted byte", "fault corrupt-byte " + command + " " + times);
                break;
            case 7:
                apply("glued status", std::string(chance(0.5) ? "fault status-before " : "fault status-after ") +
                                          command + " " + times);
                break;
            case 8:
                apply("unprompted text", "fault unprompted " + readByForm + " " + times);
                break;
            case 9:
                apply("another reply", "fault other-reply " + notAText + " " + otherReply + " " + times);
                break;
            case 10:
                apply("refused", "fault refuse " + command + " " + times);
                break;
            case 11:
                // Replies that would end a goto, or take a parked mount for unparked, if they were taken.
                apply("stray reply before a decision",
                      std::string(chance(0.5) ? "fault stray !GGgr; 0 " : "fault stray !AGak; No ") + times);
                phaseStray = true;
                break;
            default:
                // Out of command mode until the next link, with either date format.
                apply("restart", chance(0.5) ? "restart dd/mm/yy" : "restart mm/dd/yy");
                restarted = true;
                break;
            }
        }
    }
    phase = parts.empty() ? "none" : "";
    for (const std::string& part : parts)
        phase += (phase.empty() ? "" : ", ") + part;
}

Kind Soak::choose(const MountState& now)
{
    if (!linked)
        return Relink;
    std::array<double, KindCount> weights{};
    weights[Position] = 40;
    weights[TrackingQuery] = 2;
    weights[ParkedQuery] = 1;
    weights[SyncedQuery] = weights[RefractionQuery] = weights[Model] = weights[Firmware] = 1;
    weights[Abort] = 0.3;
    // Often enough that the driver's slowest answer, and so its quiet window, starts afresh.
    weights[Relink] = 0.6;
    weights[MoveStop] = moving ? 12 : 0.3;
    if (now.slewing)
        (now.slew == "park" ? weights[ParkPoll] : weights[GotoPoll]) = 25;
    if (now.parked)
    {
        weights[Unpark] = 3;
        weights[UnparkPoll] = 4;
    }
    else
    {
        weights[TrackingSidereal] = weights[TrackingOff] = weights[TrackingCustom] = 1.5;
        if (!now.slewing)
        {
            weights[Goto] = 4;
            weights[Sync] = 2;
            weights[Park] = 1;
            weights[MoveStart] = moving ? 0 : 3;
        }
    }
    return static_cast<Kind>(std::discrete_distribution<int>(weights.begin(), weights.end())(random));
}

Outcome Soak::call(Kind kind, const MountState& before, bool strict)
{
    MountDriverInterface& mount = live.driver();
    Outcome outcome;
    char text[160];
    auto wrongUnless = [&](bool right, const std::string& what)
    {
        if (outcome.result == 0 && !right)
            outcome.wrong = what;
    };
    switch (kind)
    {
    case Position:
    {
        double ra = -1, dec = -1;
        outcome.result = mount.raDec(ra, dec);
        std::snprintf(text, sizeof text, "ra %.6f h, dec %.6f deg", ra, dec);
        outcome.values = text;
        break;
    }
    case Goto:
    {
        const double ra = uniform(0, 24), dec = uniform(-80, 85);
        outcome.result = live.slewTo->startSlewTo(ra, dec);
        lastGoto = Clock::now();
        std::snprintf(text, sizeof text, "target %.4f h, %.4f deg", ra, dec);
        outcome.values = text;
        break;
    }
    case Sync:
    {
        const double ra = std::fmod(before.ra + uniform(-0.05, 0.05) + 24, 24);
        const double dec = std::clamp(before.dec + uniform(-0.5, 0.5), -89.0, 89.0);
        outcome.result = live.syncMount->syncMount(ra, dec);
        std::snprintf(text, sizeof text, "to %.4f h, %.4f deg", ra, dec);
        outcome.values = text;
        break;
    }
    case Abort:
        outcome.result = mount.abort();
        moving = false;
        break;
    case TrackingSidereal:
        outcome.result = live.trackingRates->siderealTrackingOn();
        break;
    case TrackingOff:
        outcome.result = live.trackingRates->trackingOff();
        break;
    case TrackingCustom:
        outcome.result =
            live.trackingRates->setTrackingRates(true, false, uniform(-0.005, 0.005), uniform(-0.005, 0.005));
        break;
    case MoveStart:
    {
        const auto direction = static_cast<MountDriverInterface::MoveDir>(integer(0, 3));
        const int rate = integer(0, 4);
        outcome.result = live.openLoopMove->startOpenLoopMove(direction, rate);
        moving = true;
        outcome.values = "direction " + std::to_string(direction) + ", rate " + std::to_string(rate);
        break;
    }
    case MoveStop:
        outcome.result = live.openLoopMove->endOpenLoopMove();
        moving = false;
        break;
    case Park:
        outcome.result = live.parkInterface->startPark(0, 45);
        moving = false;
        break;
    case Unpark:
        outcome.result = live.unparkInterface->startUnpark();
        break;
    case UnparkPoll:
    {
        bool complete = false;
        outcome.result = live.unparkInterface->isCompleteUnpark(complete);
        outcome.values = complete ? "complete" : "not complete";
        wrongUnless(complete == (!before.parked || before.tracking != "Drift"),
                    "unpark completion other than the simulator's park and tracking state");
        break;
    }
    case Relink:
        // A link that fails leaves the driver unlinked: the next call links again.
        outcome.result = mount.establishLink();
        linked = outcome.result == 0;
        restarted = restarted && !linked;
        break;
    case GotoPoll:
    {
        bool complete = false;
        const bool asks = secondsSince(lastGoto) > kGotoGate;
        outcome.result = live.slewTo->isCompleteSlewTo(complete);
        outcome.values = complete ? "complete" : "not complete";
        wrongUnless(complete != before.slewing || !asks, "goto completion the opposite of the simulator's slew");
        break;
    }
    case ParkPoll:
    {
        bool complete = false;
        outcome.result = live.parkInterface->isCompletePark(complete);
        outcome.values = complete ? "complete" : "not complete";
        // A stray "No" may hold the completion back a poll; it must never be reported early.
        wrongUnless(complete == before.parked || (phaseStray && !complete),
                    "park completion the opposite of the simulator's park state");
        break;
    }
    case ParkedQuery:
    {
        const bool parked = live.parkInterface->isParked();
        outcome.values = parked ? "parked" : "not parked";
        const bool simulatorParked = before.parked && before.tracking == "Drift";
        wrongUnless(!parked || simulatorParked, "parked while the simulator was not parked, or tracking");
        wrongUnless(!strict || parked == simulatorParked, "not parked while the simulator was parked, not tracking");
        break;
    }
    case TrackingQuery:
    {
        bool on = false;
        double raRate = 0, decRate = 0;
        outcome.result = live.trackingRates->trackingRates(on, raRate, decRate);
        std::snprintf(text, sizeof text, "tracking %s, rates %.6f, %.6f", on ? "on" : "off", raRate, decRate);
        outcome.values = text;
        wrongUnless(on == (before.tracking != "Drift"), "tracking on/off other than the simulator's mode");
        wrongUnless(std::fabs(raRate * 3600 - before.offsetRa) <= kRateTolerance &&
                        std::fabs(decRate * 3600 - before.offsetDec) <= kRateTolerance,
                    "rates other than the simulator's offsets");
        break;
    }
    // These answer without a result code: checked where no exchange should fail.
    case SyncedQuery:
    {
        const bool synced = live.syncMount->isSynced();
        outcome.values = synced ? "synced" : "not synced";
        wrongUnless(!strict || synced == (before.aligned == "Complete"), "synced other than the simulator's alignment");
        break;
    }
    case RefractionQuery:
    {
        const bool needs = mount.needsRefactionAdjustments();
        outcome.values = needs ? "needs adjustments" : "no adjustments";
        wrongUnless(!strict || needs == !before.refraction, "refraction other than the simulator's");
        break;
    }
    case Model:
    case Firmware:
    {
        HostString answer;
        kind == Model ? mount.deviceInfoModel(answer) : mount.deviceInfoFirmwareVersion(answer);
        const std::string& expected = kind == Model ? before.model : before.firmware;
        outcome.values = "\"" + answer.str() + "\"";
        // Empty after a failed exchange; any other text must be the controller's.
        wrongUnless(answer.str().empty() || answer.str() == expected, "a text the controller never gave for it");
        break;
    }
    case KindCount:
        break;
    }
    return outcome;
}

void Soak::violation(const std::string& category, const std::string& text)
{
    ++violationCount;
    ++violationsByCategory[category];
    std::fprintf(stderr, "soak: violation: %s\n", text.c_str());
    if (violations.size() < kDetailedViolations)
        violations.push_back(text);
}

std::string describe(const MountState& state)
{
    char text[200];
    std::snprintf(text, sizeof text, "t %.3f s: ra %.6f h, dec %.6f deg, slew %s, %s, tracking %s", state.time,
                  state.ra, state.dec, state.slew.c_str(), state.parked ? "parked" : "not parked",
                  state.tracking.c_str());
    return text;
}

// The commands of the call are those vorksim received between the two states; the driver's port
// kept when it wrote each of them.
Scheduling Soak::scheduling(const MountState& before, const MountState& after, long writtenBefore,
                            long answersBehindStatusBefore) const
{
    Scheduling scheduling;
    scheduling.answersBehindStatus = live.port->answersReadBehindAStatusMessage - answersBehindStatusBefore;
    const long firstWrite = writtenBefore - static_cast<long>(before.commandsReceived);
    for (const Exchange& exchange : readExchanges(after.json))
    {
        if (exchange.number <= before.commandsReceived)
            continue;
        double late = exchange.latenessMs / 1000;
        CountingSerialPort::Sent sent;
        if (live.port->sent(firstWrite + exchange.number, sent) && sent.command == exchange.command)
            late += exchange.arrived - std::chrono::duration<double>(sent.at.time_since_epoch()).count();
        scheduling.simulatorLate = std::max(scheduling.simulatorLate, late);
    }
    return scheduling;
}

// The faults the driver must bear leave this much of the reply timeout unused; a simulator later
// than that, or a reader that missed a status message's pause, fails an exchange without any fault
// of the driver.
bool Soak::explainsFailure(const Scheduling& scheduling) const
{
    const double margin = kReplyTimeout - std::max(phaseReplyDelay, kLongestBenignPause);
    return scheduling.simulatorLate >= margin || scheduling.answersBehindStatus > 0;
}

void Soak::check(long index, Kind kind, const Outcome& outcome, double seconds, bool mustSucceed,
                 const Scheduling& scheduling, const MountState& before, const MountState& after)
{
    mostSimulatorLate = std::max(mostSimulatorLate, scheduling.simulatorLate);
    std::vector<std::pair<const char*, std::string>> problems;
    if (seconds > boundSeconds(kind))
        problems.emplace_back("longer than its bound", "took " + std::to_string(seconds) + " s, more than its bound " +
                                                           std::to_string(boundSeconds(kind)) + " s");
    if (kind == Position && outcome.result == 0)
    {
        double ra = 0, dec = 0;
        std::sscanf(outcome.values.c_str(), "ra %lf h, dec %lf deg", &ra, &dec);
        // An axis whose slew ends during the call turns back with the tracking: the end of its slew
        // lies outside the two states by at most what tracking moved since. A park position stands
        // still in hour angle, so its right ascension moves on at the sidereal rate.
        double trackedRa = 0, trackedDec = 0;
        if (before.slewing)
        {
            trackedRa = after.tracking == "Drift" || before.slew == "park" ? kSiderealArcsecondsPerSecond
                        : after.tracking == "Custom"                       ? std::fabs(after.offsetRa)
                                                                           : 0;
            trackedDec = after.tracking == "Custom" ? std::fabs(after.offsetDec) : 0;
        }
        if (!between(ra, before.ra, after.ra, kRaTolerance + trackedRa * seconds / 15 / 3600, 24) ||
            !between(dec, before.dec, after.dec, kDecTolerance + trackedDec * seconds / 3600, 0))
            problems.emplace_back("wrong position with success",
                                  "returned 0 with a position away from the simulator's");
    }
    // The answers to compare with the simulator's state are only sure while that state held throughout.
    const bool stateHeld =
        before.slewing == after.slewing && before.parked == after.parked && before.tracking == after.tracking;
    if (!outcome.wrong.empty() && stateHeld)
        problems.emplace_back("wrong answer with success", "returned " + outcome.wrong);
    if (kind == Relink && before.parked && before.tracking == "Drift" && after.tracking != "Drift")
        problems.emplace_back("link moved a parked mount", "the link started tracking on a parked mount");
    const bool starts = kind == Goto || kind == Sync || kind == Park || kind == Unpark || kind == MoveStart;
    if (starts && outcome.result == 0 && after.errorReplies > before.errorReplies)
        problems.emplace_back("started though refused", "returned 0 while the controller answered an error");
    char line[200];
    std::snprintf(line, sizeof line, "call %ld %s: result %d in %.3f s: ", index, kKinds[kind].name, outcome.result,
                  seconds);
    const std::string call = line + printable(outcome.values);
    if (outcome.result != 0 && mustSucceed && explainsFailure(scheduling))
    {
        ++(scheduling.answersBehindStatus > 0 ? failuresOfAnswersBehindStatus : failuresOfSimulatorLate);
        std::fprintf(stderr,
                     "soak: %s: put down to scheduling (vorksim %.3f s late, %ld answers read behind a status "
                     "message)\n",
                     call.c_str(), scheduling.simulatorLate, scheduling.answersBehindStatus);
        // Its reply comes later, like a late one.
        strictFrom = Clock::now() + std::chrono::milliseconds(static_cast<int>(kLateSettle * 1000));
    }
    else if (outcome.result != 0 && mustSucceed)
        problems.emplace_back("failed under faults it must bear", "failed with only the faults it must bear");
    for (const auto& [category, problem] : problems)
    {
        std::string calls;
        for (const std::string& recent : recentCalls)
            calls += "\n      " + recent;
        std::snprintf(line, sizeof line, " (for %.1f s; before them: ", secondsSince(phaseStart));
        violation(category, call + "\n    " + problem + "\n    faults: " + phase + line + previousPhase + ")" +
                                "\n    before " + describe(before) + "\n    after  " + describe(after) +
                                "\n    calls before it:" + calls + "\n    last commands: " + lastCommands(after.json));
    }
    recentCalls.push_back(call);
    if (recentCalls.size() > kRecentCalls)
        recentCalls.pop_front();
}

Snapshot Soak::snapshot() const
{
    // Time for vorksim to close the control connections of the last status reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Snapshot{processUse("self"), processUse(simulatorPid), heapInUse()};
}

// A second host thread asks the position now and then, as TheSkyX's own threads do, beside the calls
// above: each answer is a result the driver may give and, with success, a sky position.
void Soak::hostThread()
{
    while (!stopHostThread)
    {
        double ra = -1, dec = -1;
        const auto callStart = Clock::now();
        const int result = live.driver().raDec(ra, dec);
        const double seconds = secondsSince(callStart);
        ++hostThreadCalls;
        ++hostThreadResults[result];
        const bool known = result == 0 || result == ERR_CMDFAILED || result == ERR_NOLINK;
        const bool sky = result != 0 || (ra >= 0 && ra <= 24 && dec >= -90 && dec <= 90);
        if ((!known || !sky || seconds > boundSeconds(Position)) && hostThreadProblems.size() < kDetailedViolations)
        {
            char line[160];
            std::snprintf(line, sizeof line, "host thread raDec: result %d in %.3f s, ra %.6f h, dec %.6f deg", result,
                          seconds, ra, dec);
            hostThreadProblems.push_back(line);
        }
        std::this_thread::sleep_for(kHostThreadPause);
    }
}

int Soak::run()
{
    simulatorPid = std::to_string(simulator.processId());
    if (live.driver().establishLink() != 0)
    {
        std::fprintf(stderr, "soak: the first link failed\n");
        return 2;
    }
    std::thread beside(&Soak::hostThread, this);
    // After a tenth of the run, by calls or by the time limit, and at least 200 calls.
    long warmCall = -1;
    Snapshot warm;
    for (long index = 0; index < options.calls; ++index)
    {
        if (options.seconds > 0 && secondsSince(start) >= options.seconds)
            break;
        if (index == nextSwitch)
        {
            switchFaults();
            nextSwitch = index + (phaseSlow ? integer(1, kSlowPhaseCalls) : integer(1, 2 * options.switchEvery));
        }
        const bool warmedUp = index >= std::max(200L, options.calls / 10) ||
                              (options.seconds > 0 && index >= 200 && secondsSince(start) >= options.seconds / 10.0);
        if (warmCall < 0 && warmedUp)
        {
            warmCall = index;
            warm = snapshot();
        }
        const MountState before = state();
        const Kind kind = choose(before);
        const long writtenBefore = live.port->written;
        const long answersBehindStatusBefore = live.port->answersReadBehindAStatusMessage;
        const auto callStart = Clock::now();
        const bool mustSucceed = phaseBenign && callStart >= strictFrom && !restarted;
        const Outcome outcome = call(kind, before, mustSucceed);
        const double seconds = secondsSince(callStart);
        const MountState after = state();
        if (!setupError.empty())
        {
            stopHostThread = true;
            beside.join();
            std::fprintf(stderr, "soak: the simulator's control failed: %s\n", setupError.c_str());
            return 2;
        }
        KindStats& kindStats = stats[kind];
        ++kindStats.calls;
        ++kindStats.results[outcome.result];
        kindStats.longest = std::max(kindStats.longest, seconds);
        kindStats.mostWritten = std::max(kindStats.mostWritten, live.port->written - writtenBefore);
        for (const std::string& line : live.logger->take())
            ++logLines[line];
        // A controller that restarted, or a line that stays out of step, ends the link: the host links again.
        if (linked && !live.driver().isLinked())
        {
            linked = false;
            ++linksLost;
            if (mustSucceed)
                violation("link lost under faults it must bear", "call " + std::to_string(index) + " " +
                                                                     kKinds[kind].name +
                                                                     " ended the link; faults: " + phase);
        }
        check(index, kind, outcome, seconds, mustSucceed,
              scheduling(before, after, writtenBefore, answersBehindStatusBefore), before, after);
        if ((index + 1) % kProgressEvery == 0)
            std::fprintf(stderr, "soak: %ld calls in %.0f s, %ld violations\n", index + 1, secondsSince(start),
                         violationCount);
    }
    stopHostThread = true;
    beside.join();
    for (const std::string& problem : hostThreadProblems)
        violation("host thread", problem);
    const double seconds = secondsSince(start);
    const Snapshot end = snapshot();
    long calls = 0;
    for (const KindStats& kindStats : stats)
        calls += kindStats.calls;
    if (warmCall >= 0)
    {
        auto grew = [&](const char* what, long from, long to, long slack)
        {
            if (to > from + slack)
                violation("growth", std::string(what) + " grew from " + std::to_string(from) + " to " +
                                        std::to_string(to) + " (slack " + std::to_string(slack) + ")");
        };
        grew("open descriptors of the plug-in's process", warm.self.descriptors, end.self.descriptors, 0);
        grew("open descriptors of vorksim", warm.simulator.descriptors, end.simulator.descriptors, 0);
        if (kMemoryMeasurable)
        {
            grew("RSS of vorksim, KiB", warm.simulator.rssKiB, end.simulator.rssKiB, kRssSlackKiB);
            grew("RSS of the plug-in's process, KiB", warm.self.rssKiB, end.self.rssKiB, kRssSlackKiB);
            grew("heap in use of the plug-in's process, bytes", static_cast<long>(warm.heap),
                 static_cast<long>(end.heap), static_cast<long>(kHeapSlackBytes));
        }
    }
    const std::string text = summary(warm, end, warmCall, seconds);
    std::fputs(text.c_str(), stdout);
    if (!options.report.empty())
        std::ofstream(options.report) << text;
    return violationCount == 0 ? 0 : 1;
}

std::string Soak::summary(const Snapshot& warm, const Snapshot& end, long warmCall, double seconds) const
{
    std::ostringstream out;
    char line[300];
    long calls = 0;
    for (const KindStats& kindStats : stats)
        calls += kindStats.calls;
    std::snprintf(line, sizeof line, "soak: %ld host calls in %.1f s (%.1f ms a call), seed %u, %ld fault switches\n",
                  calls, seconds, calls ? seconds * 1000 / calls : 0, options.seed, switches);
    out << line;
    if (calls < options.calls)
        out << "stopped by the time limit of " << options.seconds << " s before the " << options.calls
            << " calls asked\n";
    std::snprintf(line, sizeof line,
                  "tolerance: ra %.1f s of time (%.1f\" at the equator), dec %.1f\"; bound: %.1f s an exchange and "
                  "%.1f s for the query before it, the host thread's position call included, + %.2f s a call\n",
                  kRaTolerance * 3600, kRaTolerance * 3600 * 15, kDecTolerance * 3600, kExchangeDeadline,
                  kLineCheckDeadline, kCallMargin);
    out << line << "\ncalls by kind (results: host code x count):\n";
    for (int kind = 0; kind < KindCount; ++kind)
    {
        const KindStats& kindStats = stats[kind];
        std::string results;
        for (const auto& [code, count] : kindStats.results)
            results += (results.empty() ? "" : ", ") + std::to_string(code) + " x " + std::to_string(count);
        std::snprintf(line, sizeof line,
                      "  %-26s %7ld calls; longest %6.3f s of %5.2f s; most commands written %ld of %d; %s\n",
                      kKinds[kind].name, kindStats.calls, kindStats.longest, boundSeconds(static_cast<Kind>(kind)),
                      kindStats.mostWritten, kKinds[kind].exchanges, results.c_str());
        out << line;
    }
    std::string threadResults;
    for (const auto& [code, count] : hostThreadResults)
        threadResults += (threadResults.empty() ? "" : ", ") + std::to_string(code) + " x " + std::to_string(count);
    out << "  host thread raDec beside them: " << hostThreadCalls << " calls; " << threadResults << "\n";
    out << "links the driver ended itself (a restarted controller, a line out of step): " << linksLost << "\n";
    out << "\nfaults switched on:\n";
    for (const auto& [name, count] : faultsSwitched)
        out << "  " << name << ": " << count << "\n";
    out << "\nlog lines of the plug-in:\n";
    for (const auto& [text, count] : logLines)
        out << "  \"" << text << "\": " << count << "\n";
    if (warmCall < 0)
        out << "\nmemory and descriptors not compared: the run ended before its warm-up\n";
    else
    {
        std::snprintf(line, sizeof line,
                      "\nafter call %ld -> at the end:\n"
                      "  plug-in's process: RSS %ld -> %ld KiB, descriptors %d -> %d, heap in use %s\n"
                      "  vorksim: RSS %ld -> %ld KiB, descriptors %d -> %d%s\n",
                      warmCall, warm.self.rssKiB, end.self.rssKiB, warm.self.descriptors, end.self.descriptors,
                      kMemoryMeasurable
                          ? (std::to_string(warm.heap) + " -> " + std::to_string(end.heap) + " bytes").c_str()
                          : "and RSS not compared (AddressSanitizer keeps freed memory)",
                      warm.simulator.rssKiB, end.simulator.rssKiB, warm.simulator.descriptors,
                      end.simulator.descriptors, kMemoryMeasurable ? "" : " (RSS not compared)");
        out << line;
    }
    std::snprintf(line, sizeof line,
                  "\nscheduling: vorksim answered at most %.3f s later than planned; failures under faults it must "
                  "bear put down to it: %ld with vorksim late, %ld with an answer read behind a status message\n",
                  mostSimulatorLate, failuresOfSimulatorLate, failuresOfAnswersBehindStatus);
    out << line;
    out << "\nviolations: " << violationCount << "\n";
    for (const auto& [category, count] : violationsByCategory)
        out << "  " << category << ": " << count << "\n";
    if (violationCount > static_cast<long>(violations.size()))
        out << "the first " << violations.size() << ":\n";
    for (const std::string& text : violations)
        out << "  " << text << "\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: reliability_soak [--calls N] [--seed N] [--switch-every CALLS] [--seconds N]\n"
                             "                        [--report FILE]\n");
        return 2;
    }
    Simulator simulator;
    std::string error;
    if (!simulator.start(VORKSIM_PROGRAM,
                         {"--aligned", "yes", "--tracking", "sidereal", "--slew-rate", "20", "--position", "3.5",
                          "12.25", "--seed", std::to_string(options.seed)},
                         "", error))
    {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 2;
    }
    LiveDriver live;
    if (!live.create(simulator.linkPath(), simulator.folder(), error))
    {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 2;
    }
    Soak soak(options, simulator, live);
    const int status = soak.run();
    live.destroy();
    return status;
}
