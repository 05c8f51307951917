// The trace's line form, and the trace file: bounded, kept as two files, never written through
// something planted under its names.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controller/line_trace.h"

#include "support/scratch_folder.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{
namespace fs = std::filesystem;

// The input is a std::string because it may hold a zero byte, which a plain C string could not
// carry.
struct TextCase
{
    const char* name;
    std::string bytes;
    const char* text;
};

class LineTraceTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(LineTraceTextTest, ShowsPrintableBytesAsTheyAreAndEveryOtherAsHex)
{
    const std::string& bytes = GetParam().bytes;
    // The cast gives the bytes as 0 to 255; plain char may be signed, and 0xB1 would then be a
    // negative number.
    EXPECT_EQ(linetrace::text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), GetParam().text);
}

// The opening bracket is escaped although it is printable, so a "<" in the output marks an escape
// and the original bytes can be told from it; ">" needs no escape. Space and "~" are the first and
// last printable ASCII characters. The zero byte case passes its length, since the literal alone
// would end at the zero. A two-byte UTF-8 character shows as two separate escapes.
INSTANTIATE_TEST_SUITE_P(Bytes, LineTraceTextTest,
                         ::testing::Values(TextCase{"Command", "!AGas;", "!AGas;"},
                                           TextCase{"ModeEntryAndAnswer", "\xB1\x8F", "<B1><8F>"},
                                           TextCase{"OpeningBracketIsEscaped", "<a>", "<3C>a>"},
                                           TextCase{"LineEnds", "OK;\r\n", "OK;<0D><0A>"},
                                           TextCase{"ZeroByteAndDelete", std::string("\0\x7f", 2), "<00><7F>"},
                                           TextCase{"PrintableEdges", " ~", " ~"},
                                           TextCase{"Utf8IsBytes", "\xC2\xB0", "<C2><B0>"}),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(LineTraceLineTest, IsTheLocalTimeToTheMillisecondTheDirectionAndTheText)
{
    for (const char* direction : {linetrace::kWritten, linetrace::kRead, linetrace::kNote})
    {
        const std::string line = linetrace::line(direction, "!AGas;");
        // regex_match must cover the whole line, so extra text or a missing newline fails. The
        // direction mark goes into the pattern unescaped: a new mark with characters special to
        // regular expressions would have to be escaped here.
        EXPECT_TRUE(std::regex_match(
            line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )" + std::string(direction) + " !AGas;\n")))
            << line;
    }
}

// Splits the file's text at newlines and drops them. A closing newline adds no empty line at the
// end, and a last line without one is still returned: "a\nb" gives a and b.
std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    const std::string text = fileText(path);
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Lines of a fixed length, numbered so that each can be told apart.
std::string numberedLine(int number, std::size_t length)
{
    // The length includes the newline: for 30 the text is padded with dots to 29 characters and
    // the newline is the thirtieth. A length shorter than the prefix would cut off the number.
    std::string line = "line " + std::to_string(number) + " ";
    line.resize(length - 1, '.');
    return line + "\n";
}

// Gives each test its own scratch folder and the two names the trace uses in it.
class TraceFileTest : public ::testing::Test
{
protected:
    std::string current() const { return folder / "trace.txt"; }
    std::string previous() const { return folder / "trace-previous.txt"; }
    // Without a firstLine the files hold just the lines written, which keeps the byte counts in
    // the tests exact.
    TraceFile traceFile(std::uintmax_t bound, TraceFile::FirstLine firstLine = nullptr) const
    {
        return TraceFile(current(), previous(), std::move(firstLine), bound);
    }

    ScratchFolder folder;
};

// How many numbered lines are written, and which of them each of the two files must hold
// afterwards.
struct RotationCase
{
    const char* name;
    int lines;
    std::vector<int> inCurrent;
    std::vector<int> inPrevious;
};

class TraceFileRotationTest : public TraceFileTest, public ::testing::WithParamInterface<RotationCase>
{
};

// Three 30-byte lines fit a bound of 100 bytes; the fourth starts a new file.
TEST_P(TraceFileRotationTest, KeepsTheLatestLinesWholeInTwoFilesWithinTheBound)
{
    constexpr std::uintmax_t bound = 100;
    TraceFile trace = traceFile(bound);
    std::string error;
    ASSERT_TRUE(trace.open(error)) << error;
    for (int number = 1; number <= GetParam().lines; ++number)
        ASSERT_TRUE(trace.write(numberedLine(number, 30), error)) << error;

    // linesOf drops the newline, so the expected lines are cut to their first 29 characters to
    // match.
    const auto expected = [](const std::vector<int>& numbers)
    {
        std::vector<std::string> lines;
        for (int number : numbers)
            lines.push_back(numberedLine(number, 30).substr(0, 29));
        return lines;
    };
    EXPECT_THAT(linesOf(current()), ElementsAreArray(expected(GetParam().inCurrent)));
    EXPECT_THAT(linesOf(previous()), ElementsAreArray(expected(GetParam().inPrevious)));
    EXPECT_LE(fs::file_size(current()), bound);
}

// A new file starts when the next line would not fit, not when the bound is reached: after three
// lines (90 bytes) nothing has moved yet. With seven lines the files are 1 to 3, 4 to 6 and 7, and
// the oldest of the three is gone. Twelve lines end with a full current file, as no thirteenth
// line has pushed it aside.
INSTANTIATE_TEST_SUITE_P(
    Lines, TraceFileRotationTest,
    ::testing::Values(RotationCase{"None", 0, {}, {}}, RotationCase{"UpToTheBound", 3, {1, 2, 3}, {}},
                      RotationCase{"OnePast", 4, {4}, {1, 2, 3}}, RotationCase{"TwoFilesPast", 7, {7}, {4, 5, 6}},
                      RotationCase{"ManyPast", 12, {10, 11, 12}, {7, 8, 9}}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

TEST_F(TraceFileTest, ALineLongerThanTheBoundStandsAloneInAFileOfItsOwn)
{
    TraceFile trace = traceFile(100);
    std::string error;
    ASSERT_TRUE(trace.open(error)) << error;
    ASSERT_TRUE(trace.write(numberedLine(1, 30), error));
    ASSERT_TRUE(trace.write(numberedLine(2, 250), error));
    ASSERT_TRUE(trace.write(numberedLine(3, 30), error));

    EXPECT_EQ(fileText(previous()), numberedLine(2, 250));
    EXPECT_EQ(fileText(current()), numberedLine(3, 30));
}

TEST_F(TraceFileTest, EveryFileStartsWithItsFirstLineMadeWhenItStarts)
{
    int made = 0;
    TraceFile trace = traceFile(100, [&made] { return "file " + std::to_string(++made); });
    std::string error;
    ASSERT_TRUE(trace.open(error)) << error;
    for (int number = 1; number <= 4; ++number)
        ASSERT_TRUE(trace.write(numberedLine(number, 30), error)) << error;

    const std::vector<std::string> previousLines = linesOf(previous());
    const std::vector<std::string> currentLines = linesOf(current());
    ASSERT_EQ(previousLines.size(), 3u);
    EXPECT_THAT(previousLines[0], HasSubstr(" == file 1"));
    ASSERT_EQ(currentLines.size(), 3u);
    EXPECT_THAT(currentLines[0], HasSubstr(" == file 2"));
    EXPECT_EQ(currentLines[1] + "\n", numberedLine(3, 30));
}

// Opening moves the files along even when the current one is far below the bound. What was the
// previous file before, "the run before", is lost.
TEST_F(TraceFileTest, OpeningMakesTheFileOfTheLastRunThePreviousOne)
{
    writeFileText(current(), "last run\n");
    writeFileText(previous(), "the run before\n");
    TraceFile trace = traceFile(TraceFile::kBoundBytes);
    std::string error;

    ASSERT_TRUE(trace.open(error)) << error;
    ASSERT_TRUE(trace.write("this run\n", error));

    EXPECT_EQ(fileText(previous()), "last run\n");
    EXPECT_EQ(fileText(current()), "this run\n");
}

constexpr const char* kNoLinks = "this system makes no symbolic link here (Windows: only with a privilege)";

// A symbolic link at `at` leading to `target`; false where the system makes none.
bool plantedLink(const std::string& target, const std::string& at)
{
    // The overload with an error code doesn't throw when the system refuses the link, so the
    // caller can skip the test.
    std::error_code error;
    fs::create_symlink(target, at, error);
    return !error;
}

// Says under which of the two names a link is planted before the trace is opened.
struct PlantedCase
{
    const char* name;
    bool atCurrent;
    bool atPrevious;
};

class TraceFilePlantedLinkTest : public TraceFileTest, public ::testing::WithParamInterface<PlantedCase>
{
};

// Someone who may write into the user's folder leaves links there that lead to another file.
TEST_P(TraceFilePlantedLinkTest, TheFileALinkLeadsToIsNeverWritten)
{
    const std::string victim = folder / "victim.txt";
    writeFileText(victim, "keep me\n");
    // Just the links the case asks for are made; if the system refuses one, the case is skipped,
    // as it would prove nothing without it.
    if ((GetParam().atCurrent && !plantedLink(victim, current())) ||
        (GetParam().atPrevious && !plantedLink(victim, previous())))
        GTEST_SKIP() << kNoLinks;
    TraceFile trace = traceFile(100);
    std::string error;

    ASSERT_TRUE(trace.open(error)) << error;
    // Eight lines at three to a file make two moves after the opening, 1 to 3, 4 to 6, then 7 and
    // 8. Both names are therefore replaced several times while the links could still do harm.
    for (int number = 1; number <= 8; ++number)
        ASSERT_TRUE(trace.write(numberedLine(number, 30), error)) << error;
    trace.close();

    EXPECT_EQ(fileText(victim), "keep me\n");
    // Beyond the victim's text staying the same, no link may be left under either name, or a later
    // write could still go through it.
    EXPECT_FALSE(fs::is_symlink(current()));
    EXPECT_FALSE(fs::is_symlink(previous()));
    EXPECT_EQ(fileText(current()), numberedLine(7, 30) + numberedLine(8, 30));
}

INSTANTIATE_TEST_SUITE_P(Links, TraceFilePlantedLinkTest,
                         ::testing::Values(PlantedCase{"AtTheFile", true, false},
                                           PlantedCase{"AtThePreviousFile", false, true},
                                           PlantedCase{"AtBoth", true, true}),
                         [](const ::testing::TestParamInfo<PlantedCase>& info)
                         { return std::string(info.param.name); });

// A check for existence that follows links finds nothing here, so a plain open for writing would
// create the link's target. The link itself has to be moved out of the way first.
TEST_F(TraceFileTest, ALinkThatLeadsNowhereIsMovedAsideNotFollowed)
{
    const std::string nowhere = folder / "created-through-the-link.txt";
    if (!plantedLink(nowhere, current()))
        GTEST_SKIP() << kNoLinks;
    TraceFile trace = traceFile(100);
    std::string error;

    ASSERT_TRUE(trace.open(error)) << error;
    ASSERT_TRUE(trace.write("first\n", error));

    // symlink_status doesn't follow links, so anything created under that name would be seen, even
    // another link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    EXPECT_EQ(fileText(current()), "first\n");
}

// The names are relative to the scratch folder. prepare is a plain function pointer, so the
// lambdas given for it can't capture and get the folder as their argument.
struct FailureCase
{
    const char* name;
    const char* file;
    const char* previousFile;
    // Prepares the folder; returns what the reason must say.
    std::string (*prepare)(const ScratchFolder& folder);
};

class TraceFileFailureTest : public TraceFileTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(TraceFileFailureTest, OpeningFailsWithTheReasonAndLeavesTheTraceClosed)
{
    // The folder is prepared before the trace opens, and the expected reason is built there
    // because it contains the path of the scratch folder.
    const std::string reason = GetParam().prepare(folder);
    TraceFile trace(folder / GetParam().file, folder / GetParam().previousFile, nullptr, 100);
    std::string error;

    EXPECT_FALSE(trace.open(error));

    EXPECT_THAT(error, HasSubstr(reason));
    EXPECT_FALSE(trace.isOpen());
    // A separate string is used for the write, so its message can't be the one left over from
    // open.
    std::string writeError;
    EXPECT_FALSE(trace.write("line\n", writeError));
    EXPECT_THAT(writeError, Not(IsEmpty()));
}

// In the first case the parent folder is missing, so the file can't be created. In the second a
// folder stands where the previous file belongs; the file inside matters, since a plain remove
// would succeed on an empty folder.
INSTANTIATE_TEST_SUITE_P(Folders, TraceFileFailureTest,
                         ::testing::Values(FailureCase{"NoSuchFolder", "missing/trace.txt",
                                                       "missing/trace-previous.txt",
                                                       [](const ScratchFolder& folder) {
                                                           return "cannot create " + (folder / "missing/trace.txt") +
                                                                  ": No such file or directory";
                                                       }},
                                           FailureCase{"PreviousIsAFolderWithFiles", "trace.txt", "trace-previous.txt",
                                                       [](const ScratchFolder& folder)
                                                       {
                                                           fs::create_directory(folder / "trace-previous.txt");
                                                           writeFileText(folder / "trace-previous.txt/inside", "x");
                                                           return "cannot remove " + (folder / "trace-previous.txt");
                                                       }}),
                         [](const ::testing::TestParamInfo<FailureCase>& info)
                         { return std::string(info.param.name); });

} // namespace
