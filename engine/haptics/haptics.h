// Haptics: the short vibrations the phone plays on request — light, medium
// and heavy impacts and a plain vibration — and whether the device has a
// motor for them at all.
//
//   if (engine::Haptics::Current().Supported()) engine::Haptics::Current().Impact(engine::HapticImpact::Medium);
//   auto fake = std::make_unique<engine::FakeHaptics>();  // tests
//   fake->supported = false;
//   engine::Haptics::SetCurrent(std::move(fake));
//
// One instance serves the process: a desktop one until replaced; the
// harness's reset puts a fresh desktop one back. The desktop has no motor;
// it keeps what would have played, with the frame, for a developer to see.
// The fake answers what the test set and records every call, queries
// included, as "Haptics.Method(arg)".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class HapticImpact { Light, Medium, Heavy };

const char* HapticImpactName(HapticImpact impact);

class DesktopHaptics;

class Haptics {
public:
    using DefaultService = DesktopHaptics;  // the desktop one is the real default
    static constexpr bool kQuietDefault = true;
    virtual ~Haptics() = default;

    static Haptics& Current();
    // Null puts a fresh desktop instance back.
    static void SetCurrent(std::unique_ptr<Haptics> haptics);

    virtual bool Supported() = 0;
    virtual void Impact(HapticImpact impact) = 0;
    virtual void Vibrate() = 0;
};

class DesktopHaptics final : public Haptics {
public:
    struct Played {
        uint64_t frame;
        std::string what;  // "Impact(Light)", "Vibrate()"
    };

    // Supported by default: the desktop build behaves like a phone that
    // has a motor.
    explicit DesktopHaptics(bool supported = true) : supported_(supported) {}

    bool Supported() override { return supported_; }
    void Impact(HapticImpact impact) override;
    void Vibrate() override;

    const std::vector<Played>& played() const { return played_; }

private:
    bool supported_;
    std::vector<Played> played_;
};

class FakeHaptics final : public Haptics {
public:
    bool Supported() override;
    void Impact(HapticImpact impact) override;
    void Vibrate() override;

    // The answer of Supported; not recorded as a call.
    bool supported = true;

    // Every call in order, e.g. "Haptics.Impact(Light)".
    const std::vector<std::string>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    std::vector<std::string> calls_;
};

}  // namespace engine
