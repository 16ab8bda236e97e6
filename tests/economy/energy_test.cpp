// Energy on an injected UTC clock: recovery, spending, free energy,
// unlimited energy and its alerts; then the energy widget and the
// get-energy box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/data/bag.h"
#include "src/core/logger.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/energy_box.h"
#include "src/economy/energy_manager.h"
#include "src/economy/shop_services.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_template.h"
#include "tests/support/config_fixture.h"
#include "tests/support/game_log.h"
#include "tests/support/fake_ads.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using shelftest::World;

using shelftest::GameLog;

// One flag answers both questions, so the pass is either valid and bought or neither.
struct Pass : IBattlePassState {
    bool on = false;
    bool IsActivityValid() const override { return on; }
    bool IsBought() const override { return on; }
};

// Tests write a count and a recovery start straight into the bag with Set, call the manager, and
// read back the count, the start, the pending alerts and the analytics reports. Time moves only
// through world, so Now() stays the same between steps and exact comparisons hold.
class Energy : public ::testing::Test {
protected:
    void SetUp() override { Load("EnergyReduceValue,1,\nBattlePassHitPointTime,300,\nEnergyAdSwitch,True,\n"); }

    // The constants of the tests: recovery to 5 every 600 s, cap 99,
    // energy costs from level 0 on.
    void Load(const std::string& common) {
        // The table's first line is a header, so the constants passed in begin on the second.
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/const/CommonConst", "#key,value,note\n" + common}}));
        cf_const::maxEnergyRecover = 5;
        cf_const::maxEnergyUpperLimit = 99;
        cf_const::addEnergyTime = 600;
        cf_const::unlimitedEnergyLv = 0;
        cf_const::buyEnergyNeedGold = 300;
        cf_const::buyOnecGetEnergyNum = 5;
        cf_const::watchOnecAdGetEnergyNum = 1;
        // Data is set up once; calling Load again inside a test changes constants but keeps count,
        // gold and times.
        if (!DB::Bag) {
            ASSERT_TRUE(DB::Init());
        }
        engine::Service<IBattlePassState>::Install(pass);
    }
    // The constants are globals that outlive the fixture, so they go back to 0 for whatever test
    // runs next.
    void TearDown() override {
        cf_const::maxEnergyRecover = cf_const::maxEnergyUpperLimit = cf_const::addEnergyTime = 0;
        cf_const::unlimitedEnergyLv = cf_const::buyEnergyNeedGold = 0;
        cf_const::buyOnecGetEnergyNum = cf_const::watchOnecAdGetEnergyNum = 0;
    }

    static int64_t Now() { return engine::Clock::UtcNowSeconds(); }
    // A start pastSeconds ago decides how much recovery is due; a negative value puts the start in
    // the future.
    void Set(int count, int64_t pastSeconds) {
        DB::Bag->SetProp("Energy", count);
        DB::Bag->EnergyRecoverCDStartUTCTime(Now() - pastSeconds);
    }
    int Count() const { return DB::Bag->GetProp(PropID::Energy); }
    // Counts everything waiting in the time manager, not energy alerts alone.
    size_t Alerts() const { return Orvel::Time::TimeManager::Instance()->PendingAlerts(); }
    // The "Remaining_energy" of each "Deduct_Energy" report.
    std::vector<int> Deducted() {
        std::vector<int> out;
        for (const auto* r : world.analytics().OfEvent("Deduct_Energy"))
            out.push_back(r->Properties()["Remaining_energy"].get<int>());
        return out;
    }
    // Returns an index into counters. The listener shares ownership of its counter, so the number
    // stays valid when the vector grows and even if the listener outlives the fixture.
    int Emitted(const std::string& name) {
        auto n = std::make_shared<int>(0);
        DispatcherMgr::On(name, [n] { ++*n; });
        counters.push_back(n);
        return static_cast<int>(counters.size()) - 1;
    }

