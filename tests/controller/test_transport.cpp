/*
 * Checks the exchange of a command and its reply over a polled serial line, using a scripted port
 * and a clock the tests can read. An exchange clears the line, writes and flushes the command,
 * then polls until an answer is complete, the line has been silent too long, or an overall
 * deadline passes. After a failure the next exchange first waits for quiet or, once the date
 * format is known, asks for it again to get back in step. Other suites cover the text helpers and
 * the reply forms that refuse another command's answer.
 */
#include <cctype>
#include <string>
#include <vector>

#include "controller/number_text.h"
#include "support/controller_test.h"

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// This limits the silence, not the whole exchange. It is 1000 ms with a poll every 25 ms, which
// gives the forty polls expected below.
constexpr int kTimeoutMs = Transport::kReplyTimeoutMs;

// One scripted reply and what the caller gets from it. The pieces reach the line separately, so
// the same bytes can be tested as one read or as several.
struct AnswerCase
{
    const char* name;
    std::vector<std::string> pieces;
    int expectedResult;
    std::string expectedReply;
};

void PrintTo(const AnswerCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class TransportAnswerTest : public ControllerTestWithParam<AnswerCase>
{
};

// The reply starts as "stale" to show that old text does not survive, and the list of writes shows
// that the command is sent once, without a retry.
TEST_P(TransportAnswerTest, GivesTheReplyTextAndResult)
{
    const AnswerCase& answer = GetParam();
    port.queueReply("!AGas;", FakeSerialPort::Response::inPieces(answer.pieces));

    std::string reply = "stale";
    EXPECT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), answer.expectedResult);
    EXPECT_EQ(reply, answer.expectedReply);
    EXPECT_THAT(port.writes(), ElementsAre("!AGas;"));
}

// Together with 24 more bytes this fills the receive buffer of 1024 bytes exactly; with 30 more it
// runs over.
const std::string kThousandBytes(1000, 'a');

