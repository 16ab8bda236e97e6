// Helpers of the analytics tests: a world with fresh player records and the
// recording bridge, settable stand-ins for the modules the reports read,
// and readers of what reached each service.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "src/data/db.h"
#include "src/service/log_event.h"
#include "src/service/log_event_neighbours.h"
#include "tests/support/world.h"

namespace analyticstest {

inline constexpr const char* kAnalytics = "ThinkingAnalyticsSDK";
inline constexpr const char* kAttribution = "AppsflyerSDK";
inline constexpr const char* kFirebase = "FirebaseSDK";
inline constexpr const char* kFacebook = "FacebookSDK";

struct FakeLevel : ILevelFacts {
    bool game = true;
    int rowId = 0, sceneId = 0, stage = 0, products = 0;
    bool moreStages = false, hidden = false, single = false;
    float timer = 0;
    std::optional<std::string> weights, singleWeights;

    bool HasGame() const override { return game; }
    int LevelDataId() const override { return rowId; }
    int LevelSceneId() const override { return sceneId; }
    int CurrentStage() const override { return stage; }
    bool IsMoreStage() const override { return moreStages; }
    int TotalProductCount() const override { return products; }
    bool AnyHiddenShelf() const override { return hidden; }
    bool AnySingleShelf() const override { return single; }
    float Timer() const override { return timer; }
    std::optional<std::string> StashWeights(bool singlePush) const override {
        return singlePush ? singleWeights : weights;
    }
};

struct FakeDifficulty : IDifficultyFacts {
    bool row = false;
    int index = 0, id = 0;
    bool loginFix = false;
    bool HasDifficultyRow() const override { return row; }
    int LevelIndex() const override { return index; }
    int DifficultyId() const override { return id; }
    bool IsLoginFix() const override { return loginFix; }
};

struct FakeScreens : IScreenFacts {
    // Content name by layer; a layer listed here is visible.
    std::vector<std::pair<int, std::string>> shown;
    bool IsLayerVisible(int layer) const override {
        for (const auto& s : shown)
            if (s.first == layer) return true;
        return false;
    }
    std::string CurrentContentName(int layer) const override {
        for (const auto& s : shown)
            if (s.first == layer) return s.second;
        return {};
    }
};

// A world with the 22 records (play day 1 unless told) and the recording bridge.
struct AnalyticsWorld {
    shelftest::World w;

    explicit AnalyticsWorld(const shelftest::World::Options& options = {}) : w(options) {
        DB::Init();
        DB::AdsData->PlayDays(1);
    }

    engine::FakeAnalyticsBridge& bridge() { return w.analytics(); }

    template <class I, class F>
    std::shared_ptr<F> Install() {
        auto fake = std::make_shared<F>();
        engine::Service<I>::Install(fake);
        return fake;
    }

    // "Sink.call(event)" of every call, payload left out.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (const auto& r : bridge().calls())
            out.push_back(r.sink + "." + r.call + (r.event.empty() ? "" : "(" + r.event + ")"));
        return out;
    }

    // The properties of the last call of event to sink (null when none).
    engine::json::OrderedJson Props(const std::string& event, const std::string& sink = kAnalytics) {
        engine::json::OrderedJson out;
        for (const auto& r : bridge().calls())
            if (r.sink == sink && r.event == event) out = r.Properties();
        return out;
    }

    // The last user-property set of the given call ("userSet", ...).
    engine::json::OrderedJson User(const std::string& call = "userSet") {
        engine::json::OrderedJson out;
        for (const auto& r : bridge().calls())
            if (r.sink == kAnalytics && r.call == call) out = r.Properties();
        return out;
    }
};

inline std::vector<std::string> Keys(const engine::json::OrderedJson& object) {
    std::vector<std::string> keys;
    if (object.is_object())
        for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace analyticstest
