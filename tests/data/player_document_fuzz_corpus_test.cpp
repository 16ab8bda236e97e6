// The checked-in corpus of the player-document fuzz target, replayed.
#include <gtest/gtest.h>

#include "fuzz/player_document_entries.h"
#include "tests/support/files.h"

namespace {

TEST(PlayerDocumentFuzzCorpus, EveryInputKeepsItsProperties) {
    shelftest::ReplayCorpus("player_document", fuzzentry::PlayerDocumentText);
}

}  // namespace
