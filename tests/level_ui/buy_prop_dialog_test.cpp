// The buy-prop dialog (gold bundle, rewarded ad, close) as the game
// manager opens it from an empty prop button, and the prop-shortage offer.
#include <gtest/gtest.h>

#include "engine/bridge/analytics_bridge.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/level_ui/buy_prop_dialog.h"
#include "src/level_ui/props_item.h"
#include "src/ui/common_boxes.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_services.h"
#include "tests/support/config_fixture.h"
#include "tests/support/fake_ads.h"
#include "tests/level_ui/props_fixture.h"

namespace lutest {
namespace {

// Shared log of the fakes' calls. Take joins the entries with single spaces and empties the list,
// so each expectation sees only what happened since the previous Take, in order across all fakes.
struct Recorder {
    std::vector<std::string> calls;
    std::string Take() {
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
        calls.clear();
        return out;
    }
};

// Writes the trigger type as its number and the two flags as words or dashes, so (1, true, true)
// reads "store(1,pause,nobanner)". Inside this namespace the name hides the config row type, which
// is why a row has to be written ::Stores below.
struct Stores : IStoresDialogs {
    Recorder* r = nullptr;
    void PopStoreDialog(GiftTriggerType t, bool pause, bool hide) override {
        r->calls.push_back("store(" + std::to_string(static_cast<int>(t)) + "," + (pause ? "pause" : "-") + "," +
                           (hide ? "nobanner" : "-") + ")");
    }
};
struct Gifts : IGiftManager {
    Recorder* r = nullptr;
    // Answers that no gift was shown and drops the callback, so a test sees only that the offer
    // was asked for and with which trigger.
    bool TryPopGiftImmediately(GiftTriggerType t, std::function<void()>, bool) override {
        r->calls.push_back("gift(" + std::to_string(static_cast<int>(t)) + ")");
        return false;
    }
};
struct Iap : IIAPManager {
    Recorder* r = nullptr;
    // What Buy answers: true lets the purchase get under way, false refuses it on the spot.
    bool starts = true;
    bool Buy(const StoreInfo& item) override {
        r->calls.push_back("iap.buy(" + item.ProductId() + ")");
        return starts;
    }
};
struct Store : IPurchaseService {
    bool IsInitialized() const override { return true; }
};

// Config texts for one run; hintAds becomes the daily HintAdNum. DirectPurchase row 8 is the hint
// offer, tied to store entry 15 (2.99) with the items 10:8 and 0:200. Row 9 is the back prop's
// offer and carries "abc" where the item list belongs, for the malformed-cell test.
std::map<std::string, std::string> Tables(int hintAds) {
    auto t = PropConsts();
    t["config/const/AdsConst"] = "HintAdNum," + std::to_string(hintAds) + ",\nBackAdNum,2,\n";
    t["config/tables/Stores"] = "15,com.test.hint8,ios.hint8,1,2.99\n";
    t["config/tables/DirectPurchase"] = "8,15,8,Hint Special,50,10:8|0:200,,x\n9,15,9,Back Special,50,abc,,x\n";
    return t;
}

class BuyPropTest : public ::testing::Test {
protected:
    void SetUp() { Prepare(2); }
    // Builds a whole world with fresh fakes, a hint button and a running level. A test may call it
    // again for another allowance, but has to reset f first.
    void Prepare(int hintAds) {
        f = std::make_unique<PropsFixture>(Tables(hintAds));
        // Points a fake at the shared recorder and hands it back with its concrete type, so iap
        // can be kept to change its answer later.
        auto make = [this](auto service) {
            service->r = &rec;
            return service;
        };
        ads = std::make_unique<shelftest::FakeAds>();
        ads->onShow = [this](const std::string& what) {
            // The rfind call is a prefix test. "rewarded(" has nine characters, so
            // "rewarded(AdHint)" is logged as "video(AdHint)"; other ad calls, such as the
            // banner's, go in unchanged.
            if (what.rfind("rewarded(", 0) == 0) {
                rec.calls.push_back("video(" + what.substr(9));
            } else {
                rec.calls.push_back(what);
            }
        };
        iap = make(std::make_shared<Iap>());
        engine::Service<IStoresDialogs>::Install(make(std::make_shared<Stores>()));
        engine::Service<IGiftManager>::Install(make(std::make_shared<Gifts>()));
        engine::Service<IIAPManager>::Install(iap);
        engine::Service<IPurchaseService>::Install(std::make_shared<Store>());
        DispatcherMgr::On("GamePause", [this](bool paused, std::string source) {
            rec.calls.push_back(std::string(paused ? "pause(" : "resume(") + source + ")");
        });
        // Hint and back get different prices and bundle sizes, so a dialog that mixes up the two
        // props shows the wrong text.
        cf_const::hintNeedGold = 200;
        cf_const::hintBuyOnceNum = 3;
        cf_const::backNeedGold = 150;
        cf_const::backBuyOnceNum = 2;
        hint = UIPropsItem::Build(f->hud, PropID::Hint, "HintProp", {-150, -700});
        DB::User->MaxPassedLevel(9);
        // Starting point for the tests: one hint video left today and no hints in the bag. Tests
        // that need other numbers set them after Prepare, which would overwrite them.
        DB::User->SurHintAdNum(1);
        DB::Bag->SetProp("Hint", 0);
        f->Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCDD"}}, 100, 10);
        f->Frames();
        // Drops what building and starting the level logged.
        rec.Take();
    }
    // The dialog the hint button opens with an empty bag.
    BuyPropDialog* Open() {
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A missing dialog comes back as null and the caller has to check it.
        EXPECT_TRUE(f->board.world.Click(hint->gameObject()));
        return dialog();
    }
    // Looks the dialog up afresh each time and gives null when none is in the scene.
    BuyPropDialog* dialog() const {
        engine::GameObject* go = engine::FindObject("BuyPropDialog");
        return go ? go->GetComponent<BuyPropDialog>() : nullptr;
    }
    float PanelHeight(BuyPropDialog* d) const {
        return static_cast<engine::RectTransform&>(*d->tfRoot.get()).sizeDelta().y;
    }
    bool Tap(const engine::Ref<MButton>& b) { return f->board.world.Click(b->gameObject()); }