// A normal reply loses its ";" and all percent signs at its end, and a zero byte cuts it short. A
// reply that starts with 0x8F is complete as it stands and keeps its semicolon, and a piece that
// starts with 0xA5 ends the exchange with 3. 1023 characters and a ";" still fit into the buffer,
// while 1024 bytes without one give 209. The s suffix keeps the zero byte inside the literal,
// where a plain string would end.
INSTANTIATE_TEST_SUITE_P(
    Answers, TransportAnswerTest,
    ::testing::Values(
        AnswerCase{"Complete", {"Yes;"}, 0, "Yes"}, AnswerCase{"TwoPieces", {"Ye", "s;"}, 0, "Yes"},
        AnswerCase{"ManySmallPieces", {"Y", "e", "s", ";"}, 0, "Yes"}, AnswerCase{"OnePercent", {"45%;"}, 0, "45"},
        AnswerCase{"TwoPercents", {"45%%;"}, 0, "45"}, AnswerCase{"OnlyPercent", {"%;"}, 0, ""},
        AnswerCase{"TwoRepliesInOnePieceAreOutOfStep", {"A;B;"}, VORK_OUT_OF_STEP, "A;B"},
        AnswerCase{"ZeroByteInside", {"Ye\0s;"s}, 0, "Ye"}, AnswerCase{"ModeEntryAcknowledge", {"\x8F"}, 0, "\x8F"},
        AnswerCase{"AcknowledgeKeepsItsSemicolon", {"\x8Fok;"}, 0, "\x8Fok;"},
        AnswerCase{"AbortPiece", {"\xA5"}, 3, "\xA5"}, AnswerCase{"AbortPieceAfterText", {"Ye", "\xA5;"}, 3, "Ye\xA5;"},
        AnswerCase{"Status9EIsAnAnswer", {"\x9Eready;"}, 0, "\x9Eready"},
        AnswerCase{"SemicolonAloneIsSkipped", {";", "OK;"}, 0, "OK"},
        AnswerCase{"ZeroByteFirstIsAnEmptyReplyAndSkipped", {"\0junk;"s, "OK;"}, 0, "OK"},
        AnswerCase{"FullBufferWithoutSemicolonIsTooLong", {std::string(1024, 'x')}, 209, std::string(1024, 'x')},
        AnswerCase{"FullBufferEndingInSemicolon", {std::string(1023, 'x') + ";"}, 0, std::string(1023, 'x')},
        AnswerCase{"FullBufferInTwoPieces",
                   {kThousandBytes, std::string(24, 'b')},
                   209,
                   kThousandBytes + std::string(24, 'b')},
        AnswerCase{"StatusGluedBeforeTheAnswerIsDropped",
                   {"\x9C"
                    "st;No;",
                    "Yes;"},
                   0,
                   "No"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

class TransportStatusTest : public ControllerTestWithParam<char>
{
};

// A status message runs from its leading byte to the next ";". It must be skipped as a whole, so
// that the "No" behind it becomes the answer.
TEST_P(TransportStatusTest, SkipsAStatusMessageBeforeTheAnswer)
{
    port.queueReply("!AGak;", FakeSerialPort::Response::inPieces({std::string(1, GetParam()) + "status;", "No;"}));

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!AGak;", reply, kTimeoutMs), 0);
    EXPECT_EQ(reply, "No");
}

// Names each test after its byte in hexadecimal, so 0x9A gives "9A": GoogleTest does not accept
// the raw byte in a test name.
std::string statusByteName(const ::testing::TestParamInfo<char>& info)
{
    static const char* const hexDigits = "0123456789ABCDEF";
    // Where char is signed, 0x9A is negative, and the shift below would give a negative index.
    const unsigned char byte = static_cast<unsigned char>(info.param);
    return std::string{hexDigits[byte >> 4], hexDigits[byte & 0xF]};
}

// 0x9E is missing from this list because a reply that starts with it is an answer, as the table
// above shows.
INSTANTIATE_TEST_SUITE_P(StatusBytes, TransportStatusTest, ::testing::Values('\x9A', '\x9B', '\x9C', '\x9D', '\x9F'),
                         statusByteName);

using TransportTest = ControllerTest;

// A single byte without a ";" is written as it is, with nothing added. Each write is followed by a
// flush before the reply is awaited.
TEST_F(TransportTest, WritesTheCommandBytesAsTheyAreThenFlushes)
{
    std::string reply;
    vork.transport.VORKSendCommand("\xB1", reply, kTimeoutMs);
    vork.transport.VORKSendCommand("!KSpu100;", reply, kTimeoutMs);

    EXPECT_THAT(port.eventSummary(), ElementsAre("write \xB1", "flush", "write !KSpu100;", "flush"));
}

TEST_F(TransportTest, SilentLineGivesUpAfterFortyPolls)
{
    port.setDefaultReply(FakeSerialPort::Response::silence());

    std::string reply = "stale";
    const auto start = timebase.now();
    const int result = vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs);
    const double elapsed = timebase.secondsSince(start);

    EXPECT_EQ(result, 5);
    EXPECT_EQ(reply, "");
    // One poll clears the line before the write, forty wait for the reply: a sleep between each two.
    EXPECT_EQ(port.pollCount(), 41);
    // Forty polls have thirty-nine sleeps between them, so the wait takes 0.975 s.
    EXPECT_DOUBLE_EQ(elapsed, 39 * Transport::kPollIntervalMs / 1000.0);
}

// The timeout code tells the caller that the text is incomplete, although the bytes received so
// far are handed over.
TEST_F(TransportTest, PartialReplyThenSilenceKeepsThePartialText)
{
    port.queueReply("!AGak;", "Ye");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!AGak;", reply, kTimeoutMs), 5);
    EXPECT_EQ(reply, "Ye");
}

// A lone ";" is an empty reply and is skipped, so the exchange goes on waiting for a real answer
// until the silence limit ends it.
TEST_F(TransportTest, SemicolonAloneThenSilenceIsATimeoutWithEmptyReply)
{
    port.queueReply("!AGak;", ";");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!AGak;", reply, kTimeoutMs), 5);
    EXPECT_EQ(reply, "");
}

TEST_F(TransportTest, TimeoutLimitsSilenceNotTheWholeReply)
{
    port.setDefaultReply(FakeSerialPort::Response::silence());
    // Each piece 600 ms after the one before; the first poll clears the line.
    constexpr int kPollsApart = 600 / Transport::kPollIntervalMs;
    // With 24 polls between pieces, they arrive at polls 25, 49 and 73.
    port.deliverAtPoll(1 + kPollsApart, "Ye");
    port.deliverAtPoll(1 + 2 * kPollsApart, "s");
    port.deliverAtPoll(1 + 3 * kPollsApart, ";");

    std::string reply;
    const auto start = timebase.now();
    const int result = vork.transport.VORKSendCommand("!AGak;", reply, kTimeoutMs);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply, "Yes");
    // The last piece comes 71 sleeps after the write, at 1.775 s. That is well past the 1000 ms
    // limit, which each piece has started anew.
    EXPECT_GT(timebase.secondsSince(start), 1.7);
}

// The second piece would bring the reply to 1030 bytes, more than the buffer holds, so it stays on
// the line and the first piece is returned with 209. The next command has to clear those 30 bytes
// first, or it would read them as its answer.
TEST_F(TransportTest, ReplyBeyondTheBufferIsRefusedAndTheRestIsNoLaterAnswer)
{
    port.queueReply("!GGgr;", FakeSerialPort::Response::inPieces({kThousandBytes, std::string(30, 'b')}));

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!GGgr;", reply, kTimeoutMs), 209);
    EXPECT_EQ(reply, kThousandBytes);
    EXPECT_EQ(port.bytesOnLine(), 30u);

    EXPECT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    EXPECT_EQ(reply, "OK");
}

// Here 1031 bytes are waiting before anything has been read. The exchange takes none of them and
// ends as a timeout with 5, not with 209, and clearing the line is left to the next command.
TEST_F(TransportTest, MoreThanTheBufferWaitingAtOnceReadsNothingAndIsClearedByTheNextCommand)
{
    port.queueReply("!GGgr;", std::string(1030, 'x') + ";");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!GGgr;", reply, kTimeoutMs), 5);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(port.bytesOnLine(), 1031u);

    EXPECT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    EXPECT_EQ(reply, "OK");
    EXPECT_THAT(port.violations(), IsEmpty());
}

struct StaleBytesCase
{
    const char* name;
    std::vector<std::string> pieces;
};

void PrintTo(const StaleBytesCase& stale, std::ostream* out)
{
    *out << stale.name;
}

class StaleBytesTest : public ControllerTestWithParam<StaleBytesCase>
{
};

// These bytes are on the line before any command is sent. If they were still there after the
// write, the first ";" among them would end the reply to "!CGde;" too early.
TEST_P(StaleBytesTest, AreDroppedBeforeTheCommandIsWritten)
{
    for (const std::string& piece : GetParam().pieces)
        port.deliver(piece);
    port.queueReply("!CGde;", "+45:00:00;");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGde;", reply, kTimeoutMs), 0);
    EXPECT_EQ(reply, "+45:00:00");
    EXPECT_EQ(port.bytesOnLine(), 0u);
    EXPECT_THAT(port.violations(), IsEmpty());
}

// The 3001 bytes are more than one buffer holds, so clearing the line has to cope with more than a
// single buffer of leftovers.
INSTANTIATE_TEST_SUITE_P(Leftovers, StaleBytesTest,
                         ::testing::Values(StaleBytesCase{"an unprompted reply", {"Yes;"}},
                                           StaleBytesCase{"a late reply in pieces", {"03:30", ":00.0;"}},
                                           StaleBytesCase{"a status message", {"\x9AStatus;"}},
                                           StaleBytesCase{"more than a buffer", {std::string(3000, '#') + ";"}},
                                           StaleBytesCase{"the rest of a reply without its end", {"Ye"}}),
                         [](const ::testing::TestParamInfo<StaleBytesCase>& info)
                         {
                             // GoogleTest allows no blanks in a test name, so only letters and
                             // digits are kept. The cast is needed because isalnum is undefined
                             // for negative values, which a signed char can have.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// A single poll to clear the line would miss this late reply, and it would then be read as the
// declination. The quiet wait after a failed exchange catches it. The date format is not known
// here, so no extra query appears among the writes.
TEST_F(TransportTest, ReplyArrivingJustAfterItsExchangeTimedOutIsNoAnswerToTheNext)
{
    port.queueReply("!CGra;", FakeSerialPort::Response::silence());
    port.queueReply("!CGde;", "+45:00:00;");

    std::string reply;
    ASSERT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs), 5);
    // The late reply reaches the line while the next exchange is about to write.
    port.deliverAtPoll(2, "03:30:00.0;");

    EXPECT_EQ(vork.transport.VORKSendCommand("!CGde;", reply, kTimeoutMs), 0);
    EXPECT_EQ(reply, "+45:00:00");
    EXPECT_THAT(port.writes(), ElementsAre("!CGra;", "!CGde;"));
}

// The quiet wait lasts 100 ms, or 4 polls. After a failure it is made twice, so the exchange takes
// 2 + 2 * 4 = 10 polls. One success then brings the cost back to 2.
TEST_F(TransportTest, OnlyAFailedExchangeMakesTheNextOneWaitForQuiet)
{
    std::string reply;
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    int pollsBefore = port.pollCount();
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    // One poll clears the line, one finds the reply.
    EXPECT_EQ(port.pollCount() - pollsBefore, 2);

    port.queueReply("!AGak;", FakeSerialPort::Response::silence());
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGak;", reply, kTimeoutMs), 5);
    pollsBefore = port.pollCount();
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    // And those of the quiet waits before the write and after the answer.
    EXPECT_EQ(port.pollCount() - pollsBefore, 2 + 2 * Transport::kSettleQuietMs / Transport::kPollIntervalMs);
    pollsBefore = port.pollCount();
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    EXPECT_EQ(port.pollCount() - pollsBefore, 2);
}

// A slow controller's answer may come that long after a late one: before the date format is known,
// the quiet waits of the exchange after a failure last longer than twice the slowest answer.
TEST_F(TransportTest, AfterAFailureTheQuietWaitsGrowWithTheSlowestAnswer)
{
    std::string reply;
    port.queueReply("!AGas;", FakeSerialPort::Response::silence());
    // Poll 1 clears the line and poll 2 follows the write, so an answer at poll 9 comes seven
    // sleeps later, after 175 ms.
    port.deliverAtPoll(9, "Complete;");
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    port.queueReply("!AGak;", FakeSerialPort::Response::silence());
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGak;", reply, kTimeoutMs), 5);

    const int pollsBefore = port.pollCount();
    ASSERT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 0);
    // The answer took 7 polls (175 ms): each wait lasts 14 polls or more, where a quick controller's lasts 4.
    EXPECT_GE(port.pollCount() - pollsBefore, 2 + 2 * 14);
}

