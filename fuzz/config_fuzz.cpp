// libFuzzer target: fuzzentry::ConfigText (see config_entries.h).
#include <cstdlib>

#include "engine/log/log.h"
#include "fuzz/config_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::SetConsoleLog(false);  // unreadable dates are logged
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzentry::ConfigText(data, size)) std::abort();
    return 0;
}