    // Declared first and so destroyed last, because the ad callback and the fakes write to it
    // through plain pointers.
    Recorder rec;
    std::unique_ptr<PropsFixture> f;
    std::unique_ptr<shelftest::FakeAds> ads;
    std::shared_ptr<Iap> iap;
    // Belongs to the current fixture's hud; each Prepare replaces it together with the world.
    UIPropsItem* hint = nullptr;
};

TEST_F(BuyPropTest, OpensFromAnEmptyButtonWithPricesAndTheAdRow) {
    BuyPropDialog* d = Open();
    ASSERT_NE(d, nullptr);
    // The banner goes before the pause is sent; closing undoes the two in the order resume, then
    // banner.
    EXPECT_EQ(rec.Take(), "banner.hide pause(BuyProp)");
    EXPECT_EQ(d->goldTex->text, "200");
    EXPECT_EQ(d->goldPropNumTex->text, "x3");
    EXPECT_EQ(d->adPropNumTex->text, "x1");
    EXPECT_EQ(d->imgIco->sprite, "Sprites/Icon/prop10");
    EXPECT_EQ(d->kPlace, REWARD_PLACE::AdHint);
    EXPECT_TRUE(d->btnAdv->gameObject()->activeSelf());
    EXPECT_EQ(PanelHeight(d), 764.0f);
    f->Frames();
    EXPECT_EQ(d->_getPropCount->text, "x3");

    // The back prop's dialog still shows the hint's bundle size there.
    d->Init(PropID::Back, REWARD_PLACE::AdBack);
    EXPECT_EQ(d->goldTex->text, "150");
    EXPECT_EQ(d->goldPropNumTex->text, "x2");
    EXPECT_EQ(d->_getPropCount->text, "x3");
}

// An allowance of -1 shows the row even with 0 left, and 0 hides it even with 5 left. A positive
// allowance needs at least one watch left. Without the row the panel is 90 lower, 674 instead of
// 764.
TEST_F(BuyPropTest, AdRowAndPanelHeightFollowTheDailyAllowance) {
    struct Case {
        int max, left;
        bool row;
        float height;
    } cases[] = {{-1, 0, true, 764}, {0, 5, false, 674}, {2, 0, false, 674}, {2, 1, true, 764}};
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: allowance 2 with 1 left
        // traces as 21.
        SCOPED_TRACE(c.max * 10 + c.left);
        // Takes the old world down before Prepare builds the next. Assigning over it would
        // construct the new fixture while the old one still lived.
        f.reset();
        Prepare(c.max);
        DB::User->SurHintAdNum(c.left);
        BuyPropDialog* d = Open();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->btnAdv->gameObject()->activeSelf(), c.row);
        EXPECT_EQ(PanelHeight(d), c.height);
    }
}

