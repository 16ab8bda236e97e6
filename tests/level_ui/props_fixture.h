// A running level on the game manager for the prop screens: a board handed
// to the props rules, the UI layers of the level (0 home, 1 HUD, 3 pop-ups,
// 5 tips), the level constants loaded, and a HUD object on layer 1 to put
// prop buttons on.
//
//   PropsFixture f;
//   f.Start({{.shelves = {{.size = 5}}, .stash = "AAABB"}}, 100, 10);
//   auto* hint = UIPropsItem::Build(f.hud, PropID::Hint, "Hint", {0, 0});
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/gameplay/game_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/screens.h"

namespace lutest {

using namespace Orvel::Tessarine::GamePlay;
using gptest::StageSetup;

// Hint unlocks at 3, back at 4; nFreezeTime 5.
std::map<std::string, std::string> PropConsts();

class PropsFixture {
public:
    // guideBundles: pack the guide hand and move-shelf tip bundles.
    // The screen is 1080 x 1920 unless told (the window tests use 540 x 960).
    explicit PropsFixture(std::map<std::string, std::string> tables = PropConsts(), bool guideBundles = true,
                          int width = 1080, int height = 1920);
    ~PropsFixture();

    void Start(const std::vector<StageSetup>& stages, float timer = 0, int level = 10);
    GameManager& gm() const { return *GameManager::Instance(); }
    Game& game() const { return *board.game; }
    void Frames(int n = 1, double dt = 1.0 / 64.0) { board.world.Step(n, dt); }

    gptest::Board board;
    shelftest::Screens screens{board.world};
    engine::GameObject* hud = nullptr;
};

}  // namespace lutest