// The answer can be accepted only after the line has been quiet for a while, and the stream of
// status messages prevents that. The exchange must then end with the timeout code instead of
// waiting on.
TEST_F(TransportTest, AfterAFailureAnAnswerTheLineNeverFallsQuietBehindFailsAtTheDeadline)
{
    port.queueReply("!CGde;", FakeSerialPort::Response::silence());
    std::string reply;
    ASSERT_EQ(vork.transport.VORKSendCommand("!CGde;", reply, kTimeoutMs), 5);

    port.streamUnprompted("\x9AStatus;", 2);
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs), 5);
}

struct AnswersAfterAFailureCase
{
    const char* name;
    std::vector<std::string> pieces;
    int result;
    std::string answer;
};

void PrintTo(const AnswersAfterAFailureCase& answers, std::ostream* out)
{
    *out << answers.name;
}

class AnswersAfterAFailureTest : public ControllerTestWithParam<AnswersAfterAFailureCase>
{
};

// The first command is left unanswered only to put the transport into the state after a failure,
// where it keeps reading until the line is quiet and lets a later answer replace an earlier one.
TEST_P(AnswersAfterAFailureTest, TheLastAnswerAloneCounts)
{
    port.queueReply("!CGde;", FakeSerialPort::Response::silence());
    port.queueReply("!CGra;", FakeSerialPort::Response::inPieces(GetParam().pieces));

    std::string reply;
    ASSERT_EQ(vork.transport.VORKSendCommand("!CGde;", reply, kTimeoutMs), 5);
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs), GetParam().result);
    EXPECT_EQ(reply, GetParam().answer);
}

