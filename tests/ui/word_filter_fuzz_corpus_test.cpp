/*
 * Feeds the word_filter corpus to the WordFilterText fuzz entry as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/word_filter_entries.h"
#include "tests/support/files.h"

namespace {

TEST(WordFilterFuzzCorpus, EveryInputKeepsItsProperties) {
    shelftest::ReplayCorpus("word_filter", fuzzentry::WordFilterText);
}

}  // namespace
