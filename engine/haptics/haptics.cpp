#include "engine/haptics/haptics.h"

#include "engine/core/kernel.h"
#include "engine/time/time.h"

namespace engine {
namespace {

std::unique_ptr<Haptics>& Slot() {
    static auto* slot = new std::unique_ptr<Haptics>();  // lives to process end
    static bool registered = (RegisterReset([] { slot->reset(); }), true);
    (void)registered;
    return *slot;
}

}  // namespace

const char* HapticImpactName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light: return "Light";
        case HapticImpact::Medium: return "Medium";
        case HapticImpact::Heavy: return "Heavy";
    }
    return "Unknown";
}

Haptics& Haptics::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<DesktopHaptics>();
    return *slot;
}

void Haptics::SetCurrent(std::unique_ptr<Haptics> haptics) { Slot() = std::move(haptics); }

// A device without a motor plays nothing, so nothing is kept.
void DesktopHaptics::Impact(HapticImpact impact) {
    if (supported_) played_.push_back({Time::frameCount(), std::string("Impact(") + HapticImpactName(impact) + ")"});
}

void DesktopHaptics::Vibrate() {
    if (supported_) played_.push_back({Time::frameCount(), "Vibrate()"});
}

bool FakeHaptics::Supported() {
    calls_.push_back("Haptics.Supported()");
    return supported;
}

void FakeHaptics::Impact(HapticImpact impact) {
    calls_.push_back(std::string("Haptics.Impact(") + HapticImpactName(impact) + ")");
}

void FakeHaptics::Vibrate() { calls_.push_back("Haptics.Vibrate()"); }

}  // namespace engine
