/*
 * Puts a running level on the game manager and replaces its dialogs and neighbouring services with
 * recorders that write into one ordered list of calls. The constructor registers dialog templates
 * by path and installs the services; these hold no reference to the fixture and find it through a
 * file-wide pointer, so one fixture can be live at a time. Start empties the list once the level
 * is set up, and Calls hands the text over and empties it again, so successive reads show
 * successive steps of a test.
 */
#include "tests/gameplay/level_end_fixture.h"

#include "src/data/db.h"
#include "src/ui/ui_services.h"

namespace gptest {

using namespace Orvel::Tessarine::GamePlay;

namespace {

LevelFixture* g_fixture = nullptr;

// A call that arrives with no live fixture is dropped, so an installed service may be reached
// after the fixture is gone.
void Record(const std::string& call) {
    if (g_fixture) g_fixture->calls.push_back(call);
}

std::string PropName(PropID id) { return DataCenter::PropIDName(id); }

template <class T>
void RegisterStandIn(const char* path) {
    // The lambda keeps the bare pointer, not a copy of the text, so path must outlive the
    // registration; the constructor passes named constants.
    engine::TemplateRegistration(path, [path](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>();
        T* dialog = root.AddComponent<T>();
        dialog->path = path;
        if (g_fixture) g_fixture->opened.push_back(&root);
        std::string name = path;
        // Keeps what follows the last slash: "ui/box/Rate" is recorded as "open:Rate". With no
        // slash rfind gives npos, adding one wraps to 0 and the whole path stays.
        Record("open:" + name.substr(name.rfind('/') + 1));
    });
}

struct Store : IPurchaseService {
    bool IsInitialized() const override { return g_fixture && g_fixture->storeReady; }
};
struct Gifts : IGiftManager {
    void ResetConsecutiveFailInfo() override { Record("gift.reset"); }
    void AddConsecutiveFailCount() override { Record("gift.fail+1"); }
    // The callback is dropped without being run and false is returned, so a caller sees that no
    // gift was popped.
    bool TryPopGiftImmediately(GiftTriggerType trigger, std::function<void()>, bool pause) override {
        Record("gift.pop(" + std::to_string(static_cast<int>(trigger)) + "," + (pause ? "pause" : "-") + ")");
        return false;
    }
};
struct PigBank : IPigBankManager {
    bool IsUnlock() const override { return g_fixture && g_fixture->pigBankUnlocked; }
    int PigAddGold() const override { return 40; }
};
struct Unlocks : IProductUnlockProgressDialog {
    bool TryShow() override {
        Record(std::string("unlock.try:") + (g_fixture->unlocksProducts ? "shown" : "none"));
        return g_fixture->unlocksProducts;
    }
};
struct Streak : IVictoriesActivityMgr {
    void SetData(bool isWin) override { Record(isWin ? "streak.win" : "streak.lose"); }
};
struct League : IStarActivityManager {
    void AddPoint(int stars) override { Record("league+" + std::to_string(stars)); }
};
struct Pass : IBattlePassManager {
    void AddKey() override { Record("pass.key"); }
};
struct Ranks : IRankManager {
    void UploadStarRank() override { Record("rank.upload"); }
};
struct Background : IBackgroundController {
    void UpdateBackground() override { Record("background"); }
};
struct Stars : IReviveController {
    // The level is left untouched; a change of three groups leaves just "stars*3" in the trace.
    void ChangeProducts(int groups, Level&) override { Record("stars*" + std::to_string(groups)); }
};

}  // namespace

void BuyPropStandIn::Show(PropID id, REWARD_PLACE place, bool pause, bool hideBanner) {
    Record("BuyPropDialog.Show(" + PropName(id) + "," + std::to_string(static_cast<int>(place)) + "," +
           (pause ? "pause" : "-") + "," + (hideBanner ? "nobanner" : "-") + ")");
}
void PropNotEnoughStandIn::Show(PropID id, bool pause, bool hideBanner) {
    Record("PropNotEnoughDialog.Show(" + PropName(id) + "," + (pause ? "pause" : "-") + "," +
           (hideBanner ? "nobanner" : "-") + ")");
}
void EndPigBankStandIn::Show(int addGold) { Record("EndPigBankDialog.Show(" + std::to_string(addGold) + ")"); }

LevelFixture::LevelFixture() {
    // Set before the rest, so whatever fires during the setup below already finds the fixture.
    g_fixture = this;
    DB::Init();
    RegisterStandIn<BuyPropStandIn>(kBuyPropDialogPath);
    RegisterStandIn<PropNotEnoughStandIn>(kPropNotEnoughDialogPath);
    RegisterStandIn<RateUsStandIn>(kRateUsBoxPath);
    RegisterStandIn<EndPigBankStandIn>(kEndPigBankDialogPath);
    RegisterStandIn<StandInDialog>(kVictoryDialogPath);
    RegisterStandIn<StandInDialog>(kFailureDialogPath);
    engine::Service<IPurchaseService>::Install(std::make_shared<Store>());
    engine::Service<IGiftManager>::Install(std::make_shared<Gifts>());
    engine::Service<IPigBankManager>::Install(std::make_shared<PigBank>());
    engine::Service<IProductUnlockProgressDialog>::Install(std::make_shared<Unlocks>());
    engine::Service<IVictoriesActivityMgr>::Install(std::make_shared<Streak>());
    engine::Service<IStarActivityManager>::Install(std::make_shared<League>());
    engine::Service<IBattlePassManager>::Install(std::make_shared<Pass>());
    engine::Service<IRankManager>::Install(std::make_shared<Ranks>());
    engine::Service<IBackgroundController>::Install(std::make_shared<Background>());
    engine::Service<IReviveController>::Install(std::make_shared<Stars>());
    screens.layers()->CreateLayer(1);
}

LevelFixture::~LevelFixture() {
    // Members are destroyed after this body, so the manager gives up the level while the board
    // still exists.
    if (GameManager* gm = GameManager::Existing()) gm->SetLevelGame(nullptr);
    // The call list is declared after the board and the screens and so dies before them; with the
    // pointer null, anything they trigger on the way down is dropped instead of being pushed into
    // a destroyed vector.
    g_fixture = nullptr;
}

void LevelFixture::Start(const std::vector<StageSetup>& stages, float timer, int level) {
    board.Start(stages, timer);
    board.Fill();
    board.game->SetCurrentLevel(level);
    gm().SetLevelGame(board.game);
    gm().SetLevelPlaying(true);
    GameManager::ResetPropUseCounter();
    gm().ResetPropCD();
    gm().UpdatePropsCouldBeUse();
    gm().CheckPropUnlock();
    screens.layers()->SetLayerVisible(1, true);
    // Whatever the setup above recorded is discarded, so a test's first Calls starts at the
    // running level.
    calls.clear();
    board.Trace();
}

std::string LevelFixture::Calls() {
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
    calls.clear();
    return out;
}

bool LevelFixture::HudVisible() const {
    // A layer without a root counts as hidden.
    engine::GameObject* root = screens.layers()->GetLayer(1).Root.get();
    return root && root->activeSelf();
}

}  // namespace gptest
