/*
 * Drives a Simulator in memory, with times passed in as plain numbers, so delays and restarts are
 * checked without waiting for them. Command bytes go into receive, which returns the pieces to
 * send back, each with the pause before it. Control lines go into control, which changes the
 * mount, arms faults or asks the caller to act on the line, and answers with text. Tests usually
 * arm something first, then send commands and compare the pieces, the mount or the status JSON. A
 * table covers the reply text of many faults, and separate tests cover timing, history and
 * restarts.
 */
#include <gtest/gtest.h>

#include "simulator.h"

using namespace vorksim;

namespace
{

// googletest builds a new fixture for each test, so faults and mount settings never carry over
// from one test to the next.
class SimulatorTest : public testing::Test
{
protected:
    LineOutput send(const std::string& bytes, double at = 0)
    {
        return simulator.receive(bytes.data(), bytes.size(), at);
    }

    // What the line carries back for the bytes sent, all pieces joined.
    std::string exchange(const std::string& bytes, double at = 0)
    {
        // Joining drops the pauses and the piece boundaries. Tests about timing or splitting use
        // send() and look at the pieces themselves.
        std::string joined;
        for (const Piece& piece : send(bytes, at).pieces)
            joined += piece.bytes;
        return joined;
    }

    std::string control(const std::string& line)
    {
        // The action for the line is thrown away here, so tests of drop, restore and restart call
        // simulator.control themselves. That is also the way to give a time other than 0.
        LineAction action;
        return simulator.control(line, 0, action);
    }

    // The fixed seed 7 makes the random split points the same on each run.
    Simulator simulator{0.0, 7};
};

TEST_F(SimulatorTest, AnswersEachCommandOfAStreamInOrder)
{
    EXPECT_EQ(exchange("\xB1!QDcn;!AGas;"), "\x8FOK;NotAligned;");
    EXPECT_EQ(simulator.commandsReceived(), 3u);
    // A byte that is not printable is recorded as readable text, here the four characters \xB1. It
    // counts as a command like the others, which makes three.
    EXPECT_EQ(simulator.lastCommands().front(), "\\xB1");
    EXPECT_EQ(simulator.lastCommands().back(), "!AGas;");
}

TEST_F(SimulatorTest, MixedAndMalformedInputIsCountedAndLosesNoWholeCommand)
{
    EXPECT_EQ(exchange("!CG!AGak;"), "No;");
    EXPECT_EQ(exchange("!1;"), "Error: malformed command;");
    EXPECT_EQ(exchange("!NOPE;"), "Error: unknown command;");
    // The two are "!CG", cut off by the next "!", and "!1;". Only the second gets an error reply.
    EXPECT_EQ(simulator.framingErrors(), 2u);
    EXPECT_EQ(simulator.unknownCommands(), 1u);
    // !AGak; and !NOPE; count: an unknown command is still a whole one, while the two framing
    // errors are left out.
    EXPECT_EQ(simulator.commandsReceived(), 2u);
}

struct FaultCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> controls;
    std::vector<std::string> commands;
    std::vector<std::string> replies; // joined pieces of each command's reply, "" for silence
};

class FaultTest : public SimulatorTest, public testing::WithParamInterface<FaultCase>
{
};

// Each row runs on its own simulator. The controls must all be accepted before the commands are
// sent, and the replies are compared as one list, so a row needs exactly one reply, "" included,
// for each command.
TEST_P(FaultTest, ShapesTheReplies)
{
    for (const std::string& line : GetParam().controls)
        ASSERT_EQ(control(line), "OK") << line;
    std::vector<std::string> replies;
    for (const std::string& command : GetParam().commands)
        replies.push_back(exchange(command));
    EXPECT_EQ(replies, GetParam().replies);
}