// Separate pieces can be told apart, so the last one wins. Two answers in one piece cannot be
// assigned to their commands, so the exchange is out of step and hands over the whole text,
// without its last ";" but with any percent sign. Status messages are not counted as answers,
// wherever they stand. An empty reply and a status message together are still no answer, and the
// exchange times out.
INSTANTIATE_TEST_SUITE_P(
    Pieces, AnswersAfterAFailureTest,
    // The late answer to the failed command comes only after this one was written, just before its own.
    ::testing::Values(
        AnswersAfterAFailureCase{"LateThenOwn", {"+10:00:00;", "03:30:00.0;"}, 0, "03:30:00.0"},
        AnswersAfterAFailureCase{
            "LateAndOwnInOnePieceAreOutOfStep", {"+10:00:00;03:30:00.0;"}, VORK_OUT_OF_STEP, "+10:00:00;03:30:00.0"},
        AnswersAfterAFailureCase{"StatusMessageBehindTheAnswer", {"03:30:00.0;", "\x9AStatus;"}, 0, "03:30:00.0"},
        AnswersAfterAFailureCase{
            "ThreeInOnePieceAreOutOfStep", {"OK;+10:00:00;03:30:00.0%;"}, VORK_OUT_OF_STEP, "OK;+10:00:00;03:30:00.0%"},
        AnswersAfterAFailureCase{"StatusBehindTheAnswerInOnePiece", {"03:30:00.0;\x9AStatus;"}, 0, "03:30:00.0"},
        AnswersAfterAFailureCase{"OneAnswerOnly", {"03:30:00.0;"}, 0, "03:30:00.0"},
        AnswersAfterAFailureCase{"NoAnswerAmongThemIsNoAnswer", {";\x9A\xF8x;"}, VORK_TIMEOUT, ""}),
    [](const ::testing::TestParamInfo<AnswersAfterAFailureCase>& info) { return std::string(info.param.name); });

TEST_F(TransportTest, StatusMessagesWithoutEndFailTheExchangeAtItsDeadline)
{
    // Nothing answers the command. Only the status messages arrive, and each one breaks the
    // silence, so the silence limit alone would not end the exchange.
    port.setDefaultReply(FakeSerialPort::Response::silence());
    port.streamUnprompted("\x9BStatus;", 4);

    std::string reply;
    const auto start = timebase.now();
    const int result = vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs);

    EXPECT_EQ(result, 5);
    // Ends, rather than runs as long as the stream: the deadline is three reply timeouts, checked at each poll.
    EXPECT_GE(timebase.secondsSince(start), 3.0);
    EXPECT_LT(timebase.secondsSince(start), 3.0 + Transport::kPollIntervalMs / 1000.0);
}

