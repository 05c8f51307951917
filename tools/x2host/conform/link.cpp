/*
 * Exercises a mount plug-in around its link: calls made without one, a port that cannot be opened,
 * a line that stays silent, a link aborted while it waits, then the real link, a repeated one, two
 * unlinks and a relink. The outcomes are judged from the SB_ codes together with isLinked, since a
 * plug-in can return an error and still claim to be linked. link runs abortedLink first, then
 * links and reads the mount in a separate process, and only after that links in this one. The
 * separate process hands its reading back through shared memory. When link returns true the
 * plug-in is linked; when it returns false the cause is in report.linkFailure.
 */
#include "conform/conformance.h"

#include <new>
#include <sys/mman.h>
#include <type_traits>

#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "openloopmoveinterface.h"
#include "options.h"
#include "silent_line.h"
#include "simulator.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

namespace
{
// What the first link of all read of the mount, written by the process that made it.
struct FirstLink
{
    // Set before the mount is read, so that a reading that crashes or hangs still leaves word that
    // the link itself had worked.
    bool linked = false;
    // Set last, once state, first and confirmed are filled. link takes over the stored reading
    // only when this is true, so a half-written one is not used.
    bool read = false;
    // What confirmedReading returned, passed on to takeFound along with both readings.
    bool confirmed = false;
    conform::MountState first;
    conform::MountState state;
};

// A value in memory shared with the processes forked after it.
template <typename Value> class SharedValue
{
    // The parent reads the bytes a child wrote. A member such as std::string would hold a pointer
    // into the child's own heap, which means nothing in the parent.
    static_assert(std::is_trivially_copyable_v<Value>, "shared between processes as plain bytes");

public:
    // MAP_SHARED makes a forked child's writes visible to the parent; in a private mapping the
    // child would write to a copy of its own. The object therefore has to be constructed before
    // the fork.
    SharedValue() : memory(mmap(nullptr, sizeof(Value), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        // mmap reports failure as MAP_FAILED, which is not null, so a plain null test would let a
        // failed mapping through.
        if (memory != MAP_FAILED)
            new (memory) Value();
    }
    // Value's destructor is not called: a trivially copyable type has a trivial one, so unmapping
    // is enough. This unmaps the calling process's view only.
    ~SharedValue()
    {
        if (memory != MAP_FAILED)
            munmap(memory, sizeof(Value));
    }
    // The object owns its mapping, and a copy would unmap the same memory a second time.
    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;
    // Null when the mapping failed, so callers test it before use. link then goes on without a
    // shared reading and reads the mount itself.
    Value* get() const { return memory == MAP_FAILED ? nullptr : static_cast<Value*>(memory); }

private:
    void* memory;
};

// A controller that never answers must have been given up within this.
constexpr double silentLinkLimitSeconds = 10;
// An abortable link is aborted this long after it starts, and must have ended this long after that.
constexpr double linkAbortAfterSeconds = 0.5;
// Counted from the call of abortTimeout and not from the start of the link: aborted at 0.5 s, a
// link may return up to 5.5 s after it began.
constexpr double abortedLinkLimitSeconds = 5;
} // namespace

namespace conform
{
// Needs the plug-in to be unlinked. Operations that return a code are run from one list and must
// all refuse; isParked and isSynced return a bare bool, so they are judged apart, by what they
// claim.
void Conformance::notLinked()
{
    category = CategoryId::link;
    // The lambdas share these by reference. raDec writes ra and dec and runs first, so whatever it
    // leaves there is what startSlewTo and syncMount are given; trackingRates and startPark share
    // first and second in the same way.
    double ra = 0, dec = 0, first = 0, second = 0;
    bool flag = false;
    const double rate = 0;
    const Direction north = MountDriverInterface::MD_NORTH;
    const int rateIndex = 0;
    // Only what the plug-in offers: a call that never reaches it shows nothing.
    std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"raDec", [&] { return driver.raDec(ra, dec); }},
        {"abort", [&] { return driver.abort(); }},
    };
    // Appends the calls of one interface if the plug-in has it. Building the lambdas with a null
    // pointer does no harm, because the pointer is followed only when a lambda runs, and those of
    // a missing interface do not enter the list.
    auto offered = [&](const void* interface, std::initializer_list<std::pair<const char*, std::function<int()>>> more)
    {
        if (interface)
            calls.insert(calls.end(), more);
    };
    offered(slewTo, {{"startSlewTo", [&] { return slewTo->startSlewTo(ra, dec); }},
                     {"isCompleteSlewTo", [&] { return slewTo->isCompleteSlewTo(flag); }}});
    offered(syncMount, {{"syncMount", [&] { return syncMount->syncMount(ra, dec); }}});
    offered(trackingRates,
            {{"setTrackingRates", [&] { return trackingRates->setTrackingRates(true, true, rate, rate); }},
             {"trackingRates", [&] { return trackingRates->trackingRates(flag, first, second); }}});
    offered(openLoopMove, {{"startOpenLoopMove", [&] { return openLoopMove->startOpenLoopMove(north, rateIndex); }},
                           {"endOpenLoopMove", [&] { return openLoopMove->endOpenLoopMove(); }}});
    offered(parkInterface, {{"startPark", [&] { return parkInterface->startPark(first, second); }},
                            {"isCompletePark", [&] { return parkInterface->isCompletePark(flag); }}});
    offered(unparkInterface, {{"startUnpark", [&] { return unparkInterface->startUnpark(); }},
                              {"isCompleteUnpark", [&] { return unparkInterface->isCompleteUnpark(flag); }}});
    std::string succeeded, codes;
    for (const auto& [operation, call] : calls)
    {
        const int code = timed(std::string(operation) + " (not linked)", fast, call);
        // One success is enough to fail the check, so successes are kept by name, while refusals
        // are kept only as codes for the text.
        if (code == SB_OK)
            succeeded += std::string(succeeded.empty() ? "" : ", ") + operation;
        else if (codes.find(codeText(code)) == std::string::npos)
            codes += (codes.empty() ? "" : ", ") + codeText(code);
    }
    result(CheckId::operationsWithoutLink, succeeded.empty(),
           succeeded.empty() ? std::to_string(calls.size()) + " operations answered " + codes
                             : "succeeded without a link: " + succeeded);
    std::string answers;
    bool claimed = false;
    if (parkInterface)
    {
        const bool parked = timed("isParked (not linked)", fast, [&] { return parkInterface->isParked(); });
        answers = std::string("isParked ") + (parked ? "true" : "false");
        // Only isParked can fail this check: claiming to be parked without a link is a claim the
        // plug-in cannot back. isSynced is added to the text and leaves the verdict alone.
        claimed = parked;
    }
    if (syncMount)
    {
        const bool synced = timed("isSynced (not linked)", fast, [&] { return syncMount->isSynced(); });
        // The SDK has isSynced answer true where the mount cannot know, as without a link.
        answers += std::string(answers.empty() ? "" : ", ") + "isSynced " + (synced ? "true" : "false") +
                   " (either answer holds)";
    }
    // Still empty only if neither interface is offered, as each query adds its own words.
    if (answers.empty())
        notOffered(CheckId::stateQueriesWithoutLink, "ParkInterface or SyncMountInterface");
    else
        result(CheckId::stateQueriesWithoutLink, !claimed, answers);
}

