// The prop buttons of the level HUD and the prop cells: looks by unlock
// level, free uses, the empty bag, the back cool-down, the cell texts.
#include <gtest/gtest.h>

#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/level_ui/prop_item.h"
#include "src/level_ui/props_item.h"
#include "src/ui/mbutton.h"
#include "tests/level_ui/props_fixture.h"

namespace lutest {
namespace {

// Which parts show: L lock and label, I icon, G grey, F free, C count, A add.
std::string Look(UIPropsItem* item) {
    std::string out;
    auto shown = [](engine::Component* c) { return c && c->gameObject()->activeSelf(); };
    if (shown(item->_lock.get()) && shown(item->_levelLimit.get())) out += "L";
    if (shown(item->_icon.get())) out += "I";
    if (shown(item->_iconMask.get())) out += "G";
    if (shown(item->_free.get())) out += "F" + item->_freeCountText->text;
    if (shown(item->_count.get())) out += "C" + item->_count->text;
    if (shown(item->_addIcon.get())) out += "A";
    return out;
}

class PropButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hint = UIPropsItem::Build(f.hud, PropID::Hint, "HintProp", {-150, -700});
        back = UIPropsItem::Build(f.hud, PropID::Back, "BackProp", {150, -700});
        subs.Subscribe<UIPropsItem::UsePropEvent>(
            [this](UIPropsItem::UsePropEvent* e) { used.push_back(::PropIDName(e->PropID())); });
    }
    void StartLevel(int level) {
        f.Start({{.shelves = {{.size = 5}, {.size = 5}}, .stash = "AAABBBCCCDD"}}, 100, level);
        f.Frames();
    }
    bool Click(UIPropsItem* item) { return f.board.world.Click(item->gameObject()); }
    std::string Used() {
        std::string out;
        for (const std::string& s : used) out += (out.empty() ? "" : " ") + s;
        used.clear();
        return out;
    }

    PropsFixture f;
    UIPropsItem* hint = nullptr;
    UIPropsItem* back = nullptr;
    Orvel::EventSystem::EventSubscriber subs;
    std::vector<std::string> used;
};

TEST_F(PropButtonsTest, LooksByUnlockLevelAndBag) {
    struct Case {
        int level;
        int hintBag;
        std::string hintLook, backLook;
    } cases[] = {
        {2, 4, "LG", "LG"},        // both locked, even with props in the bag
        {3, 0, "IF1", "LG"},       // hint's unlock level: one free use, no count
        {4, 2, "IC2", "IGF1"},     // back unlocks (greyed: the tray is empty)
        {10, 0, "IA", "IGA"},      // empty bags: the add badge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        DB::Bag->SetProp("Hint", c.hintBag);
        DB::Bag->SetProp("Back", 0);
        StartLevel(c.level);
        hint->UpdateStatus(0);
        back->UpdateStatus(0);
        EXPECT_EQ(Look(hint), c.hintLook);
        EXPECT_EQ(Look(back), c.backLook);
        EXPECT_EQ(hint->IsUnlock(), c.level >= 3);
        EXPECT_EQ(back->_levelLimit->text, "Level 4");
    }
    // A locked button refuses the click and keeps the bag.
    DB::Bag->SetProp("Hint", 4);
    StartLevel(2);
    EXPECT_TRUE(Click(hint));
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 4);
    EXPECT_EQ(Used(), "");
}

TEST_F(PropButtonsTest, FreeUseLeavesTheBagAndRaisesTheEvent) {
    DB::Bag->SetProp("Hint", 2);
    StartLevel(3);
    EXPECT_EQ(Look(hint), "IF1");
    EXPECT_TRUE(Click(hint));
    EXPECT_EQ(Used(), "Hint");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 2);
    EXPECT_EQ(hint->FreeCount(), 0);
    EXPECT_EQ(Look(hint), "IC2");
    // The next use is paid from the bag, whose event refreshes the count.
    EXPECT_TRUE(Click(hint));
    EXPECT_EQ(Used(), "Hint");
    EXPECT_EQ(Look(hint), "IC1");
    // A grant notice that leaves no free use shows the count, never the add
    // badge beside it; a gold revive's notice changes nothing.
    f.gm().AddFreeProp(PropID::Hint, 0, AddFreeProp::SimpleBooster);
    EXPECT_EQ(Look(hint), "IC1");
    f.game().ChangeFreePropCount(PropID::Hint, 2);
    EXPECT_EQ(Look(hint), "IF2");
    hint->_free->gameObject()->SetActive(false);
    DispatcherMgr::Emit("AddFreeProp", AddFreeProp::GoldRevive);
    EXPECT_EQ(Look(hint), "I");
    DispatcherMgr::Emit("AddFreeProp", AddFreeProp::SimpleBooster);
    EXPECT_EQ(Look(hint), "IF2");
}

