#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/version_config_entries.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

TEST(VersionConfigFuzzCorpus, EveryInputKeepsItsProperties) {
    const fs::path dir = (fs::path(__FILE__).parent_path() / "../../fuzz/corpus/version_config").lexically_normal();
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
    for (const fs::path& f : files) {
        shelftest::World world;
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string data = text.str();
        EXPECT_TRUE(fuzzentry::VersionConfigText(reinterpret_cast<const uint8_t*>(data.data()), data.size()))
            << f.filename();
    }
}

}  // namespace
