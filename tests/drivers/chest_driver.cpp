// chest_driver: a process with the player records, the pop-up layer and the
// two home chests only, for the killed-process chest test. Every level chest
// is full (the player is far past its levels; each chest holds 10 gold) and
// the model chest is filled with 30 stars whenever it is not full (the stars
// given are counted in the preference "Driver.starsGiven" with the fill);
// each claim holds its rewards dialog open for a while before taking the
// rewards, so a kill often lands while a claim is on screen. It prints
// "state gold <g> chest <idLv> hints <h> given <s> stars <t>" at the start
// and at the end and exits 0 once --claims chests of each kind are claimed
// (3 when --seconds run out).
//
//   chest_driver --data DIR --claims N [--seconds S]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/app/services.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/rewards_dialog.h"
#include "src/liveops/chests/level_chest.h"
#include "src/liveops/chests/model_chest.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/drivers/driver_args.h"

namespace {

constexpr const char* kGiven = "Driver.starsGiven";

engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

void State() {
    std::printf("state gold %d chest %d hints %d given %d stars %d\n", DB::Bag->GetProp(PropID::Money),
                DB::Chest->IdLv(), DB::Bag->GetProp(PropID::Hint), Prefs().GetInt(kGiven, 0),
                DB::Bag->GetProp(PropID::Star));
    std::fflush(stdout);
}

RewardsDialog* OpenRewards() {
    engine::GameObject* go = engine::FindObject("RewardsDialog");
    return go ? go->GetComponent<RewardsDialog>() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const drivers::Args args(argc, argv);
    const std::string data = args.Text("--data");
    const int claims = args.Int("--claims");
    const double seconds = args.Number("--seconds", 60);
    if (data.empty() || claims <= 0) {
        std::fprintf(stderr, "usage: chest_driver --data DIR --claims N [--seconds S]\n");
        return 2;
    }
    drivers::StartQuietly();
    engine::Application::SetPersistentDataPath(data);
    App::InstallServices();
    DB::Init();
    DB::Servlet().LoadLocalData();

    const bool loaded = shelftest::LoadConfigTextsWith(
        {{"config/tables/LevelChest", "# Id,LevelId,RewardItems,CardBoxId,CardRandom\n1,1,1:1,0,0\n"},
         {"config/tables/ModelChest", "# Id,CompletedNum,RewardItems,CardBoxId,CardRandom\n1,30,10:1,0,0\n"}},
        [] { engine::Frame(1.0 / 64.0); });
    if (!loaded) return 4;

    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->UseTransform<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    auto* layers = root->AddComponent<Orvel::UI::Layer::LayerManager>();
    layers->AddLayerLoader(&SceneMgr::LayerLoader);
    layers->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
    SceneMgr::SetBasicValues(&root->transform());
    DB::User->MaxPassedLevel(100000);
    auto* level = engine::Instantiate(LevelChestControl::HomeTemplatePath, root)->GetComponent<LevelChestControl>();
    auto* model = engine::Instantiate(ModelChestControl::HomeTemplatePath, root)->GetComponent<ModelChestControl>();
    engine::Frame(1.0 / 64.0);
    State();

    auto start = std::chrono::steady_clock::now();
    int shown = 0;
    for (uint64_t frame = 0;; ++frame) {
        const bool levelDone = DB::Chest->IdLv() > claims;
        const bool modelDone = DB::Bag->GetProp(PropID::Hint) >= claims;
        if (levelDone && modelDone && !OpenRewards()) break;
        if (RewardsDialog* open = OpenRewards()) {
            if (++shown >= 12) {
                open->ClickReceive(nullptr);
                shown = 0;
            }
        } else if (frame % 2 == 0 && !levelDone) {
            level->ShowLevelGift();
            level->ShowRewardBox();
        } else if (!modelDone) {
            if (!DB::Chest->IsCompleted() || DB::Chest->IsReceived()) {
                engine::PrefStore::Batch together(Prefs());
                DB::Bag->SetProp("Star", 30);
                Prefs().SetInt(kGiven, Prefs().GetInt(kGiven, 0) + 30);
            }
            model->Refresh();
            model->ClickBtnGet(nullptr);
        }
        engine::Frame(1.0 / 64.0);
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    State();
    return 0;
}