// A pattern may be a prefix: "!CSt 2" silences !CStr and !CStd once each, and the third command is
// answered. Without a count the fault stays on. Status bytes run on across commands, 0x9A and 0x9B
// and then 0x9C and 0x9D. The zero-byte reply gives its length, 4, because a string built from the
// bare literal would stop at the zero. In restart_after the 0xB1 byte and !PSreYes; are the two
// commands, so !PGre; goes unanswered until 0xB1 comes again.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(
        FaultCase{"silent", {"fault silent on"}, {"\xB1", "!AGas;", "!1;"}, {"", "", ""}},
        FaultCase{"silent_then_back", {"fault silent on", "fault silent off"}, {"!AGak;"}, {"No;"}},
        FaultCase{
            "silent_for_one_command", {"fault silent-for !CGra;"}, {"!CGra;", "!CGde;", "!CGra;"}, {"", "N/A;", ""}},
        FaultCase{"silent_for_prefix_twice",
                  {"fault silent-for !CSt 2"},
                  {"!CStr01:00:00.0;", "!CStd+01:00:00;", "!CStr01:00:00.0;"},
                  {"", "", "OK;"}},
        FaultCase{"silent_for_mode_entry_once", {"fault silent-for B1 1"}, {"\xB1", "\xB1"}, {"", "\x8F"}},
        FaultCase{
            "silent_after", {"fault silent-after 2"}, {"!AGak;", "!AGak;", "!AGak;", "!AGas;"}, {"No;", "No;", "", ""}},
        FaultCase{"abort_piece",
                  {"fault abort-piece !AGas;"},
                  {"!AGas;", "!AGak;"},
                  {"\xA5"
                   "Aborted;",
                   "No;"}},
        FaultCase{"refuse_once", {"fault refuse !AFlp; 1"}, {"!AFlp;", "!AFlp;"}, {"Error: refused;", "OK;"}},
        FaultCase{"malformed", {"fault malformed !GGgr; 1"}, {"!GGgr;", "!GGgr;"}, {"#ERR#;", "0;"}},
        FaultCase{"zero_byte", {"fault zero-byte !AGak; 1"}, {"!AGak;", "!AGak;"}, {std::string("N\0o;", 4), "No;"}},
        FaultCase{"status_messages",
                  {"fault status-messages 2"},
                  {"!AGak;", "!AGak;"},
                  {"\x9AStatus;\x9BStatus;No;", "\x9CStatus;\x9DStatus;No;"}},
        FaultCase{"status_byte_chosen", {"fault status-messages 1 0x9E"}, {"!AGak;"}, {"\x9EStatus;No;"}},
        FaultCase{"stray", {"fault stray !AGak; 0"}, {"!AGak;", "!AGak;"}, {"0;No;", "0;No;"}},
        FaultCase{
            "stray_with_its_terminator_once", {"fault stray !GGgr; Yes; 1"}, {"!GGgr;", "!GGgr;"}, {"Yes;0;", "0;"}},
        FaultCase{
            "crlf", {"fault crlf on"}, {"\xB1", "!AGak;", "!1;"}, {"\x8F", "No;\r\n", "Error: malformed command;\r\n"}},
        FaultCase{"crlf_after_each_piece",
                  {"fault crlf on", "fault status-messages 1", "fault stray !AGak; 0"},
                  {"!AGak;"},
                  {"0;\r\n\x9AStatus;\r\nNo;\r\n"}},
        FaultCase{"crlf_then_off", {"fault crlf on", "fault crlf off"}, {"!AGak;"}, {"No;"}},
        FaultCase{"restart_after",
                  {"fault restart-after 2"},
                  {"\xB1", "!PSreYes;", "!PGre;", "\xB1", "!PGre;"},
                  {"\x8F", "OK;", "", "\x8F", "No;"}},
        FaultCase{"clear",
                  {"fault silent on", "fault status-messages 3", "fault refuse !AGak;", "fault stray !AGak; 0",
                   "fault crlf on", "fault restart-after 1", "fault clear"},
                  {"!AGak;", "!AGak;"},
                  {"No;", "No;"}}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(SimulatorTest, SilencedCommandsStillActAndAbortedOrRefusedOnesDoNot)
{
    control("fault silent-for !PSreYes;");
    control("fault abort-piece !AFlp;");
    control("fault refuse !RStrSidereal;");
    send("!PSreYes;");
    send("!AFlp;");
    send("!RStrSidereal;");
    // Silence holds back only the reply, so the setting has changed. The aborted and the refused
    // command leave alignment and tracking at their starting values.
    EXPECT_EQ(simulator.mount.refraction, true);
    EXPECT_EQ(simulator.mount.alignment, Alignment::NotAligned);
    EXPECT_EQ(simulator.mount.tracking, TrackingMode::Drift);
    // Only the refusal is an error reply.
    const std::string status = control("status");
    EXPECT_NE(status.find("\"errorReplies\":1,"), std::string::npos) << status;
}