    World world;
    EnergyManager& energy = EnergyManager::Instance();
    std::shared_ptr<Pass> pass = std::make_shared<Pass>();
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(Energy, RecoveryAddsWholeIntervalsUpToTheMaximumAndKeepsTheUnfinishedPart) {
    Set(2, 1000);
    const int64_t start = DB::Bag->EnergyRecoverCDStartUTCTime();
    // Of the 1000 s, one interval of 600 is paid out and 400 s stay on the clock, so the start
    // moves by 600 and not to now.
    energy.RefreshEnergy();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(DB::Bag->EnergyRecoverCDStartUTCTime(), start + 600);
    EXPECT_EQ(Alerts(), 1u);
    world.Step(199, 1.0);
    EXPECT_EQ(Count(), 3) << "the next energy is due 200 s from now";
    // 199 s left one second to go; these two steps cross the 200 s mark.
    world.Step(2, 1.0);
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Alerts(), 1u);

    // 10000 s hold 16 whole intervals, which would make 18 without the maximum of 5.
    Set(2, 10000);
    const int64_t old = DB::Bag->EnergyRecoverCDStartUTCTime();
    energy.RefreshEnergy();
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(DB::Bag->EnergyRecoverCDStartUTCTime(), old) << "full: the start stays";
    EXPECT_EQ(Alerts(), 0u);

    Set(7, 10000);
    energy.RefreshEnergy();
    EXPECT_EQ(Count(), 7) << "nothing recovers above the maximum";

    Set(2, -50);  // a clock set back
    energy.RefreshEnergy();
    EXPECT_EQ(Count(), 2);
    // With a start in the future no wait can be worked out, so no alert is left either.
    EXPECT_EQ(Alerts(), 0u);
}

// Refreshes replace the pending recovery: one alert, one energy when due.
TEST_F(Energy, ARefreshReplacesThePendingRecoveryAlert) {
    Set(2, 100);
    for (int i = 0; i < 3; ++i) energy.RefreshEnergy();
    EXPECT_EQ(Alerts(), 1u);
    // Spending from below the maximum schedules as well, so a spend followed by a refresh must
    // still leave one alert.
    Set(3, 0);
    energy.ConsumeEnergy();
    energy.RefreshEnergy();
    EXPECT_EQ(Alerts(), 1u);
}

// The interval comes from the battle pass when it is on, otherwise from the global constant. Over
// 1000 s, 600 gives one energy (2 to 3) and 300 gives three (2 to 5). A missing pass interval does
// not fall back to the global 600: nothing recovers and an error is logged.
TEST_F(Energy, TheBattlePassIntervalAndAnIntervalOfZeroOrLess) {
    struct Case {
        const char* name;
        int addEnergyTime;
        bool passOn;
        int hitPointTime;
        int count;  // after a refresh at 2 with 1000 s past
        bool error;
    };
    const Case cases[] = {
        {"global interval", 600, false, 300, 3, false},
        {"battle pass interval", 600, true, 300, 5, false},
        {"global interval missing", 0, false, 300, 2, true},
        {"battle pass interval missing", 600, true, 0, 2, true},
        {"negative interval", -5, false, 300, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("EnergyReduceValue,1,\nBattlePassHitPointTime," + std::to_string(c.hitPointTime) + ",\n");
        // Set after Load, which puts this constant back to 600.
        cf_const::addEnergyTime = c.addEnergyTime;
        pass->on = c.passOn;
        // A fresh log for each case, so an error from an earlier one cannot match.
        auto log = GameLog::Install();
        Set(2, 1000);
        energy.RefreshEnergy();
        EXPECT_EQ(Count(), c.count);
        EXPECT_EQ(log->Has("no energy recovers"), c.error);
        if (c.error) {
            EXPECT_EQ(Alerts(), 0u);
        }
    }
    // Spending from the maximum with no interval restarts nothing it cannot count.
    cf_const::addEnergyTime = 0;
    pass->on = false;
    // The spend itself still goes through at a zero interval; just the recovery alert is left out.
    Set(5, 0);
    energy.ConsumeEnergy();
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Alerts(), 0u);
}

