/*
 * Checks open-loop moves: first the rates and their names, then a short move north, south, east
 * and west at one rate, judged by how the position changes. Each move is bracketed by readings:
 * one before it, one 0.3 s after it ends and one 0.4 s later. The first two show which axis moved,
 * the last two whether the mount has halted. When a simulator answers, its own words for the two
 * axes must agree as well. Directions that needsMotion refuses are skipped.
 */
#include "conform/conformance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro.h"
#include "licensedinterfaces/sberrorx.h"
#include "openloopmoveinterface.h"

namespace conform
{
void Conformance::moveChecks()
{
    category = CategoryId::moves;
    if (!openLoopMove)
    {
        notOffered(CheckId::movesOffered, "OpenLoopMoveInterface");
        return;
    }
    const int count = timed("rateCountOpenLoopMove", fast, [&] { return openLoopMove->rateCountOpenLoopMove(); });
    std::vector<std::string> names;
    std::string problems;
    // Asks for at most 64 names, however large the count the plug-in claims. A count of zero or
    // less skips the loop, and ratesNamed then fails on the count.
    for (int i = 0; i < count && i < 64; ++i)
    {
        char name[256];
        // Filled with a visible character so that a missing terminator shows; in a zeroed buffer
        // any short name would look terminated.
        std::memset(name, '#', sizeof name);
        // The plug-in is told 255 of the 256 bytes.
        const int size = sizeof name - 1;
        const int code = timed("rateNameFromIndexOpenLoopMove", fast,
                               [&] { return openLoopMove->rateNameFromIndexOpenLoopMove(i, name, size); });
        // Searches only the 255 bytes the plug-in was told of, so a terminator beyond them does
        // not count.
        const bool terminated = std::memchr(name, '\0', sizeof name - 1) != nullptr;
        // An unterminated buffer is caught here, before the duplicate search below reads name as a
        // C string.
        if (code != SB_OK || !terminated || !name[0])
            problems += " index " + std::to_string(i) + ": " + codeText(code) + (terminated ? "" : ", unterminated");
        else if (std::find(names.begin(), names.end(), name) != names.end())
            problems += std::string(" \"") + name + "\" twice";
        // The placeholder keeps a name's place in the list equal to its rate index without reading
        // an unterminated buffer.
        names.push_back(terminated ? name : "?");
    }
    std::string listed;
    for (const std::string& name : names)
        listed += (listed.empty() ? "" : ", ") + ("\"" + name + "\"");
    result(CheckId::ratesNamed, count > 0 && problems.empty(), std::to_string(count) + " rates: " + listed + problems);
    const bool diagonal = timed("allowDiagonalMoves", fast, [&] { return openLoopMove->allowDiagonalMoves(); });
    // One below the last rate: 5 rates give index 3, 2 give index 0, and a single rate gives index
    // 0 too.
    const int rateIndex = count >= 2 ? count - 2 : 0;
    const int started = timed("rateIndexOpenLoopMove", fast, [&] { return openLoopMove->rateIndexOpenLoopMove(); });
    report.information.push_back({"moves", std::to_string(count) + " rates, diagonal moves " +
                                               (diagonal ? "allowed" : "not allowed") + ", rate index " +
                                               std::to_string(started) + " before any move"});
    struct Move
    {
        const char* name;
        Direction direction;
        // The simulator's status entry for this axis. The entry of the other axis must read none
        // during the move.
        const char* simulatorAxis;
        const char* simulatorWord;
        bool declination;
        // The sense expected of the declination change. It is 0 for east and west because only the
        // size of their change is judged.
        double sign;
    };
    const Move moves[] = {
        {"north", MountDriverInterface::MD_NORTH, "moveNS", "north", true, 1},
        {"south", MountDriverInterface::MD_SOUTH, "moveNS", "south", true, -1},
        {"east", MountDriverInterface::MD_EAST, "moveEW", "east", false, 0},
        {"west", MountDriverInterface::MD_WEST, "moveEW", "west", false, 0},
    };
    for (const Move& move : moves)
    {
        const Row moveName(CheckId::moveDirection, std::string(move.name) + " moves the " +
                                                       (move.declination ? "declination" : "right-ascension"));
        const Row stopName(CheckId::stopAfterMove, std::string(move.name) + " stops it");
        if (!needsMotion(moveName, "an open-loop move moves the mount"))
            continue;
        Position before, after, settled, later;
        std::string why;
        position(before, why);
        const int code = timed("startOpenLoopMove", standard,
                               [&] { return openLoopMove->startOpenLoopMove(move.direction, rateIndex); });
        noteChanged("position: open-loop moves");
        sleepSeconds(0.6);
        // Read while the mount is still moving; after endOpenLoopMove the axis words could no
        // longer show the direction.
        SimulatorStatus during;
        const bool simulated = status(during);
        // Sent whatever startOpenLoopMove returned, so that a move begun despite an error code is
        // ended too.
        const int stopped = timed("endOpenLoopMove", standard, [&] { return openLoopMove->endOpenLoopMove(); });
        const int index = watched("rateIndexOpenLoopMove", [&] { return openLoopMove->rateIndexOpenLoopMove(); });
        sleepSeconds(0.3);
        SimulatorStatus stop, rest;
        status(stop);
        position(after, why);
        sleepSeconds(0.4);
        status(rest);
        position(later, why);
        const double decChange = after.dec - before.dec;
        // remainder takes the short way round the 24 h circle: from 23.99 h to 0.01 h is 0.02 h
        // and not -23.98 h. Times 15 that is 0.3°, and the cosine turns it into distance on the
        // sky, 0.15° at declination 60°.
        const double raChange = std::remainder(after.ra - before.ra, 24.0) * 15 * std::cos(before.dec * M_PI / 180);
        bool moved = code == SB_OK && index == rateIndex;
        // The driven axis must change by more than 0.05° and the other by less. For south, a
        // change of -0.2° times the sign -1 gives 0.2 and passes, while a move the wrong way gives
        // a negative number and fails.
        if (move.declination)
            moved = moved && decChange * move.sign > 0.05 && std::fabs(raChange) < 0.05;
        else
            moved = moved && std::fabs(raChange) > 0.05 && std::fabs(decChange) < 0.05;
        std::string reason = "startOpenLoopMove " + codeText(code) + " at rate " + std::to_string(rateIndex) +
                             " (index read back " + std::to_string(index) + "), Dec " + fixed(decChange, 3) + "°, RA " +
                             fixed(raChange, 3) + "°";
        if (simulated)
        {
            // Both axes are tested, so a move that drives the right axis and the other one as well
            // fails.
            const char* other = std::string(move.simulatorAxis) == "moveNS" ? "moveEW" : "moveNS";
            moved = moved && during.text(move.simulatorAxis) == move.simulatorWord && during.text(other) == "none";
            reason += "; simulator " + std::string(move.simulatorAxis) + " " + during.text(move.simulatorAxis) + ", " +
                      other + " " + during.text(other);
        }
        result(moveName, moved, reason);
        const double drift = astro::separation(after.ra, after.dec, later.ra, later.dec);
        // 0.005° is 18", measured between the readings 0.3 s and 0.7 s or more after the stop, so
        // the mount has a moment to slow down first.
        bool halted = stopped == SB_OK && drift < 0.005;
        std::string stopReason =
            "endOpenLoopMove " + codeText(stopped) + ", then moved " + fixed(drift * 3600, 1) + "\" in 0.4 s";
        if (simulated)
        {
            halted = halted && stop.text("moveNS") == "none" && stop.text("moveEW") == "none";
            stopReason += "; simulator moveNS " + stop.text("moveNS") + ", moveEW " + stop.text("moveEW");
        }
        result(stopName, halted, stopReason);
    }
}
} // namespace conform
