/*
 * Runs the registered benchmarks through TableReporter and exits with 1 on an unrecognized
 * argument or a failed benchmark.
 */
#include <benchmark/benchmark.h>

#include "table_reporter.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
