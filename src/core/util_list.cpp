#include "src/core/util_list.h"

#include <cstdint>

#include "engine/core/kernel.h"

namespace ListExt {
namespace {

util_detail::SaltedSource& Source() {
    static util_detail::SaltedSource source(0x4C697374);  // salt differs from MMath's
    return source;
}

}  // namespace

engine::RandomSource& _random() { return Source().Get(); }

void SetRandomSource(std::unique_ptr<engine::RandomSource> source) { Source().Set(std::move(source)); }

}  // namespace ListExt

namespace ListExtend {

int _weight(const std::vector<int>& weights) {
    int64_t sum = 0;
    for (int w : weights) sum += w;
    if (sum <= 0) return 0;
    if (sum > INT32_MAX) throw engine::Failure("ListExtend._weight: weights sum past 32 bits");
    int r = MMath::Random(static_cast<int>(sum));
    int64_t running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        if (running > r) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace ListExtend
