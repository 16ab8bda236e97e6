#include "engine/core/service.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/bridge/analytics_bridge.h"
#include "engine/bridge/platform_bridge.h"
#include "engine/core/random.h"
#include "engine/net/http_client.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/clock.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "tests/support/world.h"

namespace {

struct ICounter {
    virtual ~ICounter() = default;
    virtual int Next() = 0;
};
struct Ones final : ICounter {
    int n = 0;
    int Next() override { return n += 1; }
};
struct Tens final : ICounter {
    int n = 0;
    int Next() override { return n += 10; }
};

// Two slots of one interface: a quiet one with a default type, a loud one
// whose default comes from a factory.
struct QuietKey {
    using DefaultService = Ones;
    static constexpr bool kQuietDefault = true;
};
struct LoudKey {
    static inline int made = 0;
    static std::shared_ptr<ICounter> MakeDefaultService() {
        ++made;
        return std::make_shared<Tens>();
    }
};
using Quiet = engine::Service<ICounter, QuietKey>;
using Loud = engine::Service<ICounter, LoudKey>;
using EngineRandom = engine::Service<engine::RandomSource, engine::Random>;
using ShuffleRandom = engine::Service<engine::RandomSource, engine::ShuffleRandom>;

TEST(Service, KeysKeepSlotsOfOneInterfaceApartAndTheResetRestoresBoth) {
    shelftest::World w;
    EXPECT_EQ(Quiet::Get().Next(), 1);
    EXPECT_EQ(Loud::Get().Next(), 10);
    auto mine = std::make_shared<Tens>();
    Quiet::Install(mine);
    EXPECT_EQ(&Quiet::Get(), mine.get());
    EXPECT_EQ(Loud::Get().Next(), 20) << "the other slot keeps its default";

    engine::RunResets();
    EXPECT_EQ(Quiet::Get().Next(), 1);
    EXPECT_EQ(Loud::Get().Next(), 10);
}

TEST(Service, OnlyALoudDefaultLogsAndOncePerRun) {
    shelftest::World w;
    LoudKey::made = 0;
    Quiet::Get();
    Loud::Get();
    Loud::Get();
    EXPECT_EQ(LoudKey::made, 1);
    EXPECT_EQ(w.CountLogged("is not installed"), 1);
    EXPECT_TRUE(w.Logged("LoudKey"));
}

// The engine's own defaults are the real implementations: reaching them is
// no missing install and must not say so.
TEST(Service, TheEngineDefaultsAreTheRealOnesAndSayNothing) {
    shelftest::World w;
    engine::Service<engine::ClockSource>::Install(nullptr);
    engine::Service<engine::AnalyticsBridge>::Install(nullptr);
    EngineRandom::Install(nullptr);
    ShuffleRandom::Install(nullptr);

    EXPECT_NE(dynamic_cast<engine::SystemClock*>(&engine::Service<engine::ClockSource>::Get()), nullptr);
    EXPECT_NE(dynamic_cast<engine::XorShiftSource*>(&EngineRandom::Get()), nullptr);
    EXPECT_NE(&EngineRandom::Get(), &ShuffleRandom::Get());
    EXPECT_NE(dynamic_cast<engine::DesktopPlatformBridge*>(&engine::Service<engine::PlatformBridge>::Get()), nullptr);
    EXPECT_NE(dynamic_cast<engine::DesktopAnalyticsBridge*>(&engine::Service<engine::AnalyticsBridge>::Get()),
              nullptr);
    EXPECT_NE(dynamic_cast<engine::DesktopAudioBackend*>(&engine::Service<engine::AudioBackend>::Get()), nullptr);
    engine::Service<engine::HttpClient>::Get();
    engine::Service<engine::EventSystem>::Get();
    engine::Service<engine::PrefStore>::Get().SetInt("k", 1);
    EXPECT_EQ(engine::Graphic::defaultGraphicMaterial()->name, "Default UI Material");
    EXPECT_FALSE(w.Logged("is not installed"));
}

}  // namespace
