// Level 1 on the real road for the level screens: packed room, shelf,
// collector and product models, the level tables through the configuration
// manager, a main camera, the UI layers, and the game manager building and
// running the level. When no HUD template is registered, a stand-in HUD
// (a full-screen touch area) adds the first-level tutorial on level 1 as
// the HUD does.
//
//   TutorialRoad road;
//   ASSERT_TRUE(road.Load());
//   road.gm()->NewLevel();
//   ASSERT_TRUE(road.UntilDoorOpen());
//   road.TapProduct(p);
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/gameplay/game_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace lutest {

using namespace Orvel::Tessarine::GamePlay;

class TutorialRoad {
public:
    static constexpr double kFrame = 1.0 / 64.0;

    TutorialRoad();
    ~TutorialRoad();

    std::map<std::string, std::string> tables;
    bool Load();

    GameManager* gm() const { return GameManager::Instance(); }
    void Frames(int n = 1) { world.Step(n, kFrame); }
    bool UntilDoorOpen();
    bool TapProduct(Product* p);
    // Where the product's view is on the screen (pixels), and whether it has one.
    bool ScreenOf(Product* p, glm::vec2& out) const;
    std::vector<Product*> FrontProducts() const;

    shelftest::World world;
    shelftest::Screens screens{world};
    Orvel::EventSystem::EventSubscriber subs;
    int doorOpenEvents = 0;
};

}  // namespace lutest
