// vorksim against the driver's catalogue of commands: every reply of a normal session has the form
// the catalogue declares, and the protocol tables of the documents are the catalogue's.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "controller/catalogue.h"
#include "simulator.h"

using namespace vorksim;

namespace
{

// One step of a session: control lines, then commands, then the time goes on.
struct Step
{
    // Names the step in failure messages.
    const char* what;
    // Lines for the simulator's control channel, run before the commands; each must answer "OK".
    std::vector<std::string> controls;
    std::vector<std::string> commands;
    // Added to the session's time after the step's queries, so the wait is seen by the step that
    // follows.
    double secondsAfter = 0;
};

std::string send(const Command& command, const std::string& argument = "")
{
    return commandText(command, argument);
}

// A session as the driver holds one: the link, the clock and the site set, alignment, tracking,
// gotos, open-loop moves, park and unpark, with every query asked after each step.
const std::vector<Step>& session()
{
    using namespace commands;
    // The order matters, as the simulator refuses a goto before alignment and a sync during a
    // slew; hence the 60 seconds before the sync. Site arguments start with the site number:
    // "1071:03:32W" is site 1 at 071:03:32W, and "105:00W" is site 1 at 05:00W.
    static const std::vector<Step> steps = {
        {"link",
         {},
         {std::string(1, kModeEntryByte), send(statusNotificationsOff), send(asyncUpdates, "No"),
          send(packetSequenceCheckingOff), send(setAlignmentType, "Polar"), send(setMeridianAvoidance, "Lower"),
          send(setEpochOfEntry, "Now")}},
        {"clock and site set",
         {},
         {send(setTime, "21:07:03"), send(setDate, "05/03/24"), send(setSiteLongitude, "1071:03:32W"),
          send(setSiteLatitude, "142:21:36N"), send(setSiteTimeZone, "105:00W")}},
        {"aligned from the last position", {}, {send(alignFromLastPosition)}},
        {"aligned on a target",
         {},
         {send(setTargetRa, "05:00:00.0"), send(setTargetDec, "+10:00:00"), send(alignOnTargetEpochNow),
          send(alignOnTarget)}},
        {"custom tracking",
         {},
         {send(setRaRateOffset, "1.5"), send(setDecRateOffset, "-0.5"), send(setTrackingMode, "Custom")},
         10},
        {"sidereal tracking", {}, {send(setTrackingMode, "Sidereal")}},
        {"goto under way",
         {"set slew-rate 2"},
         {send(setTargetRa, "06:00:00.0"), send(setTargetDec, "+20:00:00"), send(gotoTarget)},
         2},
        {"goto arrived", {}, {}, 60},
        {"synced", {}, {send(calibrateOnTargetEpochNow), send(calibrateOnTarget)}},
        {"moving north at the slew rate", {}, {send(selectSlewRate), send(moveNorth, "50")}, 1},
        {"moving east at a view velocity",
         {},
         {send(stopDecAxis), send(leaveSlewRate), send(selectViewVelocity, "2"), send(moveEast, "100")},
         1},
        {"moving south and west", {}, {send(stopRaAxis), send(moveSouth, "30"), send(moveWest, "30")}, 1},
        {"stopped", {}, {send(abortMotion)}},
        {"parking", {}, {send(markPark), send(gotoPark)}, 1},
        {"parked", {}, {}, 120},
        {"unparked", {}, {send(setTrackingMode, "Sidereal")}},
        {"refraction on and drift", {}, {send(setRefraction, "Yes"), send(setTrackingMode, "Drift")}},
        {"a 12-hour clock", {"set time-format 12hr", "set date-format mm/dd/yy"}, {}},
    };
    return steps;
}

// A query asks for something; it may name the site it asks about.
std::string queryText(const Command& command)
{
    // Site 1 is the one the session fills in.
    return command.argument.kind == ArgumentForm::Kind::SiteNumber ? send(command, "1") : send(command);
}

// A reply of kind Any is one the driver does not read. Such commands are sent by the steps alone,
// not by the round of queries after each step.
bool isQuery(const Command& command)
{
    return command.reply.kind != ReplyForm::Kind::Any;
}

// Holds one simulator for the whole session, so each step starts from the state the steps before
// it left.
class CatalogueSession : public testing::Test
{
protected:
    // The reply to one command, its pieces joined, without its ";".
    std::string exchange(const std::string& command)
    {
        std::string joined;
        // The simulator hands a reply over in pieces, which may split it anywhere, so the form can
        // be judged only on the joined text.
        for (const Piece& piece : simulator.receive(command.data(), command.size(), now).pieces)
            joined += piece.bytes;
        // The empty check must come first, as back() on an empty string is undefined. A reply
        // without a closing ";" is kept whole.
        if (!joined.empty() && joined.back() == ';')
            joined.pop_back();
        return joined;
    }

