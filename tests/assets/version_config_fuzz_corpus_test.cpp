#include <gtest/gtest.h>

#include "fuzz/version_config_entries.h"
#include "tests/support/files.h"

namespace {

TEST(VersionConfigFuzzCorpus, EveryInputKeepsItsProperties) {
    shelftest::ReplayCorpus("version_config", fuzzentry::VersionConfigText);
}

}  // namespace
