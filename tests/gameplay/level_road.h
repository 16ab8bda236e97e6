// A level's road on the test bench: the UI layers, the player records,
// packed room, shelf, collector and product models, the level tables
// loaded through the configuration manager and a touch area on layer 1
// (or the game's own HUD); the game manager builds and runs the level and
// sees it through its own camera.
//
//   LevelRoad road;
//   road.Load();                               // the tables below, changes applied
//   road.gm()->NewLevel();
//   ASSERT_TRUE(road.UntilDoorOpen());
//   road.TapProduct(p);                        // a screen tap over the product
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/core/event_system.h"
#include "src/gameplay/game_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace gptest {

// Writes the road's room, two-shelf set, collector and product models under
// dir/content, packs them into dir/package and opens that package.
void PackLevelModels(const std::filesystem::path& dir);

// The level ends seen, won or not, in order.
struct LevelEndRecorder {
    std::vector<bool> results;
};

class LevelRoad {
public:
    static constexpr double kFrame = 1.0 / 64.0;

    // The screen is portrait, 1080 x 1920 unless told (a window's size);
    // hudStandIn false: the game's own HUD on layer 1.
    explicit LevelRoad(int width = 1080, int height = 1920, bool hudStandIn = true);
    ~LevelRoad();
    // Registers the HUD stand-in (a full-screen touch area) over the game's.
    static void UseHudStandIn();

    // The level tables; a value "-" leaves that file out.
    std::map<std::string, std::string> tables;
    // Loads the tables through the configuration manager.
    bool Load();

    GameManager* gm() const { return GameManager::Instance(); }
    void Frames(int n = 1) { world.Step(n, kFrame); }
    // Steps until the door-open event (at most 10 s of frames).
    bool UntilDoorOpen();
    bool UntilIdle();
    // Taps the screen over the product's slot on its shelf, as a finger would.
    bool TapProduct(Product* p);
    // Front products of the current stage, shelf by shelf.
    std::vector<Product*> FrontProducts() const;
    // Typed events and analytics event names in the order they happened.
    std::vector<std::string> trace;
    std::string TraceText() const;

    shelftest::World world;
    shelftest::Screens screens;
    std::shared_ptr<LevelEndRecorder> levelEnd = std::make_shared<LevelEndRecorder>();
    Orvel::EventSystem::EventSubscriber subs;
    int doorOpenEvents = 0;
    // Lines of the game's loggers and of the engine's.
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
    bool Logged(const std::string& part) const { return log->Has(part) || world.Logged(part); }
    int CountLogged(const std::string& part) const;

private:
    void TraceAnalytics();
    size_t _seenCalls = 0;
};

}  // namespace gptest