// 200 gold against a price of 200 is enough and leaves 0. The three hints all stay in the bag,
// unlike the video reward, which is used up at once.
TEST_F(BuyPropTest, GoldBuyWithExactlyThePriceAddsTheBundleAndUsesNone) {
    DB::Bag->SetProp("Money", 200);
    BuyPropDialog* d = Open();
    rec.Take();
    // The Ref turns null once the dialog is destroyed, which the raw pointer can't show.
    engine::Ref<BuyPropDialog> ref(d);
    EXPECT_TRUE(Tap(d->buyBtn));
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 0);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 3);
    EXPECT_EQ(rec.Take(), "resume(BuyProp) banner.show");
    f->Frames();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(f->board.Trace(), "");  // nothing collected
    EXPECT_EQ(hint->_count->text, "3");
}

TEST_F(BuyPropTest, OneGoldShortOpensTheStoreAndTheDialogStays) {
    DB::Bag->SetProp("Money", 199);
    BuyPropDialog* d = Open();
    rec.Take();
    EXPECT_TRUE(Tap(d->buyBtn));
    // The dialog gives up its own pause before it asks for the store, and the store is told to
    // pause for itself. No banner.show appears, since the dialog stays open.
    EXPECT_EQ(rec.Take(), "resume(BuyProp) store(1,pause,nobanner)");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 199);
    f->Frames();
    ASSERT_EQ(dialog(), d);
    EXPECT_TRUE(d->buyBtn->interactable());
}