// Text that nobody asked for comes on its own, a gap ahead of the real reply of a command that is executed.
TEST_F(SimulatorTest, TextAheadOfTheReplyComesOnItsOwn)
{
    const struct
    {
        const char* fault;
        const char* text;
        double gap;
    } cases[] = {
        {"fault unprompted !PSreYes;", "VORK ready;", Simulator::kStatusGap},
        {"fault stray !PSreYes; Yes", "Yes;", Simulator::kStrayGap},
    };
    for (const auto& example : cases)
    {
        // A new simulator per case, so that neither the previous fault nor the refraction it
        // switched on can make this case pass.
        Simulator fresh(0.0);
        fresh.replyDelay = 0.2;
        LineAction action;
        ASSERT_EQ(fresh.control(example.fault, 0, action), "OK");
        const std::string command = "!PSreYes;";
        const auto pieces = fresh.receive(command.data(), command.size(), 0).pieces;
        ASSERT_EQ(pieces.size(), 2u) << example.fault;
        EXPECT_EQ(pieces[0].bytes, example.text);
        EXPECT_DOUBLE_EQ(pieces[0].pauseBefore, 0.2);
        EXPECT_EQ(pieces[1].bytes, "OK;");
        // The reply delay is spent once, before the unasked text. The real reply then waits only
        // the gap, not the delay again.
        EXPECT_DOUBLE_EQ(pieces[1].pauseBefore, example.gap);
        EXPECT_TRUE(fresh.mount.refraction) << example.fault;
    }
}

TEST_F(SimulatorTest, StatusMessagesArriveOnTheirOwnBeforeTheReply)
{
    control("fault status-messages 2");
    simulator.replyDelay = 0.2;
    auto pieces = send("!AGak;").pieces;
    // Two status messages and the reply itself.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_DOUBLE_EQ(pieces[0].pauseBefore, 0.2);
    EXPECT_GE(pieces[1].pauseBefore, Simulator::kStatusGap);
    EXPECT_GE(pieces[2].pauseBefore, Simulator::kStatusGap);
    // Covers the two status pieces only. Each ends in its own ";", so a client reads it as a
    // complete message and not as the start of the reply.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(pieces[i].bytes.back(), ';');
}

TEST_F(SimulatorTest, ALongReplyOverflowsInASecondPieceAndTheCommandStillActs)
{
    control("fault long-reply !PSreYes;");
    const auto pieces = send("!PSreYes;").pieces;
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].bytes.size(), Simulator::kLongReplyFirstPiece);
    // The terminator comes only at the end of the second piece, so a client that reads up to ";"
    // has to take in the whole oversized reply.
    EXPECT_EQ(pieces[0].bytes.find(';'), std::string::npos);
    EXPECT_DOUBLE_EQ(pieces[1].pauseBefore, Simulator::kLongReplyGap);
    EXPECT_EQ(pieces[0].bytes.size() + pieces[1].bytes.size(), Simulator::kLongReplyBytes);
    // Guards the constant itself: a total of 1024 bytes or less would fail here.
    EXPECT_GT(Simulator::kLongReplyBytes, 1024u);
    EXPECT_EQ(pieces[1].bytes.back(), ';');
    EXPECT_EQ(simulator.mount.refraction, true);
}