TEST_F(PropButtonsTest, EmptyBagReachesTheGameManagerButRaisesNothing) {
    DB::Bag->SetProp("Hint", 0);
    StartLevel(10);
    EXPECT_EQ(Look(hint), "IA");
    EXPECT_TRUE(Click(hint));
    EXPECT_EQ(Used(), "");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 0);
    // A bag event with a new count of 0 reads the bag again.
    DB::Bag->SetProp("Hint", 3);
    hint->UpdateStatus(0);
    DB::Bag->SetProp("Hint", 0);
    DispatcherMgr::Emit("UpdateHint", 3, 0);
    EXPECT_EQ(Look(hint), "IA");
}

TEST_F(PropButtonsTest, BackCoolDownFallsLinearlyToExactlyZero) {
    DB::Bag->SetProp("Back", 3);
    DB::Bag->SetProp("Hint", 3);
    StartLevel(10);
    f.board.Tap(0, 0);
    f.board.Tap(0, 1);
    f.Frames();
    ASSERT_TRUE(back->Usable());
    EXPECT_TRUE(Click(back));
    EXPECT_EQ(Used(), "Back");
    // The click's frame already ran 1/64 s of the 5 s.
    EXPECT_FLOAT_EQ(back->_ratioMask->fillAmount(), (5.0f - 1.0f / 64) / 5.0f);
    f.Frames(159);
    EXPECT_FLOAT_EQ(back->_ratioMask->fillAmount(), 0.5f);
    f.board.Tap(0, 2);
    EXPECT_TRUE(Click(back));  // refused while it runs
    EXPECT_EQ(Used(), "");
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 2);
    f.Frames(159);
    EXPECT_EQ(back->_ratioMask->fillAmount(), 0.0f);
    EXPECT_LE(back->CdTime(), 0.0f);
    f.game().Update(5);  // the game manager's own cool-down runs on play time
    EXPECT_TRUE(Click(back));
    EXPECT_EQ(Used(), "Back");
    // The hint never shows a fill.
    EXPECT_TRUE(Click(hint));
    EXPECT_EQ(Used(), "Hint");
    EXPECT_EQ(hint->_ratioMask->fillAmount(), 0.0f);
}

TEST_F(PropButtonsTest, NoFreezeTimeMeansNoCoolDown) {
    for (int freeze : {0, -3}) {
        SCOPED_TRACE(freeze);
        cf_const::nFreezeTime = freeze;
        DB::Bag->SetProp("Back", 3);
        StartLevel(10);
        f.board.Tap(0, 0);
        f.board.Tap(1, 0);
        f.Frames();
        EXPECT_TRUE(Click(back));
        EXPECT_EQ(Used(), "Back");
        EXPECT_EQ(back->_ratioMask->fillAmount(), 0.0f);
        f.Frames();
        EXPECT_TRUE(Click(back));
        EXPECT_EQ(Used(), "Back");
    }
}

class PropCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        item = PropItem::Build(engine::GameObject::Create("List"), "Cell", {0, 0});
        item->_count->text = "as in template";
    }
    bool AddShown() const { return item->_add->gameObject()->activeSelf(); }

    shelftest::World world;
    std::shared_ptr<gptest::LogCapture> log = std::make_shared<gptest::LogCapture>();
    PropItem* item = nullptr;
};

TEST_F(PropCellTest, TextsOfEntriesAndFailureOffers) {
    struct Case {
        std::string entry;
        int id;
        std::string text;
    } cases[] = {
        {"21:3", 21, "3h"},
        {"10:3", 10, "X3"},
        {"14:12", 14, "X12"},
        {"10", 10, "as in template"},       // no count part
        {"10:x", 10, "as in template"},     // a count that is not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        item->_count->text = "as in template";
        item->SetInfo(c.entry, false);
        EXPECT_EQ(item->GetPropId(), c.id);
        EXPECT_EQ(item->_count->text, c.text);
        EXPECT_EQ(item->_icon->sprite, PropIconPath(c.id));
        EXPECT_FALSE(AddShown());
    }
    item->SetFailPropInfo(10, 3, true);
    EXPECT_EQ(item->_count->text, "3");
    EXPECT_TRUE(AddShown());
    item->SetFailPropInfo(21, 2, false);
    EXPECT_EQ(item->_count->text, "2h");
    EXPECT_FALSE(AddShown());

    item->SetInfo(13, 1, true);
    EXPECT_EQ(item->_count->text, "X1");
    EXPECT_TRUE(item->_hook->activeSelf());
    EXPECT_FALSE(item->_count->gameObject()->activeSelf());
}

TEST_F(PropCellTest, AnIdThatIsNotANumberShowsIdZeroAndLogs) {
    Orvel::Logger::LogManager::RegisterAppender(log);
    item->SetInfo(10, 1);
    item->SetInfo("abc:3", true);
    EXPECT_EQ(item->GetPropId(), 0);
    EXPECT_EQ(item->_icon->sprite, PropIconPath(0));
    EXPECT_EQ(item->_count->text, "X3");
    EXPECT_TRUE(AddShown());
    EXPECT_TRUE(log->Has("奖励配置出错"));
}

}  // namespace
}  // namespace lutest