// The bytes keep coming and contain no ";", so the line neither becomes empty nor completes a
// reply. Clearing the line has to obey the same deadline of three reply timeouts as waiting for an
// answer.
TEST_F(TransportTest, ALineThatNeverEmptiesFailsTheExchangeAtItsDeadline)
{
    port.streamUnprompted("#", 1);

    std::string reply;
    const auto start = timebase.now();
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs), 5);
    EXPECT_GE(timebase.secondsSince(start), 3.0);
    EXPECT_LT(timebase.secondsSince(start), 3.0 + Transport::kPollIntervalMs / 1000.0);
    EXPECT_THAT(port.violations(), IsEmpty());
}

// A failed write leaves no answer to wait for, so its code is returned at once. The old reply text
// is cleared all the same, and the flush still follows.
TEST_F(TransportTest, FailedWriteIsReturnedWithoutReading)
{
    port.failWrite("!AGas;", 1);

    std::string reply = "stale";
    EXPECT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 1);
    EXPECT_EQ(reply, "");
    // Only the poll that clears the line before the write.
    EXPECT_EQ(port.pollCount(), 1);
    EXPECT_THAT(port.eventSummary(), ElementsAre("write !AGas;", "flush"));
}

// The first poll finds an empty line, so nothing is read before the write. The second finds the
// reply, and the failed read ends the exchange there instead of being tried again until the
// timeout.
TEST_F(TransportTest, FailedReadEndsTheExchangeWithItsCode)
{
    port.failReads(12);

    std::string reply = "stale";
    EXPECT_EQ(vork.transport.VORKSendCommand("!AGas;", reply, kTimeoutMs), 12);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(port.pollCount(), 2);
}

// The characters form a set, not a sequence: with "xy", "xyabcyx" loses both letters at either
// end, in whatever order they stand.
struct TrimCase
{
    enum Operation
    {
        Right,
        Left,
        Both
    } operation;
    std::string text;
    std::string characters;
    std::string expected;
};

void PrintTo(const TrimCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.text) << " -> " << ::testing::PrintToString(testCase.expected);
}

class TrimTest : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimTest, RemovesCharactersOfTheSetFromTheEnds)
{
    const TrimCase& trimCase = GetParam();
    std::string text = trimCase.text;
    // This stays null if an operation is not handled by the switch, and the last check then fails.
    std::string* result = nullptr;
    switch (trimCase.operation)
    {
    case TrimCase::Right:
        result = &codec::rtrim(text, trimCase.characters);
        break;
    case TrimCase::Left:
        result = &codec::ltrim(text, trimCase.characters);
        break;
    case TrimCase::Both:
        result = &codec::trim(text, trimCase.characters);
        break;
    }
    EXPECT_EQ(text, trimCase.expected);
    // The helpers change the string in place and return a reference to that same string, so calls
    // can be chained.
    EXPECT_EQ(result, &text);
}

// Trimming stops at the first character outside the set, so the inner percent sign of "a%b%"
// stays. An empty set removes nothing, and a text made up only of characters from the set becomes
// empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTest,
    ::testing::Values(TrimCase{TrimCase::Right, "abc%%", "%", "abc"}, TrimCase{TrimCase::Right, "a%b%", "%", "a%b"},
                      TrimCase{TrimCase::Right, "%%%", "%", ""}, TrimCase{TrimCase::Right, "abc", "", "abc"},
                      TrimCase{TrimCase::Right, "", "%", ""}, TrimCase{TrimCase::Right, "%%abc", "%", "%%abc"},
                      TrimCase{TrimCase::Left, "%%abc", "%", "abc"}, TrimCase{TrimCase::Left, "%%%", "%", ""},
                      TrimCase{TrimCase::Left, "abc%%", "%", "abc%%"},
                      TrimCase{TrimCase::Both, " \tab c \n", " \t\n", "ab c"},
                      TrimCase{TrimCase::Both, "xyabcyx", "xy", "abc"}, TrimCase{TrimCase::Both, "xyxy", "xy", ""}));

struct FieldsCase
{
    std::string text;
    std::vector<std::string> fields;
    int expectedResult;
};

void PrintTo(const FieldsCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.text);
}

class ParseFieldsTest : public ::testing::TestWithParam<FieldsCase>
{
};

TEST_P(ParseFieldsTest, SplitsAtTheSeparator)
{
    const FieldsCase& fieldsCase = GetParam();
    // The old entries must be gone afterwards, also when the text is empty and the call returns 1.
    std::vector<std::string> fields = {"left", "over"};
    EXPECT_EQ(codec::parseFields(fieldsCase.text, fields, ':'), fieldsCase.expectedResult);
    EXPECT_EQ(fields, fieldsCase.fields);
}

