/*
 * Collects benchmark results as rows of finished text and prints them as one Markdown table. The
 * library calls ReportRuns as results come in, which fills rows, and Finalize once at the end,
 * which prints them. An error also sets anyError, which decides the exit status of the program.
 */
#include "table_reporter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace
{
std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Picks the unit by size: 0.000025 s becomes 25.00 µs and 0.0255 s becomes 25.5 ms.
std::string duration(double seconds)
{
    if (seconds < 1e-6)
        return formatted("%.0f ns", seconds * 1e9);
    if (seconds < 1e-3)
        return formatted("%.2f µs", seconds * 1e6);
    return formatted("%.1f ms", seconds * 1e3);
}

// Null when the benchmark did not set the counter; otherwise it points into run and is valid only
// as long as run is.
const double* counterValue(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? nullptr : &found->second.value;
}

std::string counterText(const benchmark::BenchmarkReporter::Run& run, const char* name, const char* format)
{
    const double* value = counterValue(run, name);
    return value ? formatted(format, *value) : "—";
}
} // namespace

TableReporter::TableReporter()
{
    SetOutputStream(&std::cerr);
}

void TableReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports)
    {
        if (run.error_occurred)
        {
            anyError = true;
            std::string message = run.error_message;
            std::replace(message.begin(), message.end(), '\n', ' ');
            // Repetitions that fail one after another share a single error row. Line breaks in the
            // message were replaced above because they would break the table row.
            if (rows.empty() || rows.back().operation != run.run_name.function_name)
                rows.push_back({run.run_name.function_name, "", "", "", "error: " + message, "", "", ""});
            continue;
        }
        // A repeated benchmark also delivers its mean and deviation; only the median gets a row.
        // One that ran once has no median, so its single run is used.
        const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
        if (!single && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
            continue;

        // The time comes in the run's own unit: 25 ms divided by 1000 gives 0.025 s.
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Row row{run.run_name.function_name,
                counterText(run, counter::exchanges, "%.0f"),
                counterText(run, counter::bytes, "%.0f"),
                "—",
                duration(seconds),
                "—",
                "—",
                counterText(run, counter::allocations, "%.1f")};
        // A measured 26 ms against a bound of 25 ms gives 1.040. Without a positive bound both
        // columns keep their dash.
        if (const double* bound = counterValue(run, counter::lowerBoundMs); bound && *bound > 0.0)
        {
            row.lowerBound = duration(*bound / 1e3);
            row.ratio = formatted("%.3f", seconds * 1e3 / *bound);
        }
        if (const double* cpu = counterValue(run, counter::cpuMs))
            row.cpu = duration(*cpu / 1e3);
        rows.push_back(row);
    }
}

void TableReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::cout << "| operation | exchanges | bytes | lower bound | measured median | ratio | CPU | allocations |\n"
              << "|---|--:|--:|--:|--:|--:|--:|--:|\n";
    for (const Row& row : rows)
        std::cout << "| " << row.operation << " | " << row.exchanges << " | " << row.bytes << " | " << row.lowerBound
                  << " | " << row.median << " | " << row.ratio << " | " << row.cpu << " | " << row.allocations
                  << " |\n";
    std::cout.flush();
}
