#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "doc_samples.h"
#include "serial_ports.h"
#include "x2host_run.h"

namespace
{

const std::string kX2hostReadme = VORK_SOURCE_DIR "/tools/x2host/README.md";

// The lines "ports" prints for the ports of this machine.
std::vector<std::string> portLinesHere()
{
    std::vector<std::string> lines = textLines(portsReport(serialPortsPresent(), std::nullopt, ""));
    lines.pop_back();
    return lines;
}

} // namespace

// The samples of short runs, each run here as the document shows it.
TEST(DocSamples, TheTraceSampleIsWhatATracedSessionPrints)
{
    // A mount that tracks from the start is where it was however long the link took.
    const HostRun run =
        runX2host({"--simulate", "--sim-arg=--tracking", "--sim-arg=sidereal", "--trace", "connect; position"});
    EXPECT_EQ(run.status, 0) << run.output;
    expectDocumentSampleMatches(
        kX2hostReadme,
        "$ build/tools/x2host/x2host --simulate --sim-arg=--tracking --sim-arg=sidereal --trace \"connect; position\"",
        run.output);
}

TEST(DocSamples, ThePortsSampleIsWhatPortsPrintsOnTheBuildMachine)
{
    const std::string firstLine = "$ build/tools/x2host/x2host --simulate ports";
    const std::vector<std::string> sample = documentSample(readDocument(kX2hostReadme), firstLine);
    const auto listing = std::find(sample.begin(), sample.end(), "> ports");
    const auto listingEnd = std::find_if(
        listing, sample.end(), [](const std::string& line) { return line.rfind("the plug-in opens", 0) == 0; });
    ASSERT_NE(listingEnd, sample.end());
    if (std::vector<std::string>(listing + 1, listingEnd) != portLinesHere())
        GTEST_SKIP() << "this machine has other serial ports than the sample's build machine";
    const HostRun run = runX2host({"--simulate", "ports"});
    EXPECT_EQ(run.status, 0) << run.output;
    expectDocumentSampleMatches(kX2hostReadme, firstLine, run.output);
}

TEST(DocSamples, TheRefusedGotoSampleIsWhatAGotoOnAParkedControllerPrints)
{
    const HostRun run = runX2host({"--simulate", "--sim-arg=--parked", "--sim-arg=yes", "connect; goto 12 +10"});
    EXPECT_EQ(run.status, 1) << run.output;
    expectDocumentSampleMatches(
        VORK_SOURCE_DIR "/docs/troubleshooting.md",
        "$ build/tools/x2host/x2host --simulate --sim-arg=--parked --sim-arg=yes \"connect; goto 12 +10\"", run.output);
}

// The replay test keeps docs/doctor-report.txt what the tools print; the README shows that file.
TEST(DocSamples, TheDoctorSampleIsTheRecordedReport)
{
    const std::vector<std::string> report = textLines(readDocument(VORK_SOURCE_DIR "/docs/doctor-report.txt"));
    ASSERT_FALSE(report.empty());
    std::vector<std::string> sample = documentSample(readDocument(kX2hostReadme), report.front());
    sample.insert(sample.begin(), report.front());
    EXPECT_EQ(sample, report);
}