// A separator closes the field before it and opens none at the end of the text: "12:34:" has two
// fields, ":" has one empty field and "::" has two. Blanks around a field are kept.
INSTANTIATE_TEST_SUITE_P(Texts, ParseFieldsTest,
                         ::testing::Values(FieldsCase{"12:34:56", {"12", "34", "56"}, 0},
                                           FieldsCase{"12::56", {"12", "", "56"}, 0},
                                           FieldsCase{"12:34:", {"12", "34"}, 0}, FieldsCase{":12", {"", "12"}, 0},
                                           FieldsCase{":", {""}, 0}, FieldsCase{"::", {"", ""}, 0},
                                           FieldsCase{"abc", {"abc"}, 0}, FieldsCase{" 1 : 2 ", {" 1 ", " 2 "}, 0},
                                           FieldsCase{"", {}, 1}));

} // namespace

namespace
{

// The form tells the transport what an answer to this command looks like, so that a reply
// belonging to another command is refused even when it is complete.
struct FormCase
{
    const char* name;
    std::string command;
    ReplyForm form;
    std::vector<std::string> pieces;
    int expectedResult;
    std::string expectedReply; // on success
};

void PrintTo(const FormCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ReplyFormTest : public ControllerTestWithParam<FormCase>
{
};

// What the line brought → what the query hands on: its own answer, or a failure with the line out of step.
TEST_P(ReplyFormTest, TakesOnlyAReplyOfTheCommandsForm)
{
    const FormCase& testCase = GetParam();
    port.queueReply(testCase.command, FakeSerialPort::Response::inPieces(testCase.pieces));

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand(testCase.command, reply, kTimeoutMs, testCase.form), testCase.expectedResult);
    // After a failure the reply text is not checked, so the expected text of those cases is left
    // empty.
    if (testCase.expectedResult == 0)
    {
        EXPECT_EQ(reply, testCase.expectedReply);
    }
}

// The alternatives are separated by "|". One of them has to occur somewhere in the reply, in upper
// or lower case: "Yes, at park" and "drift" both pass.
const ReplyForm kPark = ReplyForm::oneOf("Yes|No");
const ReplyForm kTracking = ReplyForm::oneOf("Drift|Sidereal|Custom");
constexpr int kOutOfStep = VORK_OUT_OF_STEP;

// The command's own echo is dropped on either side of the answer, but the echo of another command
// means the line is out of step. Hours take no sign, while for degrees the sign is optional. A
// number may be followed by a unit, but "1.0.0" is no number, and an exponent needs digits. Only a
// reply that begins with "Error:" is a refusal. Texts must be whole UTF-8 characters: 0xF0
// announces four bytes, so three of them are refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFormTest,
    ::testing::Values(
        FormCase{"EchoBeforeTheAnswerIsDropped", "!CGra;", ReplyForm::hours(), {"!CGra;05:40:00.0;"}, 0, "05:40:00.0"},
        FormCase{"EchoBehindTheAnswerIsDropped", "!HGsm;", ReplyForm::text(), {"VORK-HL;!HGsm;"}, 0, "VORK-HL"},
        FormCase{"EchoAloneIsNoAnswer", "!HGfv;", ReplyForm::text(), {"!HGfv;", "2.1.0;"}, 0, "2.1.0"},
        FormCase{"AnotherCommandsEcho", "!HGfv;", ReplyForm::text(), {"!HGsm;"}, kOutOfStep, ""},
        FormCase{"LineNoiseInAnHour", "!CGra;", ReplyForm::hours(), {"03:3\xff:00.0;"}, kOutOfStep, ""},
        FormCase{"LineNoiseInAText", "!HGfv;", ReplyForm::text(), {"2.\xff.0;"}, kOutOfStep, ""},
        FormCase{"FieldWithoutDigits", "!CGra;", ReplyForm::hours(), {"03::00.0;"}, kOutOfStep, ""},
        FormCase{"ZeroByteInAText", "!HGfv;", ReplyForm::text(), {"2.1\0.0;"s}, kOutOfStep, ""},
        FormCase{"HoursWithAMinusSign", "!CGra;", ReplyForm::hours(), {"-00:30:00.0;"}, kOutOfStep, ""},
        FormCase{"HoursAnsweredWithDegrees", "!CGra;", ReplyForm::hours(), {"+12:15:00;"}, kOutOfStep, ""},
        // Controllers may leave out the "+" of a northern declination.
        FormCase{"DegreesWithoutASign", "!CGde;", ReplyForm::signedDegrees(), {"12:15:00;"}, 0, "12:15:00"},
        FormCase{
            "DegreesWithSecondsDecimals", "!CGde;", ReplyForm::signedDegrees(), {"-12:30:00.5;"}, 0, "-12:30:00.5"},
        FormCase{"NotAvailablePosition", "!CGde;", ReplyForm::signedDegrees(), {"N/A;"}, 0, "N/A"},
        FormCase{"TextFillingTheBufferWithoutEnd",
                 "!HGsm;",
                 ReplyForm::text(),
                 {std::string(1024, 'x')},
                 VORK_REPLY_TOO_LONG,
                 ""},
        FormCase{"StatusGluedBehindTheAnswer", "!HGfv;", ReplyForm::text(), {"2.1.0;\x9AStatus;"}, 0, "2.1.0"},
        FormCase{"StatusGluedBeforeTheAnswer", "!HGfv;", ReplyForm::text(), {"\x9AStatus;2.1.0;"}, 0, "2.1.0"},
        FormCase{"TwoAnswersInOnePieceOnASettledLine",
                 "!CGra;",
                 ReplyForm::hours(),
                 {"05:00:00.0;03:30:00.0;"},
                 kOutOfStep,
                 ""},
        FormCase{"NumberAnsweredWithAWord", "!GGgr;", ReplyForm::number(), {"OK;"}, kOutOfStep, ""},
        FormCase{"NumberAnsweredWithAFirmware", "!RGor;", ReplyForm::number(), {"1.0.0;"}, kOutOfStep, ""},
        FormCase{"NumberWithAUnit", "!RGor;", ReplyForm::number(), {"12.5 arcsec;"}, 0, "12.5 arcsec"},
        FormCase{"NumberWithASignedExponent", "!RGor;", ReplyForm::number(), {"1.5e+2;"}, 0, "1.5e+2"},
        FormCase{"NumberWithAnExponent", "!RGor;", ReplyForm::number(), {"2E3;"}, 0, "2E3"},
        FormCase{"NumberWithAnEmptyExponent", "!RGor;", ReplyForm::number(), {"2e;"}, kOutOfStep, ""},
        FormCase{"ParkAnsweredWithAPosition", "!AGak;", kPark, {"03:30:00.0;"}, kOutOfStep, ""},
        FormCase{"ParkWordInsideAText", "!AGak;", kPark, {"Yes, at park;"}, 0, "Yes, at park"},
        FormCase{"TrackingWordInLowerCase", "!RGtr;", kTracking, {"drift;"}, 0, "drift"},
        FormCase{"TrackingAnsweredWithAModel", "!RGtr;", kTracking, {"VORK-SIM;"}, kOutOfStep, ""},
        FormCase{"EmptyWordReply", "!RGtr;", kTracking, {"%;"}, 0, ""},
        // Minutes run to 59, seconds to 60 without carry: anything beyond is no position.
        FormCase{"SixtyOneMinutes", "!CGra;", ReplyForm::hours(), {"03:61:00.0;"}, kOutOfStep, ""},
        FormCase{"SixtyMinutes", "!CGde;", ReplyForm::signedDegrees(), {"+12:60:00;"}, kOutOfStep, ""},
        FormCase{"SecondsPastSixty", "!CGra;", ReplyForm::hours(), {"03:59:60.5;"}, kOutOfStep, ""},
        FormCase{"SecondsOfSixtyWithoutCarry", "!CGra;", ReplyForm::hours(), {"01:00:60.0;"}, 0, "01:00:60.0"},
        FormCase{"SixtyOneSeconds", "!CGde;", ReplyForm::signedDegrees(), {"-01:00:61;"}, kOutOfStep, ""},
        // The controller's refusal answers any command, a query as a set command.
        FormCase{"RefusedSetCommand", "!CStr05:00:00.0;", ReplyForm{}, {"Error: bad coordinate;"}, VORK_REFUSED, ""},
        FormCase{"RefusedNumberQuery", "!GGgr;", ReplyForm::number(), {"Error: not aligned;"}, VORK_REFUSED, ""},
        FormCase{"RefusedTextQuery", "!SGo1;", ReplyForm::text(), {"Error: bad site;"}, VORK_REFUSED, ""},
        FormCase{"ErrorInsideATextIsNoRefusal",
                 "!HGtf;",
                 ReplyForm::text(),
                 {"Motor Error: stall;"},
                 0,
                 "Motor Error: stall"},
        // Line ends around the ";" are white space.
        FormCase{"AnswerEndingInCrLf", "!CGra;", ReplyForm::hours(), {"05:40:00.0;\r\n"}, 0, "05:40:00.0"},
        FormCase{"CrLfBeforeTheAnswer", "!GGgr;", ReplyForm::number(), {"\r\n", "12;\r\n"}, 0, "12"},
        FormCase{"CrLfBeforeTheAnswerInOneRead", "!GGgr;", ReplyForm::number(), {"\r\n12;\r\n"}, 0, "12"},
        FormCase{
            "StatusAndAnswerEachEndingInCrLf", "!HGfv;", ReplyForm::text(), {"\x9AStatus;\r\n2.1.0;\r\n"}, 0, "2.1.0"},
        // Texts are UTF-8: a site name or a model may hold any character, but no control byte.
        FormCase{"TextWithTwoByteCharacters", "!SGun1;", ReplyForm::text(), {"Sj\xC3\xB6holm;"}, 0, "Sj\xC3\xB6holm"},
        FormCase{"TextWithThreeByteCharacters",
                 "!SGun1;",
                 ReplyForm::text(),
                 {"\xE6\x9D\xB1\xE4\xBA\xAC \xE2\x82\xAC;"},
                 0,
                 "\xE6\x9D\xB1\xE4\xBA\xAC \xE2\x82\xAC"},
        FormCase{"TextWithAFourByteCharacter",
                 "!HGsm;",
                 ReplyForm::text(),
                 {"Home \xF0\x9F\x94\xAD;"},
                 0,
                 "Home \xF0\x9F\x94\xAD"},
        FormCase{"ControlByteBeforeContinuationBytes", "!HGsm;", ReplyForm::text(), {"A\x01\x80\x80;"}, kOutOfStep, ""},
        FormCase{"CutFourByteCharacter", "!HGsm;", ReplyForm::text(), {"Home \xF0\x9F\x94;"}, kOutOfStep, ""},
        FormCase{"CrLfAloneIsNoAnswer", "!HGfv;", ReplyForm::text(), {"\r\n"}, VORK_TIMEOUT, ""}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// Starts each test on a line that may be out of step, but with the answer to the date format query
// already known. Asking that question again then shows whether replies match their commands.
class LineInStepTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The date format has to be read before the failure below, because the transport can use
        // its reply as a check only once it has seen it.
        port.queueReply("!TGdf;", "dd/mm/yy;");
        bool dayFirst = false;
        ASSERT_EQ(vork.clock.getDateFormat(dayFirst), 0);
        port.queueReply("!CGde;", FakeSerialPort::Response::silence());
        std::string reply;
        ASSERT_EQ(vork.transport.VORKSendCommand("!CGde;", reply, kTimeoutMs, ReplyForm::signedDegrees()), VORK_TIMEOUT);
        // Removes the preparation from the record, so that the tests see only the check and the
        // command that follow.
        port.clearEvents();
    }
};

