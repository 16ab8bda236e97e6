// What the pictures add to the package build: makemedia's rasterising of
// every picture content/pictures lists (target: under 30 s, the whole of
// what the pictures add; packing their PNGs is measured with the bundles).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "tools/makemedia/pictures.h"

namespace {

namespace fs = std::filesystem;

void BM_RasteriseEveryPicture(benchmark::State& state) {
    const fs::path out = fs::temp_directory_path() / "pictures_bench";
    int count = 0;
    for (auto _ : state) {
        count = 0;
        if (!pictures::MakeAll(fs::path(SHELF_SOURCE_DIR) / "content/pictures", out, count)) {
            state.SkipWithError("a picture failed");
            break;
        }
    }
    state.counters["pictures"] = count;
    std::error_code ec;
    fs::remove_all(out, ec);
}
BENCHMARK(BM_RasteriseEveryPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
