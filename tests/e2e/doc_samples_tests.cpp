#include <gtest/gtest.h>

#include <glob.h>

#include "doc_samples.h"
#include "x2host_run.h"

namespace
{

const std::string kX2hostReadme = VORK_SOURCE_DIR "/tools/x2host/README.md";

bool anySerialPortPresent()
{
    glob_t found{};
    bool any = false;
    for (const char* pattern : {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/serial/by-id/*"})
    {
        any = any || glob(pattern, 0, nullptr, &found) == 0;
        globfree(&found);
    }
    return any;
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

TEST(DocSamples, ThePortsSampleIsWhatPortsPrintsWithoutAnAdapter)
{
    if (anySerialPortPresent())
        GTEST_SKIP() << "this machine has a serial port; the sample shows one without";
    const HostRun run = runX2host({"--simulate", "ports"});
    EXPECT_EQ(run.status, 0) << run.output;
    expectDocumentSampleMatches(kX2hostReadme, "$ build/tools/x2host/x2host --simulate ports", run.output);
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