// Recovery runs only below the maximum of 5, so the clock restarts exactly when a spend crosses
// from 5 or more to less. From 6, a cost of 1 stays full and keeps the old start, while a cost of
// 2 lands on 4 and restarts it.
TEST_F(Energy, SpendingCostsTheGiveUpValueAndRestartsTheClockOnlyWhenLeavingFull) {
    struct Case {
        const char* name;
        int count, cost;
        int after;
        bool restarts;
    };
    const Case cases[] = {
        {"from the maximum", 5, 1, 4, true},
        {"from above it, staying full", 6, 1, 5, false},
        {"from above it to below it", 6, 2, 4, true},
        {"from below it", 3, 1, 2, false},
        {"more than is left", 1, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("EnergyReduceValue," + std::to_string(c.cost) + ",\n");
        // Earlier reports are dropped so that Deducted() holds this case alone.
        world.analytics().ClearCalls();
        // A stale start of 5000 s is worth 8 intervals; if it were kept on leaving full, the next
        // refresh would fill the energy straight back up.
        Set(c.count, 5000);
        const int64_t stale = DB::Bag->EnergyRecoverCDStartUTCTime();
        energy.ConsumeEnergy();
        EXPECT_EQ(Count(), c.after);
        // The report carries the count after the spend, and 0 rather than -1 when the cost is more
        // than is left.
        EXPECT_EQ(Deducted(), std::vector<int>{c.after});
        EXPECT_EQ(DB::Bag->EnergyRecoverCDStartUTCTime(), c.restarts ? Now() : stale);
        if (c.restarts) {
            // The next energy comes a whole interval later, not at once.
            energy.RefreshEnergy();
            EXPECT_EQ(Count(), c.after);
        }
    }
}

TEST_F(Energy, FreeEnergyHasEnoughAndSpendsNothing) {
    struct Case {
        const char* name;
        int unlimitedLv;
        int cost;
        int64_t unlimitedEnd;  // from now; 0: none
    };
    // Each row turns on one source of free energy and keeps the others off.
    const Case cases[] = {
        {"energy free always", -1, 1, 0},
        {"below the first paid level", 3, 1, 0},
        {"energy switched off", 0, 0, 0},
        {"unlimited energy running", 0, 1, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("EnergyReduceValue," + std::to_string(c.cost) + ",\n");
        cf_const::unlimitedEnergyLv = c.unlimitedLv;
        // Written in every case, so a period from one case cannot carry over into the next.
        DB::Bag->EnergyUnlimitedUTCTime(c.unlimitedEnd ? Now() + c.unlimitedEnd : 0);
        world.analytics().ClearCalls();
        // With a count of 0, HasEnergy can be true only because energy is free.
        Set(0, 0);
        EXPECT_TRUE(energy.HasEnergy());
        energy.ConsumeEnergy();
        EXPECT_EQ(Count(), 0);
        // A free spend is still reported, with 1000 in place of the count.
        EXPECT_EQ(Deducted(), std::vector<int>{1000});
    }
    // The last case left the cost at 1, so clearing the period leaves no free source, and the same
    // count of 0 now means no energy.
    DB::Bag->EnergyUnlimitedUTCTime(0);
    cf_const::unlimitedEnergyLv = 0;
    world.analytics().ClearCalls();
    Set(0, 0);
    EXPECT_FALSE(energy.HasEnergy());
    energy.ConsumeEnergy();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Deducted(), std::vector<int>{}) << "at 0 nothing happens and nothing is logged";
}

// Adding time extends from the stored end while a period runs and from now once it is over. The
// end resets the stored time to 0 and emits its event a single time, however often the alert was
// refreshed.
TEST_F(Energy, UnlimitedEnergyExtendsARunningPeriodAndEndsOnce) {
    const int ended = Emitted("EnergyUnlimitedTimeEnded");
    const int forced = Emitted("ForceUpdateEnergy");
    DB::Bag->EnergyUnlimitedUTCTime(Now() + 1800);
    // 1800 s left plus 7200 s make 9000.
    energy.AddEnergyUnlimitedTime(7200);
    EXPECT_EQ(energy.EnergyUnlimitedUTCTime(), Now() + 9000);
    EXPECT_EQ(energy.LeftEnergyUnlimitedTime(), 9000);
    EXPECT_EQ(*counters[forced], 1);
    // Ten seconds past its end: the new period runs the full 7200 s from now, not 7190.
    DB::Bag->EnergyUnlimitedUTCTime(Now() - 10);
    energy.AddEnergyUnlimitedTime(7200);
    EXPECT_EQ(energy.EnergyUnlimitedUTCTime(), Now() + 7200);
    EXPECT_TRUE(energy.HasUnlimitedEnergy());

    // Refreshes replace the end alert: the end comes once.
    for (int i = 0; i < 3; ++i) energy.RefreshEnergyUnlimitedTime();
    EXPECT_EQ(*counters[ended], 0);
    // One second beyond the 7200, in one-second steps, to pass the end.
    world.Step(7201, 1.0);
    EXPECT_EQ(*counters[ended], 1);
    EXPECT_FALSE(energy.HasUnlimitedEnergy());
    EXPECT_EQ(energy.EnergyUnlimitedUTCTime(), 0);
    EXPECT_EQ(energy.LeftEnergyUnlimitedTime(), 0);
}

TEST_F(Energy, StartUpEndsAMissingPeriodAndMigratesTheOldDateText) {
    const int ended = Emitted("EnergyUnlimitedTimeEnded");
    // Nothing is stored here, and start-up still announces the end.
    energy.Init();
    EXPECT_EQ(*counters[ended], 1) << "also without unlimited energy";

    // 2026-03-10 04:00 UTC now; the old text was the device's local time.
    DB::Bag->EnergyUnlimitedTime("03/10/2026 06:00:00");
    energy.Init();
    // The text says 06:00 and the clock 04:00, in a world whose local time equals UTC, so two
    // hours remain.
    EXPECT_EQ(energy.EnergyUnlimitedUTCTime(), Now() + 7200);
    EXPECT_EQ(DB::Bag->EnergyUnlimitedTime(), "");
    // Still 1: the old text is converted before the period is judged, so a player with time left
    // gets no end event.
    EXPECT_EQ(*counters[ended], 1);

    // Cleared first, otherwise the period from the step above would hide what the unreadable text
    // does.
    DB::Bag->EnergyUnlimitedUTCTime(0);
    DB::Bag->EnergyUnlimitedTime("not a date");
    energy.Init();
    EXPECT_EQ(energy.EnergyUnlimitedUTCTime(), 0);
    // Text that cannot be read is removed too, so it does not come back at the next start.
    EXPECT_EQ(DB::Bag->EnergyUnlimitedTime(), "");
}

// ---- the widget and the box ----

const engine::TemplateRegistration widgetTemplate("Tests/EnergyWidget", [](engine::GameObject& root) {
    UITemplate::Stretch(root);
    UpdateEnergy::Build(&root, {0, 0});
});

// Writes down each request for the store as one "type,way,max" string and opens nothing.
struct Stores : IStoresDialogs {
    std::vector<std::string> opened;
    void OpenStoreDialog(const std::string& type, const std::string& way, bool maxLevel) override {
        opened.push_back(type + "," + way + "," + (maxLevel ? "max" : "-"));
    }
};
// Records the trigger and returns false, meaning no gift was shown; the callback passed in is not
// run.
struct Gifts : IGiftManager {
    std::vector<int> popped;
    bool TryPopGiftImmediately(GiftTriggerType trigger, std::function<void()>, bool) override {
        popped.push_back(static_cast<int>(trigger));
        return false;
    }
};

class EnergyScreens : public Energy {
protected:
    void SetUp() override {
        // The base goes first: config, saved data and the battle pass must exist before anything
        // on screen reads them.
        Energy::SetUp();
        engine::Service<IStoresDialogs>::Install(stores);
        engine::Service<IGiftManager>::Install(gifts);
        screens.layers()->CreateLayer(6);
    }
    UpdateEnergy* Widget() {
        engine::GameObject* go = engine::Instantiate("Tests/EnergyWidget", screens.layers()->gameObject());
        UpdateEnergy* w = go ? go->GetComponentInChildren<UpdateEnergy>() : nullptr;
        world.Step();
        return w;
    }
    EnergyBox* Box() {
        auto* box = screens.Open<EnergyBox>(EnergyBox::TemplatePath, 3);
        world.Step();
        return box;
    }
    // An empty reference counts as not shown, so EXPECT_FALSE on it also passes if the part is
    // missing altogether.
    static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
    static bool Shown(const engine::Ref<MButton>& b) { return b && b->gameObject()->activeSelf(); }

    // The base class's world is built before the members here, which lets screens take it.
    shelftest::Screens screens{world};
    std::shared_ptr<Stores> stores = std::make_shared<Stores>();
    std::shared_ptr<Gifts> gifts = std::make_shared<Gifts>();
    shelftest::FakeAds ads;
};

TEST_F(EnergyScreens, TheWidgetShowsCountCountdownFullAndFree) {
    Set(4, 475);
    UpdateEnergy* w = Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ttNum->text, "4");
    // 600 - 475 leaves 125 s, or 02:05.
    EXPECT_EQ(w->ttTime->text, "02:05");
    EXPECT_TRUE(Shown(w->mButton));
    EXPECT_FALSE(Shown(w->infiniteIconObj));
    world.Step(4, 1.0);
    EXPECT_EQ(w->ttTime->text, "02:01") << "counting down";

    Set(5, 0);
    // Set writes to the bag directly, so the widget is told to refresh by hand.
    w->RefreshAll();
    EXPECT_EQ(w->ttNum->text, "5");
    EXPECT_EQ(w->_timeLeft->key, "Language52");
    EXPECT_FALSE(Shown(w->mButton));
    EXPECT_FALSE(w->normalTw.IsActive());

    struct Case {
        int left;
        const char* text;
    };
    // Hours appear only from one hour on, and they are not folded into days: 90000 s read
    // 25:00:00.
    for (const Case& c : {Case{5400, "01:30:00"}, Case{1800, "30:00"}, Case{90000, "25:00:00"}}) {
        SCOPED_TRACE(c.text);
        DB::Bag->EnergyUnlimitedUTCTime(Now() + c.left);
        w->RefreshAll();
        EXPECT_EQ(w->ttTime->text, c.text);
        EXPECT_TRUE(Shown(w->infiniteIconObj));
        EXPECT_FALSE(Shown(w->mButton));
        // Two countdown tweens share one time label, so just one of them may run.
        EXPECT_TRUE(w->unlimitedTw.IsActive());
        EXPECT_FALSE(w->normalTw.IsActive());
    }
    // The period is cleared so that the infinity icon below can come only from the level setting.
    DB::Bag->EnergyUnlimitedUTCTime(0);

    cf_const::unlimitedEnergyLv = -1;
    w->RefreshAll();
    EXPECT_EQ(w->_timeLeft->key, "Language52");
    EXPECT_TRUE(Shown(w->infiniteIconObj));
    EXPECT_FALSE(Shown(w->mButton));

    // Load also puts the level setting back to 0, which leaves the zero cost as the reason; this
    // state has its own text key.
    Load("EnergyReduceValue,0,\n");
    w->RefreshAll();
    EXPECT_EQ(w->_timeLeft->key, "Language809");
    EXPECT_TRUE(Shown(w->infiniteIconObj));
    EXPECT_FALSE(Shown(w->mButton));
}