// The late declination comes before the date format's known answer: once that is back, the
// next command gets its own answer.
TEST_F(LineInStepTest, AfterAFailureTheKnownAnswerComesBackBeforeTheNextCommand)
{
    // The first piece is the late answer to the declination query from SetUp. The check has to
    // read past it until the date format arrives.
    port.queueReply("!TGdf;", FakeSerialPort::Response::inPieces({"+12:15:00;", "dd/mm/yy;"}));
    port.queueReply("!CGra;", "03:30:00.0;");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs, ReplyForm::hours()), 0);
    EXPECT_EQ(reply, "03:30:00.0");
    EXPECT_THAT(port.writes(), ElementsAre("!TGdf;", "!CGra;"));

    // In step again: the next command is sent alone.
    port.clearEvents();
    port.queueReply("!CGra;", "03:30:01.0;");
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs, ReplyForm::hours()), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!CGra;"));
}

// An ordinary exchange treats two answers in one piece as out of step. The check knows which text
// it is waiting for, so it can accept that text behind a late one.
TEST_F(LineInStepTest, TheKnownAnswerMayComeInOnePieceBehindALateOne)
{
    port.queueReply("!TGdf;", "+12:15:00;dd/mm/yy;");
    port.queueReply("!CGra;", "03:30:00.0;");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs, ReplyForm::hours()), 0);
    EXPECT_EQ(reply, "03:30:00.0");
}

// Only the late declination arrives, so the line may still be out of step. The exchange fails with
// the timeout code, and "!CGra;" is never written, which the list of writes confirms.
TEST_F(LineInStepTest, WithoutTheKnownAnswerTheCommandIsNotSent)
{
    port.queueReply("!TGdf;", "+12:15:00;");

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!CGra;", reply, kTimeoutMs, ReplyForm::hours()), VORK_TIMEOUT);
    EXPECT_THAT(port.writes(), ElementsAre("!TGdf;"));
}

// A known answer of an earlier check that comes late is no answer to a later query.
TEST_F(LineInStepTest, ALateKnownAnswerIsNoText)
{
    port.queueReply("!TGdf;", "dd/mm/yy;");
    // The first piece repeats the answer to the check and would pass as a text. It has to be
    // recognised as the known answer and dropped, or the model would read "dd/mm/yy".
    port.queueReply("!HGsm;", FakeSerialPort::Response::inPieces({"dd/mm/yy;", "VORK-SIM;"}));

    std::string reply;
    EXPECT_EQ(vork.transport.VORKSendCommand("!HGsm;", reply, kTimeoutMs, ReplyForm::text()), 0);
    EXPECT_EQ(reply, "VORK-SIM");
}

} // namespace
