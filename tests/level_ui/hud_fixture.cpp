/*
 * Sets up a level with its HUD for the tests. The constructor puts recorders and small config
 * tables in place, Enter loads the road and plays a level, and the lookups then read the live HUD.
 * Tables must be changed before Enter, since Enter starts by loading the road. Interstitials and
 * energy use share one call list, which keeps their order; pause events go to a list of their own.
 */
#include "tests/level_ui/hud_fixture.h"

#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "tests/support/world.h"

namespace leveluitest {

std::string Calls::Take() {
    std::string out;
    for (const std::string& c : list) out += (out.empty() ? "" : " ") + c;
    list.clear();
    return out;
}

HudFixture::HudFixture() {
    ads = std::make_unique<shelftest::FakeAds>();
    ads->onShow = [this](const std::string& what) {
        if (what == "interstitial(AdInterstitial)") calls->Add("inter-ad");
        if (what == "interstitial(AdGameInterstitial)") calls->Add("ingame-ad");
    };
    // ConsumeEnergy writes through this pointer without a check, so it is set before the manager
    // is installed.
    energy->calls = calls;
    engine::Service<IEnergyManager>::Install(energy);
    road.screens.layers()->CreateLayer(6);
    // Level n is LevelFixed n: 1-3 one stage, 4 three stages of two
    // triples, 5 more stages than the HUD has markers for, 7 untimed.
    road.tables["config/tables/LevelData"] =
        "1,1,,60,1:1,,1,,,,0,0,,,\n"
        "2,2,,90,2:1,,1,,,,0,0,,,\n"
        "3,1,,60,1:2,,2,,,,0,0,,,\n"
        "4,1,,0,1:1,,1,,,,0,0,,,\n";
    road.tables["config/tables/LevelFixed"] =
        "1,1,0\n2,1,0\n3,3,0\n4,3|3|3,0|0|0\n5,1|1|1|1|1|1,0|0|0|0|0|0\n6,2,0\n7,4,0\n";
    DispatcherMgr::On("GamePause", [this](bool paused, std::string source) {
        pauses.push_back(std::string(paused ? "true," : "false,") + source);
    });
}

HudFixture::~HudFixture() = default;

bool HudFixture::Enter(int level) {
    if (!road.Load()) return false;
    DB::User->MaxPassedLevel(level - 1);
    road.gm()->NewLevel();
    if (!road.UntilDoorOpen()) return false;
    return road.gm()->Game() && road.gm()->Playing();
}

GamePlayLayer* HudFixture::hud() const {
    // A missing controller or content of another type gives null, which Part passes on and Active
    // reports as false.
    auto* controller = road.screens.layers()->GetLayerController(1);
    auto* content = controller ? controller->CurrentContent() : nullptr;
    return dynamic_cast<GamePlayLayer*>(content);
}

engine::GameObject* HudFixture::Part(const std::string& part) const {
    GamePlayLayer* h = hud();
    return h ? shelftest::World::FindPart(h->gameObject(), part) : nullptr;
}

std::string HudFixture::Text(const std::string& part) const { return shelftest::World::TextOf(Part(part)); }

bool HudFixture::Active(const std::string& part) const {
    engine::GameObject* go = Part(part);
    return go && go->activeInHierarchy();
}

}  // namespace leveluitest
