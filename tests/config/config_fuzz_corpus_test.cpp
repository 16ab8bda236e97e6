#include <gtest/gtest.h>

#include "fuzz/config_entries.h"
#include "tests/support/files.h"

namespace {

TEST(ConfigFuzzCorpus, EveryInputKeepsItsProperties) { shelftest::ReplayCorpus("config", fuzzentry::ConfigText); }

}  // namespace
