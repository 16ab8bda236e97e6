// A lost or won level on the bench with the real result dialogs: the UI
// layers, the player records, a Board handed to the game manager, and the
// neighbours recording their calls into one trace. The ads answer as the
// test scripts them (ads); a held answer waits until the test releases it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/economy/shop_services.h"
#include "src/gameplay/game_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/fake_ads.h"
#include "tests/support/screens.h"

namespace lutest {

using namespace Orvel::Tessarine::GamePlay;
using gptest::Board;
using gptest::StageSetup;

class ResultsFixture {
public:
    ResultsFixture();
    ~ResultsFixture();

    // Builds the board, hands it to the game manager as the running level.
    void Start(const std::vector<StageSetup>& stages, float timer = 60, int level = 1);
    GameManager& gm() const { return *GameManager::Instance(); }
    Game& game() const { return *board.game; }
    // The calls since the last call, space-separated.
    std::string Calls();
    void Record(const std::string& call) { calls.push_back(call); }
    // Sends the ad answer held back (ads.hold); false when none waits.
    bool ReleaseAd() { return ads.Release(); }
    void Frames(int n, double dt = 1.0 / 64.0) { board.world.Step(n, dt); }

    Board board;
    shelftest::Screens screens{board.world};
    std::vector<std::string> calls;
    // Shows reach the trace as "ad.rewarded(AdRevive)", "ad.banner.hide".
    shelftest::FakeAds ads;
    bool energy = true;
    int judgeAutoEject = 0;
    int activityStatus = 0;
    bool battlePassBanner = false;
};

// Which of the dialog's parts are shown, by name, e.g. "AdBtn+ HomeBtn-".
std::string Shown(engine::Component* screen, const std::vector<std::string>& names);

}  // namespace lutest
