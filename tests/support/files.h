// Small file helpers for tests, and the replay of a fuzz target's
// checked-in corpus as an ordinary test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/world.h"

namespace shelftest {

// Creates the folders on the way.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Empty when the file cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs every input of fuzz/corpus/<target>, in name order, through the
// target's entry, each in a fresh world; an input it rejects fails.
inline void ReplayCorpus(const char* target, bool (*entry)(const uint8_t*, size_t)) {
    namespace fs = std::filesystem;
    const fs::path dir = (fs::path(SHELF_SOURCE_DIR) / "fuzz/corpus" / target).lexically_normal();
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
    for (const fs::path& f : files) {
        World world;
        const std::string data = ReadText(f);
        EXPECT_TRUE(entry(reinterpret_cast<const uint8_t*>(data.data()), data.size())) << f.filename();
    }
}

}  // namespace shelftest
