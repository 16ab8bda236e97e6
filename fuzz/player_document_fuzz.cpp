// libFuzzer target: fuzzentry::PlayerDocumentText (see player_document_entries.h).
#include <cstdlib>

#include "engine/log/log.h"
#include "fuzz/player_document_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::SetConsoleLog(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzentry::PlayerDocumentText(data, size)) std::abort();
    return 0;
}