TEST_F(SimulatorTest, ALateReplyWaitsItsTimeOnTopOfTheReplyDelayAsOftenAsAsked)
{
    simulator.replyDelay = 0.1;
    ASSERT_EQ(control("fault late-reply !CGra; 1500 1"), "OK");
    // 3.5 is in hours, which gives 03:30:00.0 below.
    ASSERT_EQ(control("set position 3.5 45"), "OK");
    ASSERT_EQ(control("set aligned yes"), "OK");
    const auto late = send("!CGra;").pieces;
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].bytes, "03:30:00.0;");
    // 0.1 s of reply delay plus 1500 ms of lateness. The count of 1 is then used up, so the next
    // reply waits 0.1 s again.
    EXPECT_DOUBLE_EQ(late[0].pauseBefore, 1.6);
    EXPECT_DOUBLE_EQ(send("!CGra;").pieces.at(0).pauseBefore, 0.1);
    // A negative time is answered with the usage line, while a missing one makes the whole command
    // unknown.
    EXPECT_EQ(control("fault late-reply !CGra; -5"), "ERROR usage: fault late-reply COMMAND MS [TIMES]");
    EXPECT_EQ(control("fault late-reply !CGra;"), "ERROR unknown fault command");
}

TEST_F(SimulatorTest, SplitRepliesCutAtRandomPointsWithShortPauses)
{
    // With alignment set, !CGra; answers with a coordinate such as 03:30:00.0; which is the 11
    // bytes checked below.
    control("set aligned yes");
    control("fault split on");
    std::size_t splitCount = 0;
    for (int i = 0; i < 50; ++i)
    {
        auto pieces = send("!CGra;").pieces;
        std::string joined;
        for (const Piece& piece : pieces)
        {
            EXPECT_FALSE(piece.bytes.empty());
            EXPECT_LT(piece.pauseBefore, 0.1);
            joined += piece.bytes;
        }
        EXPECT_EQ(joined.size(), 11u);
        EXPECT_EQ(joined.back(), ';');
        // Index 10 is the last of the 11 bytes, so the reply holds a single ";" and splitting
        // neither repeats nor loses the terminator.
        EXPECT_EQ(joined.find(';'), 10u);
        splitCount += pieces.size() > 1;
    }
    // The bool adds 1 for each reply cut into several pieces, so all 50 must have been split,
    // whatever points were drawn.
    EXPECT_EQ(splitCount, 50u);
    // The single-byte answer and the 0xA5 piece stay whole.
    control("fault abort-piece !AGas;");
    EXPECT_EQ(send("\xB1").pieces.size(), 1u);
    EXPECT_EQ(send("!AGas;").pieces.size(), 1u);
}

TEST_F(SimulatorTest, SameSeedSplitsTheSameWay)
{
    // Seeded with 7 like the fixture's simulator. Both must also be given the same steps in the
    // same order, or their random sequences would drift apart.
    Simulator other(0.0, 7);
    control("fault split on");
    LineAction action;
    other.control("fault split on", 0, action);
    auto mine = send("!TGst;").pieces;
    std::string command = "!TGst;";
    auto theirs = other.receive(command.data(), command.size(), 0).pieces;
    // Stops the test before the loop could index past the end of the shorter list.
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(mine[i].bytes, theirs[i].bytes);
}

TEST_F(SimulatorTest, DropAfterFiresOnceAfterTheNthCommand)
{
    // The count runs across calls: the first !AGak; is one and the second is two. That second
    // command is still answered, while !AGas; behind it in the same bytes gives no piece.
    control("fault drop-after 2");
    EXPECT_FALSE(send("!AGak;").dropLine);
    auto output = send("!AGak;!AGas;");
    EXPECT_TRUE(output.dropLine);
    EXPECT_EQ(output.pieces.size(), 1u);
    // The fault has disarmed itself, so a later command leaves the line up.
    EXPECT_FALSE(send("!AGak;").dropLine);
}

