#include "tests/level_ui/results_fixture.h"

#include "engine/core/service.h"
#include "src/data/db.h"
#include "src/economy/energy_manager.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/gameplay/neighbours.h"
#include "src/level_ui/revive_controller.h"

namespace lutest {

namespace {

// Set by the constructor and cleared by the destructor, so one fixture may live at a time. The
// destructor leaves the fakes installed, hence their null checks.
ResultsFixture* g_fixture = nullptr;

void Record(const std::string& call) {
    if (g_fixture) g_fixture->Record(call);
}

struct Energy : IEnergyManager {
    bool HasEnergy() const override { return g_fixture && g_fixture->energy; }
    // Only logs the spend: HasEnergy keeps answering with the value the test set.
    void ConsumeEnergy() override { Record("energy-1"); }
};
struct Store : IStoresDialogs {
    void PopStoreDialog(GiftTriggerType trigger, bool pause, bool hideBanner) override {
        // Trigger 2 with pause set and hideBanner unset logs as store(2,pause,-).
        Record("store(" + std::to_string(static_cast<int>(trigger)) + "," + (pause ? "pause" : "-") + "," +
               (hideBanner ? "nobanner" : "-") + ")");
    }
};
struct Streak : IVictoriesActivityMgr {
    void SetData(bool isWin) override { Record(isWin ? "streak.win" : "streak.lose"); }
    int JudgeAutoEject() override { return g_fixture ? g_fixture->judgeAutoEject : 0; }
    int ActivityStatus() const override { return g_fixture ? g_fixture->activityStatus : 0; }
};
struct League : IStarActivityManager {
    void AddPoint(int stars) override { Record("league+" + std::to_string(stars)); }
};
struct Pass : IBattlePassManager {
    bool ShowBanner() const override { return g_fixture && g_fixture->battlePassBanner; }
};
struct Ranks : IRankManager {
    void UploadStarRank() override { Record("rank.upload"); }
};

}  // namespace

ResultsFixture::ResultsFixture() {
    g_fixture = this;
    DB::Init();
    ads.onShow = [this](const std::string& what) { Record("ad." + what); };
    engine::Service<IEnergyManager>::Install(std::make_shared<Energy>());
    engine::Service<IStoresDialogs>::Install(std::make_shared<Store>());
    engine::Service<IVictoriesActivityMgr>::Install(std::make_shared<Streak>());
    engine::Service<IStarActivityManager>::Install(std::make_shared<League>());
    engine::Service<IBattlePassManager>::Install(std::make_shared<Pass>());
    engine::Service<IRankManager>::Install(std::make_shared<Ranks>());
    engine::Service<IReviveController>::Install(ReviveController::Service());
    for (int layer : {0, 1, 4, 6}) screens.layers()->CreateLayer(layer);
}

ResultsFixture::~ResultsFixture() {
    if (GameManager* gm = GameManager::Existing()) gm->SetLevelGame(nullptr);
    g_fixture = nullptr;
}

void ResultsFixture::Start(const std::vector<StageSetup>& stages, float timer, int level) {
    board.Start(stages, timer);
    board.Fill();
    board.game->SetCurrentLevel(level);
    gm().SetLevelGame(board.game);
    gm().SetLevelPlaying(true);
    screens.layers()->SetLayerVisible(1, true);
    // Drops whatever the setup above logged, so the first Calls covers the test's own actions.
    calls.clear();
    board.Trace();
}

// Empties the list as it reads, so each call returns just what happened since the last one.
std::string ResultsFixture::Calls() {
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
    calls.clear();
    return out;
}

// Gives "A+ B-" when A shows and B does not, in the order asked. A null screen, a part that isn't
// found and a part under an inactive parent all read as "-".
std::string Shown(engine::Component* screen, const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        engine::GameObject* part = screen ? shelftest::World::FindPart(screen->gameObject(), name) : nullptr;
        out += (out.empty() ? "" : " ") + name + (part && part->activeInHierarchy() ? "+" : "-");
    }
    return out;
}

}  // namespace lutest