// Gives the plug-in a device path that does not exist, tries to link, and puts the earlier name
// back. It passes only if establishLink returns an error and isLinked is false as well.
void Conformance::unopenablePort()
{
    category = CategoryId::link;
    if (serialParams)
    {
        HostString port;
        // Read before it is overwritten, so that it can be put back below; otherwise the links
        // made later would go to the missing device too.
        watched("portName", [&] { serialParams->portName(port); });
        watched("setPortName", [&] { serialParams->setPortName("/nonexistent/x2host-conform-port"); });
        const auto start = Clock::now();
        const int code = establishLink("establishLink (no port)", standard);
        const double took = secondsSince(start);
        // Asked before the name is restored, so that the answer belongs to the failed attempt.
        const bool linked = isLinked();
        watched("setPortName", [&] { serialParams->setPortName(port.str().c_str()); });
        result(CheckId::unopenablePort, code != SB_OK && !linked,
               "result " + codeText(code) + " after " + fixed(took, 2) + " s, linked " + (linked ? "yes" : "no"));
    }
    else
        notOffered(CheckId::unopenablePort, "SerialPortParams2Interface");
}

// Any plug-in that names its port is linked to a line that never answers, as to a mount switched off.
void Conformance::silentController()
{
    category = CategoryId::link;
    if (!serialParams)
    {
        notOffered(CheckId::silentController, "SerialPortParams2Interface");
        return;
    }
    // Held until the method returns, so that it outlasts both the link attempt and the restoring
    // of the port name.
    SilentLine line;
    std::string error;
    if (!line.open(error))
    {
        notApplicable(CheckId::silentController, error);
        return;
    }
    // Kept for the restore further down. From here on there is no early return, so the plug-in is
    // not left pointing at the silent line.
    HostString named;
    watched("portName", [&] { serialParams->portName(named); });
    watched("setPortName", [&] { serialParams->setPortName(line.path().c_str()); });
    const auto start = Clock::now();
    const int code = establishLink("establishLink (silent controller)", extended);
    const double took = secondsSince(start);
    const bool linked = isLinked();
    // A link claimed on the silent line is ended before the name goes back, so that later links do
    // not start from one already open.
    if (linked)
        watched("terminateLink", [&] { return driver.terminateLink(); });
    watched("setPortName", [&] { serialParams->setPortName(named.str().c_str()); });
    const std::string answer = "result " + codeText(code) + " after " + fixed(took, 1) + " s (limit " +
                               fixed(silentLinkLimitSeconds, 0) + " s), isLinked " + (linked ? "true" : "false");
    // Both an error and a timely one are needed: an error after 8 s passes, the same error after
    // 12 s fails.
    result(CheckId::silentController, code != SB_OK && took <= silentLinkLimitSeconds, answer);
    // What isLinked says is judged by itself only after a refusal. A result of 0 has already
    // failed the check above.
    if (code == SB_OK)
        notApplicable(CheckId::silentLinkNotLinked, "establishLink returned 0: no failed link to ask about");
    else
        result(CheckId::silentLinkNotLinked, !linked, answer);
}

