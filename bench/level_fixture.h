// The headless level world the level benchmarks share: a packed bundle of
// shelf, room, platform and product models, the level tables in memory, the
// player records and the UI layers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench_level {

inline constexpr double kDt = 1.0 / 60.0;

struct LevelShape {
    std::string dirName;            // under the temporary directory
    int shelves = 6;
    int productIds = 6;             // two groups of each
    int level = 1;                  // the fixed level the tables describe
    int stages = 1;                 // its stages, one table row each
    std::vector<int> layers{0, 1, 4};  // plain UI layers besides the stack layer 3
};

class LevelFixture {
public:
    // False when the bundle, the records or the tables could not be made.
    bool Open(const LevelShape& shape);
    // From the request to play to the first frame in which the level plays;
    // false when it never came.
    bool BuildToFirstPlayingFrame();
    void Close();

private:
    std::filesystem::path dir_;
};

}  // namespace bench_level
