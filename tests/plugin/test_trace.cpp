// The trace of every exchange inside the driver: the setting, what the file holds for a session,
// the host's log, and a file that cannot be written.
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "plugin/traced_serial_port.h"

#include "support/host_call_test.h"
#include "support/scratch_folder.h"
#include "vork_version.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{
namespace fs = std::filesystem;

// The direction is "->" for bytes written, "<-" for a reply and "==" for a line that is neither,
// such as the heading.
struct TraceLine
{
    std::string direction;
    std::string text;
};

// The lines of a trace, each checked for the time stamp vorksim --replay reads.
std::vector<TraceLine> traceLines(const std::string& path)
{
    // The whole line has to match, for example "2024-03-05 21:07:03.250 -> !AGas;". The text after
    // the direction may be empty.
    const std::regex form(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (->|<-|==) (.*))");
    std::vector<TraceLine> lines;
    const std::string text = fileText(path);
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = text.find('\n', start);
        // If the last line has no newline, end is npos and substr() stops at the end of the text,
        // so an unfinished line is checked as well.
        const std::string line = text.substr(start, end - start);
        std::smatch parts;
        if (std::regex_match(line, parts, form))
            lines.push_back({parts[2], parts[3]});
        else
            ADD_FAILURE() << "not a trace line: " << line;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> textsOf(const std::vector<TraceLine>& lines, const std::string& direction)
{
    std::vector<std::string> texts;
    for (const TraceLine& line : lines)
        if (line.direction == direction)
            texts.push_back(line.text);
    return texts;
}

// Puts raw bytes through the same conversion as the trace, so that written bytes can be compared
// with its lines. A byte such as B1 appears there as "<B1>".
std::string traceTextOf(const std::string& bytes)
{
    return linetrace::text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

FakeHostOptions tracedIn(const ScratchFolder& folder, bool traceOn)
{
    FakeHostOptions options;
    options.configFolder = folder.path();
    options.traceExchanges = traceOn;
    return options;
}

// WithScratchFolder has to stay the first base. Bases are constructed in the order listed, and the
// folder's path is needed for the options handed to HostCallTest.
class TracedHostTest : public WithScratchFolder, public HostCallTest
{
protected:
    TracedHostTest() : HostCallTest(tracedIn(folder, true)) {}

    std::string tracePath() const { return folder / "VORK-trace.txt"; }
};

// The heading is written at creation, before any link, and the setting is read just once.
TEST_F(TracedHostTest, TheSettingReadAtCreationStartsTheTraceAndTheLogNamesTheFile)
{
    EXPECT_THAT(host.settingsStore->calls(), ElementsAre("readInt VORKMount TraceExchanges"));
    EXPECT_THAT(logLines(), ElementsAre("VORK trace: writing every exchange to " + tracePath()));
    const std::vector<TraceLine> lines = traceLines(tracePath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].direction, "==");
    // The host counts longitude to the west and the trace to the east. Turning the sign of 0.0
    // gives negative zero, which is printed as -0.000000.
    EXPECT_EQ(lines[0].text, "VORK trace of the VORK X2 plugin " VORK_VERSION_TEXT
                             ", German equatorial (asymmetrical) mount; TheSkyX's time 2024-03-05T20:07:03Z; TheSkyX's "
                             "site latitude 0.000000, longitude "
                             "-0.000000 (east), time zone 0.00 h");
}

// Every byte the driver wrote is in the trace, in order, and after each the reply the port gave.
TEST_F(TracedHostTest, ASessionLeavesEveryExchangeInOrder)
{
    scriptHealthyController(port());
    port().setStandingReply("!CGra;", "05:34:59.5;");
    port().setStandingReply("!CGde;", "-12:30:00;");
    ASSERT_EQ(mount().establishLink(), 0);
    double ra = 0, dec = 0;
    ASSERT_EQ(mount().raDec(ra, dec), 0);
    ASSERT_EQ(mount().terminateLink(), 0);

    const std::vector<TraceLine> lines = traceLines(tracePath());
    std::vector<std::string> written;
    for (const std::string& bytes : writes())
        written.push_back(traceTextOf(bytes));
    EXPECT_EQ(textsOf(lines, "->"), written);
    // Guards the access to lines[1] and lines.back() below, since a failed ASSERT ends the test.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "open /dev/cu.KeySerial1 19200 baud -DTR_CONTROL 1");
    EXPECT_EQ(lines.back().text, "close");
    const std::vector<std::pair<std::string, std::string>> exchanges = {
        {"<B1>", "<8F>"}, {"!QDcn;", "OK;"}, {"!ACst;", "Yes;"}, {"!CGra;", "05:34:59.5;"}, {"!CGde;", "-12:30:00;"}};
    for (const auto& [command, reply] : exchanges)
    {
        SCOPED_TRACE(command);
        // Finds the first time the command was written. The line right after it must be its reply,
        // so the ASSERT also requires that such a line exists.
        std::size_t at = 0;
        while (at < lines.size() && !(lines[at].direction == "->" && lines[at].text == command))
            ++at;
        ASSERT_LT(at + 1, lines.size());
        EXPECT_EQ(lines[at + 1].direction, "<-");
        EXPECT_EQ(lines[at + 1].text, reply);
    }
}

// The fixture's own driver is still alive and has its trace open while the second one is created
// in the same folder.
TEST_F(TracedHostTest, ACreationWhileAnEarlierTraceIsThereKeepsItAsThePreviousOne)
{
    const std::string earlier = fileText(tracePath());
    FakeHost again(tracedIn(folder, true));

#ifdef _WIN32
    // Windows renames no file that is open: the earlier trace stays whole, the second is not written.
    EXPECT_EQ(fileText(tracePath()), earlier);
    EXPECT_FALSE(std::filesystem::exists(folder / "VORK-trace-previous.txt"));
#else
    EXPECT_EQ(fileText(folder / "VORK-trace-previous.txt"), earlier);
    // The new file starts over with only its heading; nothing is appended to the earlier trace.
    EXPECT_EQ(traceLines(tracePath()).size(), 1u);
#endif
}

class UntracedHostTest : public WithScratchFolder, public HostCallTest
{
protected:
    UntracedHostTest() : HostCallTest(tracedIn(folder, false)) {}
};

// The setting is read although the trace is off, but linking and reading a position leave the
// folder empty.
TEST_F(UntracedHostTest, IsTheDefaultAndWritesNoFileAndNoLogLine)
{
    ASSERT_EQ(host.link(), 0);
    double ra = 0, dec = 0;
    mount().raDec(ra, dec);

    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_THAT(logLines(), IsEmpty());
    EXPECT_THAT(host.settingsStore->calls(), Contains("readInt VORKMount TraceExchanges"));
}

struct UnwritableCase
{
    const char* name;
    // The folder the host gives, below the scratch folder; null for an empty text.
    const char* folder;
    // The word FOLDER is replaced by the scratch folder's path when the test runs, because the
    // path is not known when the cases are listed.
    const char* reason;
};

void PrintTo(const UnwritableCase& unwritable, std::ostream* out)
{
    *out << unwritable.name;
}

class UnwritableTraceTest : public ::testing::TestWithParam<UnwritableCase>
{
};

// The failure is met and logged when the driver is created. Linking and reading a position then
// work as usual and add no second log line.
TEST_P(UnwritableTraceTest, GivesOneLogLineAndTheDriverGoesOnWithoutTheTrace)
{
    ScratchFolder scratch;
    FakeHostOptions options = tracedIn(scratch, true);
    options.configFolder = GetParam().folder ? scratch / GetParam().folder : "";
    const std::string reason = std::regex_replace(GetParam().reason, std::regex("FOLDER"), scratch.path());
    FakeHost host(options);

    ASSERT_THAT(host.logger->lines(), ElementsAre("VORK trace: " + reason + "; the driver goes on without the trace"));
    EXPECT_EQ(host.link(), 0);
    host.serialPort->setStandingReply("!CGra;", "05:34:59.5;");
    host.serialPort->setStandingReply("!CGde;", "-12:30:00;");
    double ra = 0, dec = 0;
    EXPECT_EQ(host.mount().raDec(ra, dec), 0);
    EXPECT_THAT(host.serialPort->writes(), ElementsAre("!CGra;", "!CGde;"));
    EXPECT_EQ(host.logger->lines().size(), 1u);
    // A missing folder is not created for the sake of the trace.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableTraceTest,
    ::testing::Values(UnwritableCase{"NoSuchFolder", "missing",
                                     "cannot create FOLDER/missing/VORK-trace.txt: No such file or directory"},
                      UnwritableCase{"NoFolderGiven", nullptr, "TheSkyX gives no folder for configuration files"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// A trace file that fails in the middle of a session: a full disk, or a previous file that cannot be replaced.
TEST(TracedSerialPortTest, AFileThatFailsIsNamedOnceAndThePortGoesOnUntraced)
{
    ScratchFolder folder;
    FakeSerialPort hostPort;
    hostPort.setDefaultReply("OK;");
    FakeLogger logger;
    // The port keeps using hostPort and the logger, so both are declared before it and outlive it.
    // With 64 as the last argument, ten short commands are enough to make it replace the previous
    // file.
    TracedSerialPort port(hostPort, folder / "trace.txt", folder / "previous", nullptr, &logger, 64);
    std::string error;
    ASSERT_TRUE(port.start(error)) << error;
    // A directory with something in it cannot be removed like a file, so replacing the previous
    // trace fails. It is made after start() has succeeded, which puts the failure among the
    // writes.
    fs::create_directory(folder / "previous");
    writeFileText(folder / "previous/inside", "x");

    std::string command = "!AGas;";
    // Every write has to succeed with its full count, including the one during which the trace
    // fails and those after it.
    for (int i = 0; i < 10; ++i)
    {
        unsigned long written = 0;
        EXPECT_EQ(port.writeFile(&command[0], command.size(), written), 0);
        EXPECT_EQ(written, command.size());
    }

    EXPECT_EQ(hostPort.writes().size(), 10u);
    // One line for ten writes: after the first failure the port stops tracing and does not try
    // again.
    ASSERT_EQ(logger.lines().size(), 1u);
    EXPECT_THAT(logger.lines()[0], HasSubstr("VORK trace: cannot remove " + (folder / "previous")));
    EXPECT_THAT(logger.lines()[0], HasSubstr("the trace stops here, the driver goes on without it"));
    EXPECT_FALSE(port.isTracing());
}

} // namespace
