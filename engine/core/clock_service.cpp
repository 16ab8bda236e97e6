// The clock reads through its service slot. It lives beside the slots, not
// in time/, because the kernel's frame already depends on time/.
#include "engine/core/service.h"
#include "engine/time/clock.h"

namespace engine {

int64_t Clock::UtcNowMs() { return Service<ClockSource>::Get().UtcNowMs(); }
int64_t Clock::UptimeMs() { return Service<ClockSource>::Get().UptimeMs(); }
std::string Clock::Zone() { return Service<ClockSource>::Get().Zone(); }

}  // namespace engine