TEST_F(SimulatorTest, ControlCommandsAnswerOneLineAndRejectNonsense)
{
    // The rows run in order on one simulator, and the commands after the loop read back the
    // result. A rejected line must therefore leave the earlier value alone: site 12 is refused and
    // site 3 stays selected, and the clock with month 13 does not replace the one from March.
    const std::pair<const char*, const char*> cases[] = {
        {"set aligned yes", "OK"},
        {"set aligned maybe", "ERROR usage: set aligned no|preliminary|yes"},
        {"set tracking sidereal", "OK"},
        {"set tracking sideways", "ERROR usage: set tracking drift|sidereal|custom"},
        {"set parked yes", "OK"},
        {"set time-format 12hr", "OK"},
        {"set date-format mm/dd/yy", "OK"},
        {"set clock 2024-03-05T21:07:03", "OK"},
        {"set clock 2024-13-05T21:07:03", "ERROR bad set command"},
        {"set slew-rate 50", "OK"},
        {"set slew-rate -1", "ERROR bad set command"},
        {"set site 3", "OK"},
        {"set site 12", "ERROR bad set command"},
        {"set site-name Top of the hill", "OK"},
        {"set site-name bad;name", "ERROR text must be non-empty and hold no ';' or '!'"},
        {"set longitude 71:03:32W", "OK"},
        {"set position 25 0", "ERROR bad set command"},
        {"fault silent maybe", "ERROR unknown fault command"},
        {"fault silent-for", "ERROR unknown fault command"},
        {"fault malformed !GGgr; 0", "ERROR usage: fault malformed COMMAND [TIMES]"},
        {"fault status-messages 2 0x41", "ERROR status byte must be 0x80 to 0xFF"},
        {"fault silent-after x", "ERROR usage: fault silent-after N|off"},
        {"fault refuse !AGak; 0", "ERROR usage: fault refuse COMMAND [TIMES]"},
        {"fault stray !AGak; 0 never", "ERROR usage: fault stray COMMAND TEXT [TIMES]"},
        {"fault stray !AGak;", "ERROR unknown fault command"},
        {"fault crlf maybe", "ERROR unknown fault command"},
        {"fault restart-after x", "ERROR usage: fault restart-after N|off"},
        {"restart yy/mm/dd", "ERROR usage: restart [dd/mm/yy|mm/dd/yy]"},
        {"", "ERROR empty command"},
        {"launch", "ERROR unknown control command: launch"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(control(line), reply) << line;
    EXPECT_EQ(exchange("!AGak;"), "Yes;");
    // The clock set to 21:07:03, shown in the 12-hour format chosen above.
    EXPECT_EQ(exchange("!TGst;"), "09:07:03PM;");
    EXPECT_EQ(exchange("!TGsd;"), "03/05/24;");
    EXPECT_EQ(exchange("!SGuu;"), "3;");
    // The name and the longitude went to site 3 because it was selected before they were set.
    EXPECT_EQ(exchange("!SGun3;"), "Top of the hill;");
    EXPECT_EQ(exchange("!SGo3;"), "71:03:32W;");
}

TEST_F(SimulatorTest, LineActionsComeBackToTheCaller)
{
    LineAction action;
    EXPECT_EQ(simulator.control("drop 250", 0, action), "OK");
    EXPECT_EQ(action.kind, LineAction::Kind::Drop);
    // Control lines take milliseconds and the action holds seconds, so 250 becomes 0.25.
    EXPECT_DOUBLE_EQ(action.restoreAfter, 0.25);
    EXPECT_EQ(simulator.control("drop", 0, action), "OK");
    // A negative time stands for a drop without a set time to come back, so a caller must test the
    // sign before using it as a delay.
    EXPECT_LT(action.restoreAfter, 0);
    EXPECT_EQ(simulator.control("restore", 0, action), "OK");
    EXPECT_EQ(action.kind, LineAction::Kind::Restore);
    EXPECT_EQ(simulator.control("drop soon", 0, action), "ERROR usage: drop [MS]");
    // A rejected line resets the kind, so the Restore left in the same object is not carried out a
    // second time.
    EXPECT_EQ(action.kind, LineAction::Kind::None);
}

TEST_F(SimulatorTest, StatusIsOneJsonLineWithTheMountState)
{
    control("set aligned yes");
    // 5.5832 hours is 5 h and 34.992 min, which leaves 59.52 s and so prints as 05:34:59.5. The
    // -12.5 degrees print as -12:30:00.
    control("set position 5.5832 -12.5");
    control("fault silent-for !CGra;");
    send("\xB1!PSepNow;!CG!RStrCustom;");
    std::string status = control("status");
    // A newline marks the end of a control answer, so one inside the JSON would cut it short for a
    // client that reads a line.
    EXPECT_EQ(status.find('\n'), std::string::npos);
    EXPECT_EQ(status.front(), '{');
    EXPECT_EQ(status.back(), '}');
    // Commands are counted by their four letters without the argument, so !PSepNow; appears as
    // PSep. The backslash of \xB1 is escaped once for JSON and again for the C++ literal.
    for (const char* member : {"\"raText\":\"05:34:59.5\"", "\"decText\":\"-12:30:00\"", "\"aligned\":\"Complete\"",
                               "\"tracking\":\"Custom\"", "\"parked\":false", "\"slewing\":false", "\"site\":1",
                               "\"siteName\":\"Greenwich\"", "\"siteLatitude\":\"51:28:38N\"",
                               "\"timeFormat\":\"24hr\"", "\"clockSet\":false", "\"commandsReceived\":3",
                               "\"framingErrors\":1", "\"lastCommands\":[\"\\\\xB1\",\"!PSepNow;\",\"!RStrCustom;\"]",
                               "\"lastFramingErrors\":[\"!CG\"]", "\"commandCounts\":{\"B1\":1,\"PSep\":1,\"RStr\":1}",
                               "\"silentFor\":[{\"pattern\":\"!CGra;\"", "\"line\":\"up\""})
        EXPECT_NE(status.find(member), std::string::npos) << member << " in " << status;
}

// Each piece names the command it answers; the status tells when that command arrived, how much
// later than planned its latest piece went out (or, while one is still to go, is overdue), and
// whether all of them have.
TEST_F(SimulatorTest, ExchangesRecordTheArrivalAndTheLatenessOfTheirReplies)
{
    // Added to the simulator's own time in the status, so an arrival at 2.5 is shown as 1002.5.
    simulator.clockOrigin = 1000;
    control("fault status-messages 1");
    const LineOutput output = send("!AGas;!HGsm;", 2.5);
    ASSERT_EQ(output.pieces.size(), 4u);
    // The status message ahead of each reply gives two pieces per command, and both carry the
    // number of the command they go with.
    const std::uint64_t answering[] = {1, 1, 2, 2};
    const double due[] = {2.5, 2.56, 2.6, 2.66};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(output.pieces[i].exchange, answering[i]);
        simulator.pieceScheduled(answering[i], due[i]);
    }
    simulator.pieceWritten(1, 2.5, 2.51);
    // This piece went out 0.25 s after its time and replaces the 10 ms of the first one, so
    // exchange 1 reports 250.
    simulator.pieceWritten(1, 2.56, 2.81);
    simulator.pieceWritten(2, 2.6, 2.7);
    LineAction action;
    // The second piece of exchange 2 was due at 2.66 and has not been written, so at 2.76 it is
    // 100 ms overdue and written is false.
    std::string status = simulator.control("status", 2.76, action);
    for (const char* member :
         {"{\"number\":1,\"command\":\"!AGas;\",\"arrived\":1002.500000,\"latenessMs\":250,\"written\":true}",
          "{\"number\":2,\"command\":\"!HGsm;\",\"arrived\":1002.500000,\"latenessMs\":100,\"written\":false}"})
        EXPECT_NE(status.find(member), std::string::npos) << member << " in " << status;
    // Gone with a dropped line: nothing more is to be written.
    simulator.lineDropped();
    // Had the piece still been waiting, it would be 840 ms overdue by 3.5. After the drop the
    // lateness stays at the 100 ms of the piece that did go out.
    status = simulator.control("status", 3.5, action);
    EXPECT_NE(status.find("\"latenessMs\":100,\"written\":true}"), std::string::npos) << status;
}

// As just powered on: the state the simulator started in, its faults kept, and deaf to everything but
// the mode-entry byte until that comes.
TEST_F(SimulatorTest, ARestartBringsBackTheStartStateAndWaitsForTheModeEntryByte)
{
    ASSERT_EQ(control("set aligned yes"), "OK");
    ASSERT_EQ(control("set clock 2024-03-05T21:07:03"), "OK");
    ASSERT_EQ(control("set position 3.5 45"), "OK");
    // Has to come after the settings above, as a restart returns to what the mount holds at this
    // call. The fault is armed afterwards and still survives the restart.
    simulator.keepStartState(0);
    ASSERT_EQ(control("fault refuse !AGak;"), "OK");
    EXPECT_EQ(exchange("!PSreYes;!CStr06:00:00.0;!CStd+10:00:00;!GTrn;", 1), "OK;OK;OK;OK;");
    // Announces a piece for the fourth command, !GTrn;, that is never written. The restart
    // discards it, and the status below must show the exchange as finished.
    simulator.pieceScheduled(4, 1);

    LineAction action;
    ASSERT_EQ(simulator.control("restart mm/dd/yy", 100, action), "OK");
    EXPECT_EQ(action.kind, LineAction::Kind::Restart);
    // Neither is answered, but only !PGre; is counted as ignored. The malformed "!1;" is not,
    // which is why the status shows 1.
    EXPECT_EQ(exchange("!PGre;!1;", 100), "");
    std::string status = simulator.control("status", 100, action);
    for (const char* member :
         {"\"commandMode\":false,\"restarts\":1,", "\"commandsIgnored\":1,",
          "{\"number\":4,\"command\":\"!GTrn;\",\"arrived\":1.000000,\"latenessMs\":0,\"written\":true}"})
        EXPECT_NE(status.find(member), std::string::npos) << member << " in " << status;

    // Refraction and position are back at the kept values, and the clock shows 21:07:03 again
    // although the restart came at time 100. The date follows the format named in the restart, and
    // the refusal shows that the fault is still armed.
    EXPECT_EQ(exchange("\xB1!PGre;!CGra;!CGde;!TGst;!TGsd;!AGak;", 100),
              "\x8FNo;03:30:00.0;+45:00:00;21:07:03;03/05/24;Error: refused;");
    status = simulator.control("status", 100, action);
    EXPECT_NE(status.find("\"commandMode\":true,\"restarts\":1,"), std::string::npos) << status;
}

TEST_F(SimulatorTest, HistoryKeepsTheLastCommandsOnly)
{
    // With four commands and room for three, the oldest, !AGak;, falls out and the others keep
    // their order.
    simulator.historySize = 3;
    send("!AGak;!AGas;!RGtr;!RGor;");
    EXPECT_EQ(simulator.lastCommands(), (std::deque<std::string>{"!AGas;", "!RGtr;", "!RGor;"}));
}

TEST_F(SimulatorTest, DroppedLineCountsTheUnfinishedCommand)
{
    send("!CGr");
    simulator.lineDropped();
    // Checked before anything else is sent, so the error must come from the drop itself and not
    // from the "!" of the next command.
    EXPECT_EQ(simulator.framingErrors(), 1u);
    // The leftover "!CGr" has been discarded, so the new command is read from a clean start.
    EXPECT_EQ(exchange("!AGak;"), "No;");
}

} // namespace