// The only abort the SDK's interfaces give a host is the serial port's abortTimeout: the link is
// aborted so while it waits, on a silenced simulator or on whatever keeps the plug-in's link waiting.
void Conformance::abortedLink()
{
    const CheckId name = CheckId::abortedLink;
    if (!abortable)
    {
        notApplicable(name, "isEstablishLinkAbortable false: not aborted");
        return;
    }
    if (!port)
    {
        notApplicable(name, "no serial port was handed to the plug-in to abort");
        return;
    }
    // Remembers whether the simulator took the fault, so that it is switched off again only where
    // it was switched on. Without a simulator the link is tried as it is and may return before the
    // abort.
    const bool silenced = simulator && simulatorSays("fault silent on");
    std::mutex mutex;
    std::condition_variable ended;
    // Guarded by mutex and tested in the aborter's wait, so that neither a spurious wakeup nor an
    // early notify is mistaken for the other case.
    bool returned = false;
    // Starts at the clock's epoch. If it still holds that after the join, no abort was sent.
    Clock::time_point abortedAt;
    // The abort needs a thread of its own because establishLink blocks this one until it returns.
    std::thread aborter(
        [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            // wait_for returns the value of the predicate: true when the link came back within the
            // 0.5 s, and the thread then ends without aborting; false when time ran out with the
            // link still waiting.
            if (!ended.wait_for(lock, std::chrono::duration<double>(linkAbortAfterSeconds), [&] { return returned; }))
            {
                abortedAt = Clock::now();
                port->abortTimeout();
            }
        });
    const int code = establishLink("establishLink (aborted)", extended);
    // Taken before the lock and the join, so that time spent waiting for the aborter does not
    // count as time the link took.
    const auto returnedAt = Clock::now();
    {
        // Set under the mutex, so the change cannot fall between the aborter's test of the flag
        // and its going to sleep, where the notify would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    ended.notify_all();
    // Must come before abortedAt is read and before the method returns: the thread uses these
    // local variables by reference.
    aborter.join();
    // Cleared after the join, when the aborter can no longer set it, so that the request does not
    // carry over into the links that follow.
    port->setAbortTimeout(false);
    const bool linked = isLinked();
    if (linked)
        watched("terminateLink", [&] { return driver.terminateLink(); });
    if (silenced)
        simulatorSays("fault silent off");
    if (abortedAt == Clock::time_point())
    {
        notApplicable(name, "establishLink returned " + codeText(code) + " before the abort at " +
                                fixed(linkAbortAfterSeconds, 1) + " s" +
                                (simulator ? "" : ": nothing kept it waiting"));
        return;
    }
    // A link aborted at 0.5 s that returns at 2.5 s gives 2.00 here and is within the limit; one
    // that returns at 6 s gives 5.50 and fails.
    const double after = std::chrono::duration<double>(returnedAt - abortedAt).count();
    result(name, code != SB_OK && !linked && after <= abortedLinkLimitSeconds,
           "abortTimeout after " + fixed(linkAbortAfterSeconds, 1) + " s; establishLink returned " + codeText(code) +
               " " + fixed(after, 2) + " s later (limit " + fixed(abortedLinkLimitSeconds, 0) + " s), linked " +
               (linked ? "yes" : "no"));
}

// Returns true only if the plug-in is linked at the end. A false return comes with
// report.linkFailure set, whether the first link failed or the one after unlinking.
bool Conformance::link()
{
    category = CategoryId::link;
    abortedLink();

    // Linked first in a process of its own, so that a link that crashes or never returns ends only
    // that. The mount is read there as found, before any terminateLink of the plug-in's own.
    SharedValue<FirstLink> first;
    const Finding apart = runApart(
        [&]
        {
            const int code = driver.establishLink();
            const bool linked = isLinked();
            if (code == SB_OK && linked && first.get())
            {
                FirstLink& reading = *first.get();
                reading.linked = true;
                reading.confirmed = confirmedReading(reading.state, reading.first);
                reading.read = true;
            }
            // Ends the link held by that process before this one makes its own to the same mount.
            driver.terminateLink();
            return Finding{code == SB_OK && linked, "result " + codeText(code)};
        },
        options.timeoutSeconds);
    // The checks that make a link fail need serialParams to change the port, so only with it is
    // this link judged as one that follows failures.
    const CheckId linkCheck = serialParams ? CheckId::linksAfterFailure : CheckId::links;
    // A reading that crashes or hangs there is met again in this process, where it ends the run.
    if (apart.broken && !(first.get() && first.get()->linked))
    {
        result(linkCheck, false, "establishLink: " + apart.reason, true);
        report.linkFailure = "establishLink: " + apart.reason;
        return false;
    }
    const auto start = Clock::now();
    const int code = establishLink("establishLink", extended);
    const double took = secondsSince(start);
    const bool linked = isLinked();
    const std::string linkReason =
        "result " + codeText(code) + " after " + fixed(took, 2) + " s, isLinked " + (linked ? "true" : "false");
    // The code and isLinked must agree; a 0 with isLinked false fails and ends the method just as
    // an error does.
    result(linkCheck, code == SB_OK && linked, linkReason);
    if (code != SB_OK || !linked)
    {
        report.linkFailure = "establishLink: " + linkReason;
        return false;
    }
    report.linked = true;
    // The reading from the other process is preferred because it was taken before any unlink.
    // Without one, because the mapping failed or the reading did not finish, the mount is read
    // now.
    if (first.get() && first.get()->read)
        takeFound(first.get()->state, first.get()->first, first.get()->confirmed);
    else
    {
        MountState state, firstReading;
        const bool confirmed = confirmedReading(state, firstReading);
        takeFound(state, firstReading, confirmed);
    }
    noteUnlinkChanges();

    report.interfacesAfterLink = answeredInterfaces("queryAbstraction");
    category = CategoryId::probe;
    // The two collections are compared whole and their sizes serve only the text, so equal counts
    // can still fail.
    result(CheckId::interfacesUnchangedByLink, report.interfacesAfterLink == report.interfacesBeforeLink,
           std::to_string(report.interfacesAfterLink.size()) + " answered after the link, " +
               std::to_string(report.interfacesBeforeLink.size()) + " before");
    const std::string model = text("deviceInfoModel", &MountDriverInterface::deviceInfoModel, true);
    const std::string firmware =
        text("deviceInfoFirmwareVersion", &MountDriverInterface::deviceInfoFirmwareVersion, true);
    const std::string nameShort = text("deviceInfoNameShort", &MountDriverInterface::deviceInfoNameShort, true);
    report.information.push_back(
        {"mount", "model \"" + model + "\", firmware \"" + firmware + "\", short name \"" + nameShort + "\""});
    SimulatorStatus now;
    // With a simulator the model and firmware must equal its own texts. Without one there is
    // nothing to compare with, and a model that is not empty is enough.
    if (status(now))
        result(CheckId::linkedTextsAreController, model == now.text("model") && firmware == now.text("firmware"),
               "model \"" + model + "\", firmware \"" + firmware + "\"; the simulator has \"" + now.text("model") +
                   "\", \"" + now.text("firmware") + "\"");
    else
        result(CheckId::linkedTextsPresent, !model.empty(), "model \"" + model + "\"");

    category = CategoryId::link;
    // Called while the link is still up. The position read after it shows that the second call
    // left a working link and not only a good code.
    const int again = establishLink("establishLink", extended);
    Position where;
    std::string why;
    const bool readable = position(where, why);
    result(CheckId::linkTwice, again == SB_OK && isLinked() && readable,
           "second establishLink " + codeText(again) + ", linked " + (isLinked() ? "yes" : "no") +
               (readable ? ", position readable" : ", " + why));

    // The second call finds the link already ended and must return SB_OK too, with isLinked false
    // after both.
    const int firstEnd = timed("terminateLink", fast, [&] { return driver.terminateLink(); });
    const bool afterFirst = isLinked();
    const int secondEnd = timed("terminateLink", fast, [&] { return driver.terminateLink(); });
    const bool afterSecond = isLinked();
    result(CheckId::unlinkTwice, firstEnd == SB_OK && secondEnd == SB_OK && !afterFirst && !afterSecond,
           "terminateLink " + codeText(firstEnd) + " then " + codeText(secondEnd) + ", linked " +
               (afterSecond ? "yes" : "no"));
    // The two unlinks left the plug-in without a link, and the caller needs one, so this result
    // also decides the return value.
    const int relink = establishLink("establishLink", extended);
    const bool relinked = relink == SB_OK && isLinked();
    result(CheckId::relinks, relinked, "result " + codeText(relink));
    if (!relinked)
        report.linkFailure = "establishLink after unlinking: result " + codeText(relink);
    return relinked;
}
} // namespace conform