TEST_F(EnergyScreens, TheWidgetFollowsSpendsAndNeverCountsBelowZero) {
    Set(6, 5000);
    UpdateEnergy* w = Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ttNum->text, "6");
    Load("EnergyReduceValue,2,\n");
    energy.ConsumeEnergy();  // 6 -> 4: a fresh interval
    // No RefreshAll in between: the widget picks up the spend by itself.
    EXPECT_EQ(w->ttNum->text, "4");
    EXPECT_EQ(w->ttTime->text, "10:00");
    EXPECT_TRUE(Shown(w->mButton));

    // A count lowered under a stale start (or a shortened interval) has
    // nothing left to count down.
    Set(6, 5000);
    // Modify lowers the count without the manager's restart of the clock, so 600 - 5000 is
    // negative and the text has to stop at 00:00.
    DB::Bag->Modify(PropID::Energy, -2, "Test", true, "");
    EXPECT_EQ(w->ttTime->text, "00:00");
    EXPECT_FALSE(w->normalTw.IsActive());
}

TEST_F(EnergyScreens, TheBoxSellsEnergyForGoldOrAnAd) {
    int granted = 0;
    // Exactly the price, to show that the last coin may be spent.
    DB::Bag->SetProp("Money", 300);
    Set(0, 0);
    EnergyBox* box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->goldTex->text, "300");
    EXPECT_EQ(box->goldEnergyNumTex->text, "+5");
    EXPECT_EQ(box->adEnergyNumTex->text, "+1");
    EXPECT_TRUE(Shown(box->_adButton));
    box->CallBack = [&granted] { ++granted; };
    ASSERT_TRUE(screens.Click(box, "BuyBtn"));
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 0) << "exactly the price";
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(granted, 1);

    // One coin short of the price.
    DB::Bag->SetProp("Money", 299);
    box = Box();
    box->CallBack = [&granted] { ++granted; };
    ASSERT_TRUE(screens.Click(box, "BuyBtn"));
    world.Step();
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 299);
    EXPECT_EQ(stores->opened, std::vector<std::string>{"NoGold,Home,max"});
    EXPECT_EQ(granted, 1) << "too little gold runs nothing";
    // The box closes itself when it sends the player to the store.
    EXPECT_EQ(screens.layers()->GetLayerController(3)->CurrentContent(), nullptr);

    ads.rewardedStatus = "fail";
    box = Box();
    box->CallBack = [&granted] { ++granted; };
    ASSERT_TRUE(screens.Click(box, "BtnAdv"));
    world.Step(2);
    EXPECT_EQ(Count(), 5);
    // After a failed ad the box stays open and its button works again, so the second try uses the
    // same box.
    EXPECT_TRUE(box->adBtn->interactable());
    ads.rewardedStatus = "succ";
    ASSERT_TRUE(screens.Click(box, "BtnAdv"));
    world.Step(2);
    // Both tries reached the ad service; only the successful one paid.
    EXPECT_EQ(ads.Take(), "rewarded(AdEnergy) rewarded(AdEnergy)");
    EXPECT_EQ(Count(), 6);
    // One grant from the gold purchase and one from the ad.
    EXPECT_EQ(granted, 2);

    box = Box();
    ASSERT_TRUE(screens.Click(box, "BtnClose"));
    // The list holds this one entry, so the three earlier boxes, which ended by purchase, lack of
    // gold and ad, offered no gift.
    EXPECT_EQ(gifts->popped, std::vector<int>{10}) << "closing offers the energy gift";
}

TEST_F(EnergyScreens, WithoutTheAdOfferTheBoxIsShorter) {
    // Measured with the ad offer on, as the height to compare with.
    const float tall = dynamic_cast<engine::RectTransform&>(Box()->_bg->transform()).sizeDelta().y;
    Load("EnergyReduceValue,1,\nEnergyAdSwitch,False,\n");
    EnergyBox* box = Box();
    EXPECT_FALSE(Shown(box->_adButton));
    const float ad = dynamic_cast<engine::RectTransform&>(box->_adButton->transform()).sizeDelta().y;
    // The background loses exactly the height of the hidden ad button, so no gap stays in its
    // place.
    EXPECT_EQ(dynamic_cast<engine::RectTransform&>(box->_bg->transform()).sizeDelta().y, tall - ad);
}

}  // namespace
