#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "tests/engine/bundle/bundle_fixture.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

// Every checked-in input of a fuzz target, in name order.
std::vector<fs::path> Corpus(const char* target) {
    const fs::path dir = (fs::path(__FILE__).parent_path() / "../../../fuzz/corpus" / target).lexically_normal();
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const char* target, bool (*entry)(const uint8_t*, size_t)) {
    std::vector<fs::path> files = Corpus(target);
    ASSERT_FALSE(files.empty()) << "no corpus for " << target;
    for (const fs::path& f : files) {
        shelftest::World world;
        const std::string data = bundletest::ReadText(f);
        EXPECT_TRUE(entry(reinterpret_cast<const uint8_t*>(data.data()), data.size())) << f.filename();
    }
}

TEST(NodeTreeFuzzCorpus, EveryInputKeepsItsProperties) { Replay("node_tree", fuzzentry::NodeTree); }

TEST(BundleManifestFuzzCorpus, EveryInputKeepsItsProperties) { Replay("bundle_manifest", fuzzentry::BundleManifest); }

}  // namespace
