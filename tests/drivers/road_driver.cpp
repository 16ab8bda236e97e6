// road_driver: one run of the game on the main road, for the killed-run
// test. Each part is one launch on the data folder:
//
//   road    launch (a new player goes into level 1), win level 1, the
//           victory dialog's next, lose level 2, the failure dialog to home
//   play    launch, into the current level (a new player is taken there,
//           a returning one presses play), win it, the victory dialog's
//           next, lose the level after it, the failure dialog to home: the
//           same road for any player, run again and again on one folder
//   report  launch to home
//
// At each point of its part it prints "at <point> <progress>" (what the
// player has been shown as saved by then); with --stop-at at that point it
// prints "stopped <point>" and runs idle frames until it is killed.
// Otherwise it quits as the host does and prints "done <progress>".
// Exit 0, or 3 when the road did not get where it should.
//
//   road_driver --data DIR --package DIR --settings FILE --part road|play|report [--stop-at POINT]
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "engine/ui/text.h"
#include "src/economy/energy_manager.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "tests/app/road_play.h"
#include "tests/drivers/driver_args.h"

namespace {

std::string g_stopAt;

void At(const std::string& point, roadplay::Road& road) {
    std::printf("at %s %s\n", point.c_str(), roadplay::Saved().Text().c_str());
    std::fflush(stdout);
    if (point != g_stopAt) return;
    std::printf("stopped %s\n", point.c_str());
    std::fflush(stdout);
    for (;;) {
        road.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int Fail(const char* what) {
    std::printf("failed %s\n", what);
    std::fflush(stdout);
    return 3;
}

// A player out of energy comes back once one has recovered. Every run
// starts at the same pinned moment, so the clock is moved on to then.
void WaitForEnergy() {
    EnergyManager& energy = EnergyManager::Instance();
    if (energy.HasEnergy()) return;
    auto* clock = dynamic_cast<engine::ManualClock*>(&engine::Service<engine::ClockSource>::Get());
    if (!clock) return;
    clock->AdvanceMs(static_cast<int64_t>(energy.GetRecoverCD()) * 1000 - energy.PastRecoverTime() * 1000);
    energy.RefreshEnergy();
}

int CurrentLevel() {
    auto* gm = Orvel::Tessarine::GamePlay::GameManager::Instance();
    return gm && gm->LevelGame() ? gm->LevelGame()->CurrentLevel() : 0;
}

int Run(const std::string& part) {
    roadplay::Road road;
    road.Launch();
    if (!road.UntilHome()) return Fail("home");
    if (part == "report") {
        // What the home page shows, when the player stays home.
        road.Frames(32);
        engine::GameObject* level = road.Part("HomeLayer", "TextLevel");
        engine::Text* text = level ? level->GetComponent<engine::Text>() : nullptr;
        if (road.PlayButton() && text) std::printf("home %s\n", text->text.c_str());
    } else if (part == "road") {
        At("home", road);
        if (!road.UntilLevelPlaying() || CurrentLevel() != 1) return Fail("level 1");
        road.PlayToWin(3);
        At("level1", road);
        if (!road.PlayToWin()) return Fail("win");
        if (!road.UntilOpen("VictoryDialog")) return Fail("victory dialog");
        At("won1", road);
        if (!road.NextFromVictory()) return Fail("next level");
        if (!road.UntilLevelPlaying() || CurrentLevel() != 2) return Fail("level 2");
        road.PlayToLose(3);
        At("level2", road);
        if (!road.PlayToLose()) return Fail(road.wins > 1 ? "loss: the level was won" : "loss: the level did not end");
        if (!road.HomeFromFailure()) return Fail("home after the failure");
        road.Frames(16);
        At("home2", road);
    } else if (part == "play") {
        At("home", road);
        // A new player is taken into level 1; a returning one stays home.
        if (!road.UntilLevelPlaying(4)) {
            WaitForEnergy();
            if (!(road.PressPlay() && road.UntilLevelPlaying())) return Fail("level");
        }
        const int level = CurrentLevel();
        road.PlayToWin(3);
        At("level", road);
        if (!road.PlayToWin()) return Fail("win");
        if (!road.UntilOpen("VictoryDialog")) return Fail("victory dialog");
        At("won", road);
        if (!road.NextFromVictory()) return Fail("next level");
        if (!road.UntilLevelPlaying() || CurrentLevel() != level + 1) return Fail("the next level");
        road.PlayToLose(3);
        At("next", road);
        if (!road.PlayToLose()) return Fail("loss");
        if (!road.HomeFromFailure()) return Fail("home after the failure");
        road.Frames(16);
        At("home2", road);
    }
    std::printf("done %s\n", roadplay::Saved().Text().c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const drivers::Args args(argc, argv);
    const std::string data = args.Text("--data");
    const std::string package = args.Text("--package");
    const std::string settings = args.Text("--settings");
    const std::string part = args.Text("--part");
    g_stopAt = args.Text("--stop-at");
    if (data.empty() || package.empty() || settings.empty() ||
        (part != "road" && part != "play" && part != "report")) {
        std::fprintf(stderr,
                     "usage: road_driver --data DIR --package DIR --settings FILE --part road|play|report "
                     "[--stop-at POINT]\n");
        return 2;
    }
    drivers::StartQuietly();
    // The same day and levels on every run, as in the in-process road.
    engine::Service<engine::ClockSource>::Install(std::make_shared<engine::ManualClock>(
        engine::Clock::FromUtc(engine::CivilTime{2026, 3, 10, 4, 0, 0, 0}), "UTC"));
    roadplay::Setup(data, package, settings);
    const int code = Run(part);
    engine::Application::SendQuit();
    engine::ResetEngine();
    return code;
}
