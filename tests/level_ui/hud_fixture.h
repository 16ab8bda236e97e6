// A level on the game's own HUD: the gameplay road with the real
// "Prefabs/Scenes/GamePlayLayer", the pop-up and waiting layers, and
// recorders for the ad gates, energy and gift offers that write into one
// call list.
//
//   HudFixture f;
//   ASSERT_TRUE(f.Enter(3));                       // level 3 playing
//   f.road.gm()->ChangePauseState(true);           // the model stands still
//   EXPECT_EQ(f.Text("TimerText"), "1:00");
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/economy/shop_services.h"
#include "src/economy/economy_services.h"
#include "src/economy/energy_box.h"
#include "src/economy/energy_manager.h"
#include "src/level_ui/game_play_layer.h"
#include "tests/gameplay/level_road.h"
#include "tests/support/fake_ads.h"

namespace leveluitest {

struct Calls {
    std::vector<std::string> list;
    void Add(const std::string& call) { list.push_back(call); }
    // Every call since the last Take, space-separated.
    std::string Take();
};

struct Energy : IEnergyManager {
    std::shared_ptr<Calls> calls;
    int count = 5;
    bool HasEnergy() const override { return count > 0; }
    void ConsumeEnergy() override {
        calls->Add("energy-1");
        if (count > 0) --count;
    }
};

class HudFixture {
public:
    HudFixture();
    ~HudFixture();

    // Enters the level after passed = level - 1 and waits for the door to
    // open; true when the level plays.
    bool Enter(int level);
    GamePlayLayer* hud() const;
    std::string Text(const std::string& part) const;
    bool Active(const std::string& part) const;
    engine::GameObject* Part(const std::string& part) const;
    Orvel::Tessarine::GamePlay::Game& game() const { return *road.gm()->Game(); }
    void Frames(int n = 1) { road.Frames(n); }
    void Seconds(double s) { road.Frames(static_cast<int>(s * 64 + 0.5)); }
    std::string Calls() { return calls->Take(); }

    std::shared_ptr<leveluitest::Calls> calls = std::make_shared<leveluitest::Calls>();
    // "GamePause" as "paused,source" texts.
    std::vector<std::string> pauses;
    // Interstitials reach the call list as "inter-ad" and "ingame-ad".
    std::unique_ptr<shelftest::FakeAds> ads;
    std::shared_ptr<Energy> energy = std::make_shared<Energy>();
    gptest::LevelRoad road{1080, 1920, false};
};

}  // namespace leveluitest
