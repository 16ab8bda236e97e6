// The expended prop counter: its badges by count, the cool-down tween that
// "GamePause" holds, the lock state and the icon's bobbing tip.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/level_ui/update_prop_expend.h"
#include "src/ui/mbutton.h"
#include "src/ui/ui_services.h"
#include "tests/support/world.h"

namespace lutest {
namespace {

// Answers 4 for any prop, so the text the counter shows after set-up is known in advance.
struct Counts : IPropCounts {
    int GetProp(PropID) const override { return 4; }
};

class UpdatePropExpendTest : public ::testing::Test {
protected:
    // Wires the counter under an inactive root and switches it on last, so the component comes
    // alive with its references in place. The step after that gives it a frame to find its button
    // and show the count.
    void SetUp() override {
        engine::Service<IPropCounts>::Install(std::make_shared<Counts>());
        root = engine::GameObject::Create("HintCounter");
        root->SetActive(false);
        root->UseTransform<engine::RectTransform>();
        root->AddComponent<MButton>();
        c = root->AddComponent<UpdatePropExpend>();
        c->kProp = PropID::Hint;
        c->ttNum = Child("Num")->AddComponent<engine::Text>();
        c->objBtnBuy = Child("Buy");
        c->objAd = Child("Ad");
        c->objUnlock = Child("Unlock");
        c->objLock = Child("Lock");
        c->objFree = Child("Free");
        c->iconNode = &Child("IconNode")->transform();
        c->icon = &Child("Icon")->transform();
        // The x and y are set off zero on purpose: Tip(false) has to bring both back to 0 and keep
        // the z of 3.
        c->icon->SetLocalPosition({5, 7, 3});
        // UpdateBtnBuy may move just the x, so y 12 and z 1 have to come back unchanged.
        c->iconNode->SetLocalPosition({0, 12, 1});
        c->imgMask = Child("Mask")->AddComponent<engine::Image>();
        root->SetActive(true);
        w.Step();
    }
    engine::GameObject* Child(const char* name) { return engine::GameObject::Create(name, root); }
    static bool On(const engine::Ref<engine::GameObject>& o) { return o->activeSelf(); }

    shelftest::World w;
    engine::GameObject* root = nullptr;
    UpdatePropExpend* c = nullptr;
};

TEST_F(UpdatePropExpendTest, BadgesAndIconPlaceByCount) {
    EXPECT_EQ(c->ttNum->text, "4");
    EXPECT_EQ(c->pBtn.get(), root->GetComponent<MButton>());
    // Inputs first, then the four badges expected, then the icon's x. The icon sits at -19 when
    // neither the buy nor the free badge shows, and at -29 when one of them does. Being free hides
    // the buy badge even at a count of 0.
    struct Case {
        int count;
        bool isFree, isLock;
        bool buy, unlock, lock, free;
        float x;
    } cases[] = {
        {3, false, false, false, true, false, false, -19},
        {3, true, false, false, true, false, true, -29},
        {0, false, true, true, false, true, false, -29},
        {0, true, false, false, true, false, true, -29},
    };
    for (const Case& k : cases) {
        // Packs the case into one number for a failure message: count 3, free and not locked gives
        // 310.
        SCOPED_TRACE(k.count * 100 + k.isFree * 10 + k.isLock);
        c->isFree = k.isFree;
        c->isLock = k.isLock;
        // Switched on before each case, so the check below proves that UpdateBtnBuy turns it off.
        c->objAd->SetActive(true);
        c->UpdateBtnBuy(k.count);
        EXPECT_FALSE(On(c->objAd));
        EXPECT_EQ(On(c->objBtnBuy), k.buy);
        EXPECT_EQ(On(c->objUnlock), k.unlock);
        EXPECT_EQ(On(c->objLock), k.lock);
        EXPECT_EQ(On(c->objFree), k.free);
        EXPECT_EQ(c->iconNode->localPosition(), glm::vec3(k.x, 12, 1));
    }
}

TEST_F(UpdatePropExpendTest, CoolDownRunsLinearlyAndGamePauseHoldsIt) {
    MButton* button = c->pBtn.get();
    c->SetCoolDown(2);
    EXPECT_FALSE(button->interactable());
    EXPECT_TRUE(c->imgMask->gameObject()->activeSelf());
    // 64 frames of 1/64 s are half of the 2 s, so the fill is near 0.5. One frame moves it by
    // 1/128, which the tolerance of 0.01 covers.
    w.Step(64);
    EXPECT_NEAR(c->imgMask->fillAmount(), 0.5f, 0.01f);
    DispatcherMgr::Emit("GamePause", true, "BuyProp");
    w.Step(64);
    EXPECT_NEAR(c->imgMask->fillAmount(), 0.5f, 0.01f);
    DispatcherMgr::Emit("GamePause", false, "Store");  // any source resumes it
    // The second that was left when the pause came, plus two frames for the tween to finish and
    // release the button.
    w.Step(66);
    EXPECT_EQ(c->imgMask->fillAmount(), 0.0f);
    EXPECT_TRUE(button->interactable());
    EXPECT_FALSE(c->imgMask->gameObject()->activeSelf());

    // Without a mask there is no cool-down at all.
    c->imgMask = nullptr;
    c->SetCoolDown(2);
    EXPECT_TRUE(button->interactable());
}

TEST_F(UpdatePropExpendTest, StateActsOnChangeAndTipBobsTheIcon) {
    MButton* button = c->pBtn.get();
    c->imgMask->gameObject()->SetActive(false);
    c->SetState(false);  // already unlocked: nothing
    EXPECT_FALSE(c->imgMask->gameObject()->activeSelf());
    c->SetState(true);
    EXPECT_FALSE(button->interactable());
    EXPECT_TRUE(c->imgMask->gameObject()->activeSelf());
    c->SetState(false);
    EXPECT_TRUE(button->interactable());
    EXPECT_FALSE(c->imgMask->gameObject()->activeSelf());

    c->Tip(false);
    EXPECT_EQ(c->icon->localPosition(), glm::vec3(0, 0, 3));
    c->Tip(true);
    w.Step(26);  // 0.4 s up (and a frame)
    // The icon climbs 20 units in about 25.6 frames, some 0.8 a frame on average, so 1.6 allows
    // about two frames of drift.
    EXPECT_NEAR(c->icon->localPosition().y, 20.0f, 1.6f);
    w.Step(6 + 26);  // rest 0.1 s, then down
    EXPECT_NEAR(c->icon->localPosition().y, 0.0f, 1.6f);
    w.Step(26);  // loops
    EXPECT_NEAR(c->icon->localPosition().y, 20.0f, 1.6f);
    // The ten frames after the stop show that no leftover of the loop moves the icon again.
    c->Tip(false);
    w.Step(10);
    EXPECT_EQ(c->icon->localPosition(), glm::vec3(0, 0, 3));
}

}  // namespace
}  // namespace lutest
