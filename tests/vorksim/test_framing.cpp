/*
 * Feeds byte streams to a Framer and checks how it cuts them. Complete commands come out as
 * Command, a closed but invalid one as Malformed, and bytes that belong to no whole command as
 * Fragment; in these cases each Malformed or Fragment frame adds one to framingErrors(). A table
 * covers streams handed over in a single call, and separate tests cover split reads, overlong
 * input, reset() and printable().
 */
#include <gtest/gtest.h>

#include "framing.h"

using vorksim::Frame;
using vorksim::Framer;

namespace
{

struct FramingCase
{
    // Becomes the suffix of the generated test's name, so it must be unique and hold nothing but
    // letters, digits and underscores.
    const char* name;
    std::string stream;
    std::vector<std::pair<Frame::Kind, std::string>> frames;
    std::uint64_t errors;
};

// Reduces frames to pairs, in order, because gtest can compare and print vectors of pairs without
// needing operators on Frame.
std::vector<std::pair<Frame::Kind, std::string>> kinds(const std::vector<Frame>& frames)
{
    std::vector<std::pair<Frame::Kind, std::string>> result;
    for (const Frame& frame : frames)
        result.emplace_back(frame.kind, frame.bytes);
    return result;
}

class FramingTest : public testing::TestWithParam<FramingCase>
{
};

TEST_P(FramingTest, CutsTheStreamIntoCommandsAndCountsEverythingElse)
{
    const FramingCase& c = GetParam();
    Framer framer;
    EXPECT_EQ(kinds(framer.feed(c.stream.data(), c.stream.size())), c.frames);
    EXPECT_EQ(framer.framingErrors(), c.errors);
}

const auto Command = Frame::Kind::Command;
const auto Malformed = Frame::Kind::Malformed;
const auto Fragment = Frame::Kind::Fragment;

// A new '!' or the byte \xB1 ends an open command early: "!CG!AGas;" gives the Fragment "!CG", one
// error, and then an intact command. Adjacent stray bytes count once, so "\r\n" is one error, not
// two.
INSTANTIATE_TEST_SUITE_P(
    Streams, FramingTest,
    testing::Values(FramingCase{"plain", "!AGas;", {{Command, "!AGas;"}}, 0},
                    FramingCase{"mode_entry", "\xB1", {{Command, "\xB1"}}, 0},
                    FramingCase{"argument_with_punctuation",
                                "!NSamFull(GEM);!SSo171:03:32W;",
                                {{Command, "!NSamFull(GEM);"}, {Command, "!SSo171:03:32W;"}},
                                0},
                    FramingCase{"mixed_commands", "!CG!AGas;", {{Fragment, "!CG"}, {Command, "!AGas;"}}, 1},
                    FramingCase{"mode_entry_inside_a_command",
                                "!AG\xB1!AGas;",
                                {{Fragment, "!AG"}, {Command, "\xB1"}, {Command, "!AGas;"}},
                                1},
                    FramingCase{"stray_bytes", "\r\n!AGas;", {{Fragment, "\r\n"}, {Command, "!AGas;"}}, 1},
                    FramingCase{"no_letters", "!12;", {{Malformed, "!12;"}}, 1},
                    FramingCase{"empty_command", "!;", {{Malformed, "!;"}}, 1},
                    FramingCase{"control_byte_in_argument", "!AG\x01s;", {{Malformed, "!AG\x01s;"}}, 1},
                    FramingCase{"byte_above_ascii_in_argument", "!CStr\xC3\xA9;", {{Malformed, "!CStr\xC3\xA9;"}}, 1}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

TEST(Framing, CommandSplitOverSeveralReadsIsWhole)
{
    Framer framer;
    EXPECT_TRUE(framer.feed("!CS", 3).empty());
    EXPECT_EQ(framer.pendingBytes(), 3u);
    // The first read left three bytes pending, and this one must continue them rather than start a
    // new frame.
    auto frames = framer.feed("tr05:34:59.5;", 13);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].kind, Frame::Kind::Command);
    EXPECT_EQ(frames[0].bytes, "!CStr05:34:59.5;");
    EXPECT_EQ(framer.framingErrors(), 0u);
}

TEST(Framing, OverlongCommandIsOneErrorAndTheNextCommandStillFrames)
{
    Framer framer;
    std::string stream = "!" + std::string(3 * Framer::kMaxCommandLength, 'A') + ";!AGas;";
    auto frames = framer.feed(stream.data(), stream.size());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].kind, Frame::Kind::Fragment);
    // The frame is capped, and the excess up to the ';' is dropped without further frames or
    // errors.
    EXPECT_LE(frames[0].bytes.size(), Framer::kMaxCommandLength);
    EXPECT_EQ(frames[1].bytes, "!AGas;");
    EXPECT_EQ(framer.framingErrors(), 1u);
}

TEST(Framing, ResetCountsTheUnfinishedCommand)
{
    Framer framer;
    framer.feed("!CGr", 4);
    auto frames = framer.reset();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, "!CGr");
    EXPECT_EQ(framer.framingErrors(), 1u);
    // A second reset has nothing left to give up, so the count stays at 1.
    EXPECT_TRUE(framer.reset().empty());
    EXPECT_EQ(framer.feed("!AGas;", 6).size(), 1u);
    EXPECT_EQ(framer.framingErrors(), 1u);
}

TEST(Framing, PrintableEscapesBytesOutsideAscii)
{
    // The backslash is escaped although it is printable ASCII, so an escape in the output can't be
    // confused with input text.
    EXPECT_EQ(vorksim::printable("\xB1!AGas;\\\n"), "\\xB1!AGas;\\x5C\\x0A");
}

} // namespace