    Simulator simulator{0.0};
    // Passed to each call of the simulator; it only grows, by the steps' secondsAfter.
    double now = 0;
};

TEST_F(CatalogueSession, EveryReplyHasTheFormTheCatalogueDeclares)
{
    // Full texts from both the steps and the queries, for the check of completeness at the end.
    std::set<std::string> asked;
    for (const Step& step : session())
    {
        LineAction action;
        // An assertion, since the replies that follow depend on the setting having been taken.
        for (const std::string& line : step.controls)
            ASSERT_EQ(simulator.control(line, now, action), "OK") << step.what << ": " << line;
        for (const std::string& text : step.commands)
        {
            const std::string reply = exchange(text);
            // The mode entry byte is no "!" command, so it has no code to look up and no declared
            // form.
            if (text.size() == 1)
                continue;
            // Looked up by code alone, so the argument in the text plays no part. The assertion
            // below must stop the test before the pointer is used.
            const Command* command = findCommand(commandCode(text));
            ASSERT_NE(command, nullptr) << text;
            asked.insert(text);
            // Checked apart from the form, because a refusal is itself a text and says more in a
            // failure message than a form that does not fit.
            EXPECT_FALSE(isRefusal(reply)) << step.what << ": " << text << " -> " << reply;
            EXPECT_TRUE(command->reply.fits(reply)) << step.what << ": " << text << " -> " << reply;
        }
        for (const Command* command : allCommands())
        {
            if (!isQuery(*command))
                continue;
            const std::string text = queryText(*command);
            const std::string reply = exchange(text);
            asked.insert(text);
            EXPECT_FALSE(isRefusal(reply)) << step.what << ": " << text << " -> " << reply;
            EXPECT_TRUE(command->reply.fits(reply)) << step.what << ": " << text << " -> " << reply;
        }
        now += step.secondsAfter;
    }
    // The session sends every command of the catalogue.
    for (const Command* command : allCommands())
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                                [&](const std::string& text) { return commandCode(text) == command->code; }))
            << command->code << " is not in the session";
}

} // namespace

