// libFuzzer target: fuzzentry::VersionConfigText (see version_config_entries.h).
#include <cstdlib>

#include "engine/log/log.h"
#include "fuzz/version_config_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::SetConsoleLog(false);  // rejected files are logged
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzentry::VersionConfigText(data, size)) std::abort();
    return 0;
}
