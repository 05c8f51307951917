#ifndef VORK_BENCH_TABLE_REPORTER_H
#define VORK_BENCH_TABLE_REPORTER_H

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Counters the benchmarks set and the table shows.
namespace counter
{
constexpr const char* exchanges = "exchanges";
constexpr const char* bytes = "bytes";             // command and reply bytes on the line
constexpr const char* lowerBoundMs = "bound_ms";   // least time the protocol allows
constexpr const char* allocations = "allocations"; // heap allocations per call
constexpr const char* cpuMs = "cpu_ms";            // CPU time of the calling thread per call
} // namespace counter

// Shows the usual console output on standard error and, at the end, one table of
// the medians on standard output (Markdown).
class TableReporter : public benchmark::ConsoleReporter
{
public:
    TableReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;
    // Whether a benchmark ended with an error.
    bool failed() const { return anyError; }

private:
    struct Row
    {
        std::string operation;
        std::string exchanges;
        std::string bytes;
        std::string lowerBound;
        std::string median;
        std::string ratio;
        std::string cpu;
        std::string allocations;
    };

    std::vector<Row> rows;
    bool anyError = false;
};

#endif
