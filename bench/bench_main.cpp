// The one main() of every benchmark program: engine log lines would
// drown the figures, so the console copy is off.
#include <benchmark/benchmark.h>

#include "engine/log/log.h"

int main(int argc, char** argv) {
    engine::SetConsoleLog(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
