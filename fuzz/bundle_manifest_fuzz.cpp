// libFuzzer target: fuzzentry::BundleManifest (see fuzz_entries.h).
#include <cstdlib>

#include "engine/log/log.h"
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::SetConsoleLog(false);  // warnings about bad input are expected
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzentry::BundleManifest(data, size)) std::abort();
    return 0;
}
