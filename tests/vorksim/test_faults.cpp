/*
 * Checks the simulator's table of faults from two sides: each entry's control line must change its
 * own part of the status, and the README must show the table as it is generated here. Both tests
 * loop over kFaults, so a new entry is covered at once, provided its kind of arguments has a
 * sample.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fault_status.h"
#include "simulator.h"

using namespace vorksim;

namespace
{

// Arguments that switch each kind of fault on, as its control line takes them.
std::vector<std::string> sampleArguments(FaultArguments arguments)
{
    // Each sample must differ from the state of a fresh simulator, or the test could not see the
    // fault being set.
    switch (arguments)
    {
    case FaultArguments::OnOff:
        return {"on"};
    case FaultArguments::CountOrOff:
        return {"3"};
    case FaultArguments::CountAndByte:
        return {"2", "0x9E"};
    case FaultArguments::Command:
        return {"!AGas;", "2"};
    case FaultArguments::CommandAndOther:
        return {"!AGas;", "!AGak;", "2"};
    case FaultArguments::CommandAndText:
        return {"!AGas;", "No", "2"};
    case FaultArguments::CommandAndDelay:
        return {"!AGas;", "100", "2"};
    }
    return {};
}

std::string faultsStatus(Simulator& simulator)
{
    LineAction action;
    return simulator.control("status", 0, action);
}

// A fault's control line sets its own state, the one its member of the status shows, and no other.
TEST(FaultTable, EachFaultIsSetByItsControlLineAndShownUnderItsMember)
{
    // The reference: the faults of a simulator that was given none.
    Simulator untouched(0.0);
    const std::map<std::string, std::string> defaults = faultMembers(faultsStatus(untouched));
    for (const FaultKind& kind : kFaults)
    {
        Simulator simulator(0.0);
        LineAction action;
        const std::string line = faultLine(kind.fault, sampleArguments(kind.arguments));
        ASSERT_EQ(simulator.control(line, 0, action), "OK") << line;
        std::map<std::string, std::string> members = faultMembers(faultsStatus(simulator));
        // Checked before members is indexed, since operator[] would quietly add a missing name.
        ASSERT_EQ(members.size(), defaults.size()) << line;
        EXPECT_NE(members[kind.json], defaults.at(kind.json)) << line;
        // With this one member put back, equality with the defaults proves that no other changed.
        members[kind.json] = defaults.at(kind.json);
        // This kind sets two members, the count under its own name and the byte under
        // "statusByte".
        if (kind.arguments == FaultArguments::CountAndByte)
            members["statusByte"] = defaults.at("statusByte");
        EXPECT_EQ(members, defaults) << line;
        ASSERT_EQ(simulator.control("fault clear", 0, action), "OK");
        EXPECT_EQ(faultMembers(faultsStatus(simulator)), defaults) << line << " then fault clear";
    }
}

std::string tableCell(const std::string& text)
{
    std::string cell;
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

// The README's table of faults, one row per entry of kFaults.
std::string faultTableMarkdown()
{
    std::string table = "| Control command | Option | Member of `faults` | Effect |\n|---|---|---|---|\n";
    for (const FaultKind& kind : kFaults)
    {
        // An option without arguments must not leave a space before the closing backtick.
        const std::string option = optionArguments(kind.arguments);
        table += "| `" + tableCell(std::string("fault ") + kind.control + " " + controlArguments(kind.arguments)) +
                 "` | `--" + kind.control + (option.empty() ? "" : " ") + option + "` | `" + kind.json + "` | " +
                 tableCell(kind.effect) + " |\n";
    }
    return table;
}

TEST(FaultTable, TheReadmeShowsTheTable)
{
    std::ifstream file(VORKSIM_README);
    std::stringstream readme;
    readme << file.rdbuf();
    // The table already ends in a line break, so the one added below asks for a blank line after
    // it in the README.
    const std::string table = faultTableMarkdown();
    EXPECT_NE(readme.str().find("\n" + table + "\n"), std::string::npos)
        << "tools/vorksim/README.md should hold this table, as faults.cpp declares the faults:\n"
        << table;
}

} // namespace
