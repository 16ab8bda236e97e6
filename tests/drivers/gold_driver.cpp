// gold_driver: the gold block on the main road, for the killed-run test.
// Each part is one launch on the data folder:
//
//   play    launch (a new player goes into level 1), come far enough for the
//           activity, win, the victory dialog's next into level 16 (golden
//           products), wear and collect golden products with a finger, win
//           it; prints "collected <n> flights <m>", then "at won <total>"
//           and, with --stop-at won, runs idle frames until it is killed
//   report  launch to home; prints "found <total>"
//
// <total> is the player's gold blocks as saved: banked, credited to the
// current box, and the boxes filled before it. Exit 0, or 3 when the road
// did not get where it should.
//
//   gold_driver --data DIR --package DIR --settings FILE --part play|report [--stop-at won]
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "engine/ui/event_system.h"
#include "src/config/config_manager.h"
#include "src/data/db.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/gold_block/gold_product_manager.h"
#include "src/ui/layer_manager.h"
#include "tests/app/road_play.h"
#include "tests/drivers/driver_args.h"

namespace {

namespace gp = Orvel::Tessarine::GamePlay;

int Fail(const char* what) {
    std::printf("failed %s\n", what);
    std::fflush(stdout);
    return 3;
}

int Total() {
    if (!DB::GoldBlock) return -1;
    int total = DB::GoldBlock->GoldBlockCount() + DB::GoldBlock->GoldBlockCountInActivity();
    auto ladder = ConfigManager::Instance().GetConfig<GoldBlockActivityLevelConfig>();
    for (int level = 1; ladder && level < DB::GoldBlock->GoldBlockActivityLevel(); ++level)
        if (auto row = ladder->GetRowData(level)) total += row->GoldBlockCount;
    return total;
}

gp::Game* Running() {
    gp::GameManager* gm = gp::GameManager::Instance();
    return gm ? gm->LevelGame() : nullptr;
}

// A finger on a front product: golden ones while any show, else any.
bool TapFront(roadplay::Road& road, bool golden) {
    gp::Game* game = Running();
    if (!game || !game->Level()) return false;
    std::vector<gp::Product*> front;
    for (const gp::ShelfBase* s : game->Level()->Shelves()) s->FrontProducts(front);
    for (gp::Product* p : front) {
        if ((p->ProductExtra() == gp::ProductExtra::Gold) != golden) continue;
        glm::vec2 at;
        if (!gp::AutoplayBot::ScreenPointOf(*p, at)) continue;
        auto& input = engine::Service<engine::EventSystem>::Get();
        input.QueuePointerDown(0, at);
        input.QueuePointerUp(0, at);
        road.Frames(1);
        return true;
    }
    return false;
}

int Flights() {
    int n = 0;
    if (engine::GameObject* go = engine::FindObject("GoldBlockCollectLayer"))
        if (auto* layer = go->GetComponent<GoldBlockCollectLayer>()) n = static_cast<int>(layer->Animations().size());
    return n;
}

int Play(roadplay::Road& road, bool stopAtWon) {
    if (!road.UntilLevelPlaying()) return Fail("level 1");
    DB::User->MaxPassedLevel(15);
    if (!road.PlayToWin()) return Fail("win");
    if (!road.NextFromVictory()) return Fail("next level");
    // A winning streak that has just started sends the next button home,
    // where its dialog pops: play from there.
    if (!road.UntilLevelPlaying(10) && !(road.HomeShown() && road.PressPlay() && road.UntilLevelPlaying()))
        return Fail("level 16");
    GoldProductManager& gold = GoldProductManager::Instance();
    if (gold.AllGoldBlockCount() <= 0) return Fail("no golden products planned");
    // One plain collect wears every golden product in front; then the
    // golden ones are collected while they still shine.
    int flights = 0;
    for (int i = 0; i < 60 && gold.CollectCount() < 2; ++i) {
        road.Frames(20);
        const int before = gold.CollectCount();
        if (!TapFront(road, true) && !road.Move()) break;
        road.Frames(2);
        if (gold.CollectCount() > before) flights = std::max(flights, Flights());
    }
    std::printf("collected %d flights %d planned %d\n", gold.CollectCount(), flights, gold.AllGoldBlockCount());
    std::fflush(stdout);
    if (!road.PlayToWin()) return Fail("win 16");
    // Before the victory dialog: the rate-us box a seasoned player is asked
    // once, and level 16's new goods.
    bool victory = false;
    for (int i = 0; i < 20 * 64 && !victory; ++i) {
        if (road.Click(road.Part("RateUsBox", "BtnClose"))) road.Frames(32);
        if (road.Click(road.Part("ProductUnlockDialog", "ReceiveBtn"))) road.Frames(32);
        victory = road.Part("VictoryDialog", "HomeBtn") != nullptr;
        road.Frames(1);
    }
    if (!victory) {
        if (auto* layers = Orvel::UI::Layer::LayerManager::Existing())
            for (int layer : {1, 3, 4, 5, 6})
                if (auto* c = layers->GetLayerController(layer))
                    if (auto* top = c->CurrentContent()) std::printf("layer %d: %s\n", layer, top->gameObject()->name().c_str());
        return Fail("victory dialog");
    }
    std::printf("at won %d of %d\n", Total(), gold.CollectCount());
    std::fflush(stdout);
    if (stopAtWon) {
        std::printf("stopped won\n");
        std::fflush(stdout);
        for (;;) {
            road.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const drivers::Args args(argc, argv);
    const std::string data = args.Text("--data");
    const std::string package = args.Text("--package");
    const std::string settings = args.Text("--settings");
    const std::string part = args.Text("--part");
    const std::string stopAt = args.Text("--stop-at");
    if (data.empty() || package.empty() || settings.empty() || (part != "play" && part != "report")) {
        std::fprintf(stderr, "usage: gold_driver --data DIR --package DIR --settings FILE --part play|report [--stop-at won]\n");
        return 2;
    }
    drivers::StartQuietly();
    engine::Service<engine::ClockSource>::Install(std::make_shared<engine::ManualClock>(
        engine::Clock::FromUtc(engine::CivilTime{2026, 3, 10, 4, 0, 0, 0}), "UTC"));
    roadplay::Setup(data, package, settings);
    int code = 0;
    {
        roadplay::Road road;
        road.Launch();
        if (!road.UntilHome()) {
            code = Fail("home");
        } else if (part == "report") {
            std::printf("found %d\n", Total());
        } else {
            code = Play(road, stopAt == "won");
        }
        std::fflush(stdout);
    }
    engine::Application::SendQuit();
    engine::ResetEngine();
    return code;
}
