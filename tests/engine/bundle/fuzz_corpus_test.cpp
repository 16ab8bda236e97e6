#include <gtest/gtest.h>

#include "fuzz/fuzz_entries.h"
#include "tests/support/files.h"

namespace {

TEST(NodeTreeFuzzCorpus, EveryInputKeepsItsProperties) { shelftest::ReplayCorpus("node_tree", fuzzentry::NodeTree); }

TEST(BundleManifestFuzzCorpus, EveryInputKeepsItsProperties) {
    shelftest::ReplayCorpus("bundle_manifest", fuzzentry::BundleManifest);
}

}  // namespace
