/*
 * Checks which pop-ups a visit to the home page opens, in what order and how many. Fake services
 * share one Armed switch that is off while the home scene first opens, so that visit queues
 * nothing. Arming it and re-enabling the page makes the page ask each service again; the fakes
 * either push an opener to PopDialogManager or open their pop-up when called. Closing a pop-up
 * announces Popup_Closed, which lets the next entry open, and the tests compare the names in that
 * order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/core/template.h"
#include "src/config/cf_const.h"
#include "src/economy/economy_services.h"
#include "src/economy/shop_services.h"
#include "src/home/home_neighbours.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/ui/dialog_base.h"
#include "src/ui/hud_parts.h"
#include "src/ui/scene_mgr.h"
#include "tests/home/home_support.h"

namespace {

// Every entry opens a pop-up named after it, which announces
// "Popup_Closed" when it closes.
void BuildEntry(engine::GameObject& root) {
    HudParts::Stretch(root);
    root.AddComponent<PopupContent>();
}
// The last part of each path is the name the tests compare, and a path without a registration
// opens nothing.
const engine::TemplateRegistration kEntries[] = {
    {"Tests/Home/Settlement", BuildEntry},   {"Tests/Home/Activation", BuildEntry},
    {"Tests/Home/PassDialog", BuildEntry},   {"Tests/Home/Gift", BuildEntry},
    {"Tests/Home/NoAds", BuildEntry},        {"Tests/Home/Guide", BuildEntry},
    {"Tests/Home/GoldAnimation", BuildEntry}, {"Tests/Home/VictoriesDialog", BuildEntry},
    {"Tests/Home/VictoriesNotice", BuildEntry}, {"Tests/Home/E1", BuildEntry},
    {"Tests/Home/E2", BuildEntry},           {"Tests/Home/E3", BuildEntry},
    {"Tests/Home/E4", BuildEntry},           {"Tests/Home/E5", BuildEntry},
};
void Open(const char* name) { SceneMgr::AddTopNode<PopupContent>(std::string("Tests/Home/") + name); }

// Openers of shared owners: one free function each.
void OpenSettlement() { Open("Settlement"); }
void OpenActivation() { Open("Activation"); }
void OpenPassDialog() { Open("PassDialog"); }
void OpenGift() { Open("Gift"); }
void OpenNoAds() { Open("NoAds"); }
// E1 to E5 have no owner of their own; the budget test feeds them through Gifts::extra.
void OpenE1() { Open("E1"); }
void OpenE2() { Open("E2"); }
void OpenE3() { Open("E3"); }
void OpenE4() { Open("E4"); }
void OpenE5() { Open("E5"); }

// Held by shared pointer in every fake, so one write arms or disarms them all, including those
// already installed.
struct Armed {
    bool on = false;
};

class Pass final : public IHomeBattlePass {
public:
    explicit Pass(std::shared_ptr<Armed> a) : armed(std::move(a)) {}
    bool TrySetNewIssue() override { return armed->on; }
    bool IsCanGuide() const override { return true; }
    // Opens at once instead of pushing: the guide's place in the expected orders is that of the
    // page's own queue entry, which makes this call when its turn comes.
    void StartBattlePassGuid() override { Open("Guide"); }
    void CheckOpenBattlePass() override {
        if (armed->on && levelRose) PopDialogManager::Push(ContentCreator(&OpenPassDialog), false);
    }
    std::shared_ptr<Armed> armed;
    bool levelRose = true;
};

// Pushes two entries with different flags. In the expected orders those pushed with true,
// Activation and NoAds, come ahead of Settlement, PassDialog and Gift, which are pushed with
// false.
class Star final : public IHomeStarActivity {
public:
    explicit Star(std::shared_ptr<Armed> a) : armed(std::move(a)) {}
    void RefreshActivity(bool) override {
        if (armed->on) PopDialogManager::Push(ContentCreator(&OpenSettlement), false);
    }
    void CheckIsOpenStarActivityView() override {
        if (armed->on) PopDialogManager::Push(ContentCreator(&OpenActivation), true);
    }
    std::shared_ptr<Armed> armed;
};

class Streak final : public IHomeVictories {
public:
    explicit Streak(std::shared_ptr<Armed> a) : armed(std::move(a)) {}
    // The value picks the pop-up: 2 leads to the dialog, 1 to the start notice and 0 to neither.
    // Disarmed, it is 0 whatever judge holds.
    int JudgeAutoEject() const override { return armed->on ? judge : 0; }
    void EnterActivityStartNoticeDialog() override { Open("VictoriesNotice"); }
    void EnterActivityDialog() override { Open("VictoriesDialog"); }
    std::shared_ptr<Armed> armed;
    int judge = 2;
};

class GoldBlock final : public IHomeGoldBlock {
public:
    explicit GoldBlock(std::shared_ptr<Armed> a) : armed(std::move(a)) {}
    bool CheckGoldBlockActivityIsOpening() const override { return armed->on; }
    bool HasCollectAnimation() const override { return true; }
    // Answers true once and false from then on, so a test that wants the gold-block box on a
    // further visit has to set first again.
    bool IsFirstOpenActivity() override { return std::exchange(first, false); }
    // The callback is dropped. The queue moves on because the pop-up opened here announces its
    // closing, as the others do.
    void PlayProgressAnimation(std::function<void()>) override { Open("GoldAnimation"); }
    std::shared_ptr<Armed> armed;
    bool first = true;
};

class Gifts final : public IGiftManager {
public:
    explicit Gifts(std::shared_ptr<Armed> a) : armed(std::move(a)) {}
    // The result follows the switch alone: with noAds off it still returns true although nothing
    // was queued.
    bool ShowAdFreeGift(bool) override {
        if (armed->on && noAds) PopDialogManager::Push(ContentCreator(&OpenNoAds), true);
        return armed->on;
    }
    void CheckGiftPop() override {
        if (!armed->on) return;
        // The extra entries go in ahead of the gift and in list order, which the budget test
        // relies on.
        for (auto* open : extra) PopDialogManager::Push(ContentCreator(open), false);
        if (gift) PopDialogManager::Push(ContentCreator(&OpenGift), false);
    }
    std::shared_ptr<Armed> armed;
    bool noAds = true;
    bool gift = true;
    std::vector<void (*)()> extra;
};

// Serves only when the gold-block module has not registered a box under the same path.
void BuildGoldBlockBox(engine::GameObject& root) {
    HudParts::Stretch(root);
    root.AddComponent<PopupContent>();
}

class EntryPopups : public hometest::Home {
protected:
    void SetUp() override {
        // The base goes first, as it creates the records and the layers that everything below
        // needs.
        Home::SetUp();
        // The gold-block box of its own module when built.
        if (!engine::Template::Find(SceneMainContent::GoldBlockBoxPath))
            goldBox = std::make_unique<engine::TemplateRegistration>(SceneMainContent::GoldBlockBoxPath, BuildGoldBlockBox);
        // The fakes are installed before OpenHome, so the very first page already talks to them.
        // They are still disarmed, which the check for zero pop-ups at the end confirms.
        pass = std::make_shared<Pass>(armed);
        streak = std::make_shared<Streak>(armed);
        gifts = std::make_shared<Gifts>(armed);
        engine::Service<IHomeBattlePass>::Install(pass);
        engine::Service<IHomeStarActivity>::Install(std::make_shared<Star>(armed));
        engine::Service<IHomeVictories>::Install(streak);
        goldBlock = std::make_shared<GoldBlock>(armed);
        engine::Service<IHomeGoldBlock>::Install(goldBlock);
        engine::Service<IGiftManager>::Install(gifts);
        // Well above the longest expected list, ten names, so the budget cuts nothing unless a
        // test lowers it. The value is static and changed by some tests, hence set again for each
        // one.
        cf_const::maxPopupCount = 20;
        ASSERT_TRUE(OpenHome());
        ASSERT_TRUE(UntilPage());
        ASSERT_EQ(popups()->ContentCount(), 0) << "nothing was armed for the first visit";
    }

    // Layer 3 is where AddTopNode puts its contents, so this is the layer to watch for every
    // pop-up.
    Orvel::UI::Layer::LayerControllerBase* popups() { return screens->layers()->GetLayerController(3); }

    // The player comes home again with everything armed.
    void Return(const std::string& handOver, bool login = true) {
        armed->on = true;
        // The hand-over is consumed on the visit, so it has to be stored before the page is
        // enabled again. An empty string stores nothing at all, which is the case of a plain
        // return.
        if (!handOver.empty()) SceneMgr::SetData(handOver.c_str());
        if (login)
            Orvel::EventSystem::EventDispatcher::DispatchEvent(nullptr,
                                                               Orvel::EventSystem::Witness<ShowLoginDialogEvent>::_);
        // Switching the page off and on repeats its visit without building a new page, so entries
        // and counters belong to the same object.
        Page()->gameObject()->SetActive(false);
        Page()->gameObject()->SetActive(true);
    }

    // Closes each pop-up as it shows; the names in the order they opened.
    std::vector<std::string> Drain() {
        std::vector<std::string> opened;
        // Bounds the loop in case a pop-up never closes or the queue never ends; normally it stops
        // when the layer is empty.
        for (int i = 0; i < 30; ++i) {
            Orvel::UI::Layer::LayerContent* c = popups()->CurrentContent();
            if (!c) break;
            opened.push_back(c->gameObject()->name());
            // The sign-in prompt and the gold-block box let the queue go on
            // from their close buttons only.
            engine::GameObject* close = shelftest::World::FindPart(c->gameObject(), "BtnClose");
            // The close path depends on the content: the prompt's own method, a real click on the
            // box's button, or a plain close for the rest. Closing the first two like the others
            // would stall the queue.
            if (auto* login = c->GetComponent<LoginBox>())
                login->ClickClose();
            else if (c->gameObject()->name() == "GoldBlockBox" && close)
                world.Click(close);
            else
                popups()->CloseCurrent();
            // A real dialog closes through its animation.
            for (int f = 0; f < 60 && popups()->CurrentContent() == c; ++f) Step(1);
        }
        return opened;
    }

    // Created with the fixture, before SetUp runs, so that every fake can be given the same
    // switch.
    std::shared_ptr<Armed> armed = std::make_shared<Armed>();
    std::shared_ptr<Pass> pass;
    std::shared_ptr<Streak> streak;
    std::shared_ptr<Gifts> gifts;
    std::shared_ptr<GoldBlock> goldBlock;
    std::unique_ptr<engine::TemplateRegistration> goldBox;
};

using Names = std::vector<std::string>;

TEST_F(EntryPopups, EveryConditionWithTheVictoriesHandOverOpensInTheQueuesOrder) {
    // The login event is included, which puts LoginDialogBox at the head. The VictoriesActivity
    // hand-over brings the streak dialog up to third place; without it, that dialog comes after
    // PassDialog.
    Return("VictoriesActivity");
    EXPECT_EQ(Drain(), (Names{"LoginDialogBox", "NoAds", "VictoriesDialog", "Activation", "GoldAnimation", "Guide",
                              "Settlement", "GoldBlockBox", "PassDialog", "Gift"}));
    EXPECT_TRUE(PopDialogManager::Queue().empty());
    EXPECT_FALSE(SceneMgr::GetData().has_value()) << "the hand-over is read once";
}

TEST_F(EntryPopups, TheHandOverDecidesWhereThePassAndTheStreakDialogsGo) {
    struct Case {
        const char* handOver;
        int judge;
        Names order;
    };
    // VictoryBattlePassLevelUp moves PassDialog ahead of GoldBlockBox and leaves the rest as it
    // was. The last two cases change only judge: 1 swaps the dialog for the notice and 0 takes it
    // out.
    const Case cases[] = {
        // Without a hand-over the pass dialog (step 8) is queued before the
        // streak dialog (step 9).
        {"", 2, {"NoAds", "Activation", "GoldAnimation", "Guide", "Settlement", "GoldBlockBox", "PassDialog",
                 "VictoriesDialog", "Gift"}},
        {"VictoryBattlePassLevelUp", 2, {"NoAds", "Activation", "GoldAnimation", "Guide", "Settlement", "PassDialog",
                                         "GoldBlockBox", "VictoriesDialog", "Gift"}},
        {"", 1, {"NoAds", "Activation", "GoldAnimation", "Guide", "Settlement", "GoldBlockBox", "PassDialog",
                 "VictoriesNotice", "Gift"}},
        {"", 0, {"NoAds", "Activation", "GoldAnimation", "Guide", "Settlement", "GoldBlockBox", "PassDialog",
                 "Gift"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handOver) + " J=" + std::to_string(c.judge));
        streak->judge = c.judge;
        // Used up by the previous case; without the reset GoldBlockBox would be missing from the
        // second case on.
        goldBlock->first = true;
        Return(c.handOver, false);
        EXPECT_EQ(Drain(), c.order);
        // Disarms the fakes and empties the queue, so that a case that ended early cannot add its
        // leftovers to the next.
        armed->on = false;
        PopDialogManager::Clear();
    }
}

TEST_F(EntryPopups, TheBudgetOfAVisitIsAtLeastOneAndTheRestIsDropped) {
    struct Case {
        int maxPopupCount;
        size_t opened;
    };
    // 0 is also what a configuration without the value gives.
    for (const Case& c : {Case{0, 1}, Case{-2, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.maxPopupCount);
        cf_const::maxPopupCount = c.maxPopupCount;
        // Takes the two regular pop-ups out, so that the five extras are all that this service
        // queues.
        gifts->noAds = false;
        gifts->gift = false;
        gifts->extra = {&OpenE1, &OpenE2, &OpenE3, &OpenE4, &OpenE5};
        armed->on = true;
        // Only the five entries: the others stay disarmed.
        engine::Service<IHomeBattlePass>::Install(std::make_shared<IHomeBattlePass>());
        engine::Service<IHomeStarActivity>::Install(std::make_shared<IHomeStarActivity>());
        engine::Service<IHomeVictories>::Install(std::make_shared<IHomeVictories>());
        engine::Service<IHomeGoldBlock>::Install(std::make_shared<IHomeGoldBlock>());
        Page()->gameObject()->SetActive(false);
        Page()->gameObject()->SetActive(true);
        std::vector<std::string> opened;
        // No frames pass here: closing one pop-up must bring up the next within the same call, or
        // the loop ends early and the lists differ.
        while (Orvel::UI::Layer::LayerContent* top = popups()->CurrentContent()) {
            opened.push_back(top->gameObject()->name());
            if (opened.size() == c.opened) {
                EXPECT_TRUE(PopDialogManager::Queue().empty()) << "dropped as the last opens";
            }
            popups()->CloseCurrent();
        }
        const Names all{"E1", "E2", "E3", "E4", "E5"};
        EXPECT_EQ(opened, Names(all.begin(), all.begin() + static_cast<long>(c.opened)));
        armed->on = false;
    }
}

TEST_F(EntryPopups, ADialogAlreadyOnTheTopLayerHoldsTheQueueUntilAPopUpCloses) {
    // Before the template is registered the path opens nothing and returns null, so the pop-up
    // layer is still empty for the real blocker.
    ASSERT_TRUE(SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>("Tests/Home/Blocker") == nullptr);
    // A plain content, which announces nothing when it closes.
    engine::TemplateRegistration blocker("Tests/Home/Blocker", [](engine::GameObject& root) {
        HudParts::Stretch(root);
        root.AddComponent<Orvel::UI::Layer::LayerContent>();
    });
    ASSERT_TRUE(SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>("Tests/Home/Blocker"));
    // The visit fills the queue, but nothing opens while another content is on the layer, hence
    // the count of one.
    Return("", false);
    ASSERT_EQ(popups()->ContentCount(), 1);
    EXPECT_EQ(popups()->CurrentContent()->gameObject()->name(), "Blocker");
    popups()->CloseCurrent();
    Step();
    EXPECT_EQ(popups()->ContentCount(), 0) << "no announcement, nothing opens";
    // Sent by hand in place of the blocker, which closes silently. The queue was only held, not
    // lost, and goes on with its first entry.
    DispatcherMgr::Emit("Popup_Closed");
    ASSERT_EQ(popups()->ContentCount(), 1);
    EXPECT_EQ(popups()->CurrentContent()->gameObject()->name(), "NoAds");
}

TEST_F(EntryPopups, AnEntryOfADestroyedPageIsDroppedUnrunAndSpendsNoBudget) {
    engine::TemplateRegistration blocker("Tests/Home/Blocker", [](engine::GameObject& root) {
        HudParts::Stretch(root);
        root.AddComponent<Orvel::UI::Layer::LayerContent>();
    });
    ASSERT_TRUE(SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>("Tests/Home/Blocker"));
    // Leaves exactly two entries: judge 1 queues the notice, an entry owned by the page, and Gifts
    // queues OpenGift, a free function that needs no page.
    streak->judge = 1;
    gifts->noAds = false;
    engine::Service<IHomeBattlePass>::Install(std::make_shared<IHomeBattlePass>());
    engine::Service<IHomeStarActivity>::Install(std::make_shared<IHomeStarActivity>());
    engine::Service<IHomeGoldBlock>::Install(std::make_shared<IHomeGoldBlock>());
    Return("", false);
    // Held by the blocker: the page's own streak notice, then the gift.
    ASSERT_EQ(PopDialogManager::Queue().size(), 2u);
    // The blocker closes without an announcement, so both entries are still waiting when the page
    // is destroyed.
    popups()->CloseCurrent();
    // Disarmed so that the new page adds nothing of its own and only the two old entries are in
    // play.
    armed->on = false;
    cf_const::maxPopupCount = 2;
    // The page is gone, then built anew: the old one's entry has nothing
    // left to open.
    engine::Destroy(Page()->gameObject());
    Step();
    // Has the bar build the page of the current tab again; the new page then works through what is
    // left in the queue.
    Bar()->UpdateLayerInfo();
    Step(2);
    ASSERT_TRUE(Page());
    ASSERT_EQ(popups()->ContentCount(), 1);
    EXPECT_EQ(popups()->CurrentContent()->gameObject()->name(), "Gift");
    // Only the gift is counted against the budget of 2; had the dropped notice been charged as
    // well, this would read 2.
    EXPECT_EQ(Page()->_popupCount, 1);
}

}  // namespace
