/*
 * Writes haptic requests down as text instead of moving a motor, and hands out the process's one
 * instance through Service. The desktop version drops requests when unsupported; the fake records
 * them whatever its answer is, so a test can see a call made without a motor.
 */
#include "engine/haptics/haptics.h"

#include "engine/core/service.h"
#include "engine/time/time.h"

namespace engine {
namespace {

}  // namespace

const char* HapticImpactName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light: return "Light";
        case HapticImpact::Medium: return "Medium";
        case HapticImpact::Heavy: return "Heavy";
    }
    // Reached by a value cast from outside the enum.
    return "Unknown";
}

Haptics& Haptics::Current() { return Service<Haptics>::Get(); }

void Haptics::SetCurrent(std::unique_ptr<Haptics> haptics) { Service<Haptics>::Install(std::move(haptics)); }

// A device without a motor plays nothing, so nothing is kept.
void DesktopHaptics::Impact(HapticImpact impact) {
    // The frame number shows which requests came in the same frame.
    if (supported_) played_.push_back({Time::frameCount(), std::string("Impact(") + HapticImpactName(impact) + ")"});
}

void DesktopHaptics::Vibrate() {
    if (supported_) played_.push_back({Time::frameCount(), "Vibrate()"});
}

bool FakeHaptics::Supported() {
    // Recorded too, so a test can check that support was asked for before an impact.
    calls_.push_back("Haptics.Supported()");
    return supported;
}

void FakeHaptics::Impact(HapticImpact impact) {
    calls_.push_back(std::string("Haptics.Impact(") + HapticImpactName(impact) + ")");
}

void FakeHaptics::Vibrate() { calls_.push_back("Haptics.Vibrate()"); }

}  // namespace engine
