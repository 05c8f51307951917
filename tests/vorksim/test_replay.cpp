/*
 * Checks that a recorded trace can stand in for the mount: commands sent to a Simulator that holds
 * a Replay get the recorded bytes back, with the recorded pauses. The fixture parses kTrace and
 * hands the Replay to a new simulator for each test, so a test starts at the first recorded
 * answer. Repeated commands move on through their answers, which makes the order of the sends
 * matter. The last test loads traces directly and expects them to be refused with an error text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "simulator.h"

using namespace vorksim;

namespace
{

// A trace as x2host writes it: a note, a log line of the plug-in, a status message before an
// answer, an answer in two pieces, a command answered twice with different replies, one unanswered.
const char kTrace[] = "2026-12-24 13:25:00.400 == open /dev/ttyUSB0 19200 8N1, DTR raised\n"
                      "2026-12-24 13:25:00.436 -> <B1>\n"
                      "2026-12-24 13:25:00.461 <- <8F>\n"
                      "2026-12-24 13:25:00.500 -> !AGas;\n"
                      "2026-12-24 13:25:00.525 <- <9C>Status;\n"
                      "2026-12-24 13:25:00.600 <- NotAligned;\n"
                      "2026-12-24 13:25:00.610 [plug-in] startSlewTo ERROR\n"
                      "2026-12-24 13:25:00.700 -> !AGas;\n"
                      "2026-12-24 13:25:00.725 <- Compl\n"
                      "2026-12-24 13:25:00.775 <- ete;\n"
                      "2026-12-24 13:25:00.800 -> !CGra;\n"
                      "2026-12-24 13:25:01.800 -> !HGsm;\n"
                      "2026-12-24 13:25:01.830 <- VORK <3C>1<3E>;\n";

class ReplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::istringstream trace(kTrace);
        std::string error;
        auto replay = std::make_unique<Replay>();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // half-loaded replay.
        ASSERT_TRUE(replay->load(trace, error)) << error;
        // The "->" lines count, including the unanswered !CGra; and both !AGas;.
        EXPECT_EQ(replay->exchanges(), 5u);
        simulator.replay = std::move(replay);
    }

    std::vector<Piece> send(const std::string& bytes)
    {
        return simulator.receive(bytes.data(), bytes.size(), 0).pieces;
    }

    static std::string joined(const std::vector<Piece>& pieces)
    {
        std::string text;
        for (const Piece& piece : pieces)
            text += piece.bytes;
        return text;
    }

    Simulator simulator{0.0, 7};
};

TEST_F(ReplayTest, EachCommandGetsItsRecordedRepliesInOrderThenTheLastAgain)
{
    EXPECT_EQ(joined(send("\xB1")), "\x8F");
    EXPECT_EQ(joined(send("!AGas;")), "\x9CStatus;NotAligned;");
    EXPECT_EQ(joined(send("!AGas;")), "Complete;");
    // The trace holds two answers to !AGas;, so the third request repeats the second one.
    EXPECT_EQ(joined(send("!AGas;")), "Complete;");
    // The escapes <3C> and <3E> in the trace stand for '<' and '>'.
    EXPECT_EQ(joined(send("!HGsm;")), "VORK <1>;");
}

TEST_F(ReplayTest, PiecesKeepTheirRecordedPauses)
{
    const std::vector<Piece> status = send("!AGas;");
    ASSERT_EQ(status.size(), 2u);
    // The first pause runs from the command, .500 to .525, and the next from the previous piece,
    // .525 to .600.
    EXPECT_NEAR(status[0].pauseBefore, 0.025, 1e-6);
    EXPECT_NEAR(status[1].pauseBefore, 0.075, 1e-6);
    const std::vector<Piece> split = send("!AGas;");
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].bytes, "Compl");
    EXPECT_NEAR(split[1].pauseBefore, 0.05, 1e-6);
}

TEST_F(ReplayTest, AnUnansweredOrUnknownCommandGetsNoReplyButIsCounted)
{
    EXPECT_TRUE(send("!CGra;").empty());
    EXPECT_TRUE(send("!GTrn;").empty());
    EXPECT_EQ(simulator.commandsReceived(), 2u);
}

TEST(ReplayLoadTest, RefusesATraceWithoutCommandsOrWithACutOffByte)
{
    // The second trace has an answer but no "->" line, and the third lacks the '>' that closes its
    // byte.
    for (const char* text :
         {"", "2026-12-24 13:25:00.461 <- <8F>\nx2host doctor: the controller\n", "2026-12-24 13:25:00.436 -> <B\n"})
    {
        std::istringstream trace(text);
        std::string error;
        Replay replay;
        EXPECT_FALSE(replay.load(trace, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