TEST_F(BuyPropTest, OnlySuccFromTheVideoGrantsAndUsesOneAtOnce) {
    for (const char* result : {"fail", "skip", ""}) {
        SCOPED_TRACE(result);
        ads->rewardedStatus = result;
        // A failed watch leaves the dialog open, so only the first pass has to open it.
        BuyPropDialog* d = dialog() ? dialog() : Open();
        rec.Take();
        EXPECT_TRUE(Tap(d->btnAdv));
        f->Frames(2);
        EXPECT_EQ(rec.Take(), "video(AdHint)");
        EXPECT_TRUE(d->btnAdv->interactable());
        EXPECT_TRUE(d->closeBtn->interactable());
        EXPECT_EQ(DB::User->SurHintAdNum(), 1);
    }
    ads->rewardedStatus = "succ";
    BuyPropDialog* d = dialog();
    engine::Ref<BuyPropDialog> ref(d);
    EXPECT_TRUE(Tap(d->btnAdv));
    f->Frames(1);
    EXPECT_EQ(rec.Take(), "video(AdHint) resume(BuyProp) banner.show");
    EXPECT_EQ(DB::User->SurHintAdNum(), 0);
    // One hint is granted and spent in the same step, so the bag ends at 0 as it began.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 0);
    EXPECT_NE(f->board.Trace().find("clr"), std::string::npos);  // the hint ran as a free use
    f->Frames();
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(BuyPropTest, NoVideoReadyFailsAtOnceWithTheMessageBox) {
    ads->rewardedReady = false;
    BuyPropDialog* d = Open();
    rec.Take();
    EXPECT_TRUE(Tap(d->btnAdv));
    // Nothing reaches the ad callback, and the button is usable again before a frame has run; the
    // message box is looked for only after the frames below.
    EXPECT_EQ(rec.Take(), "");
    EXPECT_TRUE(d->btnAdv->interactable());
    f->Frames();
    engine::GameObject* box = engine::FindObject("MsgBoxDialog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetComponent<MsgBoxDialog>()->contens->text, "Language135");  // no table loaded here
}

TEST_F(BuyPropTest, CloseResumesOnlyWhenItPausedAndOffersAGift) {
    BuyPropDialog* d = Open();
    rec.Take();
    EXPECT_TRUE(Tap(d->closeBtn));
    EXPECT_EQ(rec.Take(), "resume(BuyProp) banner.show gift(6)");
    f->Frames();
    EXPECT_EQ(dialog(), nullptr);

    auto* plain = SceneMgr::AddTopNode<BuyPropDialog>(Orvel::Tessarine::GamePlay::kBuyPropDialogPath);
    // With both flags false the dialog neither pauses nor offers a gift, so opening and closing it
    // leave the log empty.
    plain->Show(PropID::Hint, REWARD_PLACE::AdHint, false, false);
    f->Frames();
    EXPECT_TRUE(Tap(plain->closeBtn));
    EXPECT_EQ(rec.Take(), "");
}

class PropNotEnoughTest : public BuyPropTest {
protected:
    PropNotEnoughDialog* Shortage(PropID id) {
        auto* d = SceneMgr::AddTopNode<PropNotEnoughDialog>(Orvel::Tessarine::GamePlay::kPropNotEnoughDialogPath);
        // Marks the count before Show runs, so a test can tell a text that was left alone from one
        // that was written.
        d->numTex->text = "as in template";
        d->Show(id, true, true);
        return d;
    }
};

TEST_F(PropNotEnoughTest, TheLastPaidUseOpensTheOfferOfTheFirstRow) {
    // Using the single hint empties the bag, and that brings up the offer. Its texts come from
    // DirectPurchase row 8: 10:8 gives "x8", and store entry 15 gives "$2.99".
    DB::Bag->SetProp("Hint", 1);
    EXPECT_TRUE(f->board.world.Click(hint->gameObject()));
    engine::GameObject* go = engine::FindObject("PropNotEnoughDialog");
    ASSERT_NE(go, nullptr);
    auto* d = go->GetComponent<PropNotEnoughDialog>();
    EXPECT_EQ(rec.Take(), "banner.hide pause(PropNotEnough)");
    EXPECT_EQ(d->numTex->text, "x8");
    EXPECT_EQ(d->priceTex->text, "$2.99");
    EXPECT_EQ(d->iconImg->sprite, "Sprites/Icon/prop10");
    f->Frames(40);
    EXPECT_TRUE(f->board.world.Click(d->closeBtn->gameObject()));
    // Here the banner returns before the resume, the reverse of the buy-prop dialog's order.
    EXPECT_EQ(rec.Take(), "banner.show resume(PropNotEnough)");
    engine::Ref<PropNotEnoughDialog> ref(d);
    f->Frames(60);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(PropNotEnoughTest, AMalformedItemsCellLeavesTheCountAndLogsTheRow) {
    auto log = std::make_shared<gptest::LogCapture>();
    Orvel::Logger::LogManager::RegisterAppender(log);
    PropNotEnoughDialog* d = Shortage(PropID::Back);
    EXPECT_EQ(d->numTex->text, "as in template");
    EXPECT_TRUE(log->Has("DirectPurchase row 9"));
    EXPECT_TRUE(log->Has("abc"));
}

TEST_F(PropNotEnoughTest, NoRowClosesItBeforeItOpened) {
    f.reset();
    Prepare(2);
    auto t = Tables(2);
    // Replaces the offers with one that sells item 20 only, so there is no row for the hint.
    t["config/tables/DirectPurchase"] = "1,15,1,No Ads,0,20:1,,x\n";
    ASSERT_TRUE(shelftest::LoadConfigTexts(f->board.world, t));
    rec.Take();
    PropNotEnoughDialog* d = Shortage(PropID::Hint);
    engine::Ref<PropNotEnoughDialog> ref(d);
    // Show goes straight to the closing steps: no banner.hide or pause comes before them.
    EXPECT_EQ(rec.Take(), "banner.show resume(PropNotEnough)");
    f->Frames(60);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(PropNotEnoughTest, BuyingWaitsForTheStoreAndClosesOnSuccess) {
    PropNotEnoughDialog* d = Shortage(PropID::Hint);
    f->Frames(40);
    // A refused purchase must take the waiting dialog down again, while the click is still
    // reported to analytics.
    iap->starts = false;
    rec.Take();
    d->ClickFull(d->buyBtn.get());
    EXPECT_EQ(rec.Take(), "iap.buy(com.test.hint8)");
    EXPECT_EQ(SceneMgr::pWaiting().get(), nullptr);
    auto clicks = f->board.world.analytics().OfEvent("Items_Shop_Click");
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back()->Properties()["Commodity_ID"], "com.test.hint8");

    iap->starts = true;
    d->ClickFull(d->buyBtn.get());
    EXPECT_NE(SceneMgr::pWaiting().get(), nullptr);
    engine::Ref<PropNotEnoughDialog> ref(d);
    // The success event carries a store row with Id 15, the entry the hint offer is sold under.
    StoreInfo bought;
    auto row = std::make_shared<::Stores>();
    row->Id = 15;
    bought.Stores = row;
    DispatcherMgr::Emit("BuySuccessCallBack", bought);
    EXPECT_EQ(rec.Take(), "iap.buy(com.test.hint8)");  // closed without its close steps
    f->Frames();
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace lutest