namespace
{

// A file that cannot be opened gives an empty text, so the failure shows in the test that uses it.
std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of the document's section that starts with the heading, up to the next heading.
std::string section(const std::string& document, const std::string& heading)
{
    // The line breaks on both sides make the heading match as a whole line, so "### Replies" is
    // not taken for "## Replies". A heading on the very first line is not found.
    const std::size_t start = document.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return "";
    // The search starts at the line break that ends the heading, so a next heading directly below
    // is found too. Deeper headings such as "### " do not match and stay in the section.
    const std::size_t end = document.find("\n## ", start + heading.size() + 1);
    return document.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// vorksim's reply table names every command of the catalogue and no other.
TEST(DocumentedProtocol, TheSimulatorsReplyTableCoversTheCatalogue)
{
    const std::string replies = section(readText(VORKSIM_README), "## Replies");
    // A missing file or heading stops here, with a clearer failure than an empty set compared with
    // the whole catalogue.
    ASSERT_FALSE(replies.empty());
    std::set<std::string> documented;
    // The capture ends where a digit or a capital starts the argument: "!SGo1 gives SGo and
    // "!QSauNo gives QSau. The opening quote keeps out commands that are not quoted in the table.
    static const std::regex code("\"!([A-Z]{2}[a-z]{1,2})");
    for (auto match = std::sregex_iterator(replies.begin(), replies.end(), code); match != std::sregex_iterator();
         ++match)
        documented.insert((*match)[1]);
    // Sets, so neither the order of the rows nor a command named twice matters.
    std::set<std::string> catalogued;
    for (const Command* command : allCommands())
        catalogued.insert(std::string(command->code));
    EXPECT_EQ(documented, catalogued);
}

// A bare pipe would end the cell in a Markdown table, so each one gets a backslash in front.
std::string tableCell(std::string_view text)
{
    std::string cell;
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

// These words stand in the protocol page, so changing one here fails the page's test until the
// page is changed as well. There is no default label, which lets a compiler warn about a kind that
// was added but not handled.
std::string argumentText(const ArgumentForm& argument)
{
    switch (argument.kind)
    {
    case ArgumentForm::Kind::None:
        return "";
    case ArgumentForm::Kind::Words:
        return "one of " + tableCell(argument.words);
    case ArgumentForm::Kind::Number:
        return "a number";
    case ArgumentForm::Kind::Hours:
        return "`HH:MM:SS.s`";
    case ArgumentForm::Kind::SignedDegrees:
        return "`sDD:MM:SS`";
    case ArgumentForm::Kind::Time:
        return "`HH:MM:SS.ss`, `AM` or `PM` behind in the 12-hour form";
    case ArgumentForm::Kind::Date:
        return "`dd/mm/yy` or `mm/dd/yy`, in the controller's date format";
    case ArgumentForm::Kind::SiteNumber:
        return "a site number";
    case ArgumentForm::Kind::SiteLongitude:
        return "a site number, `DDD:MM:SS` and `E` or `W`";
    case ArgumentForm::Kind::SiteLatitude:
        return "a site number, `DD:MM:SS` and `N` or `S`";
    case ArgumentForm::Kind::SiteTimeZone:
        return "a site number, `HH:MM` and `E` or `W`";
    }
    return "";
}

// The wording is part of the page too. "N/A" belongs to the coordinate forms because a mount that
// is not aligned answers a position query with it.
std::string replyText(const ReplyForm& reply)
{
    switch (reply.kind)
    {
    case ReplyForm::Kind::Any:
        return "not read";
    case ReplyForm::Kind::Text:
        return "a text";
    case ReplyForm::Kind::Number:
        return "a number";
    case ReplyForm::Kind::Hours:
        return "`HH:MM:SS`, or `N/A`";
    case ReplyForm::Kind::SignedDegrees:
        return "`sDD:MM:SS`, or `N/A`";
    case ReplyForm::Kind::Words:
        return "one of " + tableCell(reply.words);
    }
    return "";
}

// The protocol table of the documents, one row per entry of the catalogue.
std::string protocolTableMarkdown()
{
    std::string table = "| Command | Argument | Reply | Meaning | Sent by |\n|---|---|---|---|---|\n";
    // A command that takes an argument is shown with an ellipsis in its place. Rows follow the
    // order of allCommands(), so reordering the catalogue changes the expected page.
    for (const Command* command : allCommands())
        table += "| `" + commandText(*command, command->argument.kind == ArgumentForm::Kind::None ? "" : "…") + "` | " +
                 argumentText(command->argument) + " | " + replyText(command->reply) + " | " +
                 tableCell(command->meaning) + " | " + tableCell(command->sentBy) + " |\n";
    return table;
}

TEST(DocumentedProtocol, TheProtocolPageShowsTheCatalogue)
{
    const std::string table = protocolTableMarkdown();
    // The size test comes first, as the subtraction below would wrap round for a page shorter than
    // the table. The page must end with the table's last line break; even one blank line more
    // fails.
    const std::string page = readText(VORK_PROTOCOL_PAGE);
    // The table is the page's last part.
    EXPECT_TRUE(page.size() > table.size() &&
                page.compare(page.size() - table.size() - 1, std::string::npos, "\n" + table) == 0)
        << "docs/protocol.md should hold this table, as controller/catalogue.h declares the commands:\n"
        << table;
}

} // namespace
