// The view tree: the per-frame walk, dead children, destruction order,
// moving views between parents, the state-machine rules shared by the
// views, the view constants and the global shader values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/scene3d/material.h"
#include "src/config/config_consts.h"
#include "src/gameplay/views/render_settings.h"
#include "src/gameplay/views/view_base.h"
#include "tests/config/config_test_support.h"
#include "tests/gameplay/view_scene.h"
#include "tests/support/world.h"

namespace gptest {
namespace {

// Writes what it does into a shared log; dies when told to.
class Probe : public ViewBase {
public:
    // The log is borrowed and has to outlive the probe.
    Probe(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    void OnUpdate(float) override {
        _log->push_back("update " + _name);
        // Dies after its own line is written, so the log still shows the update in which it died.
        if (dieOnUpdate) dead = true;
    }
    bool Dead() const override { return dead; }
    void OnDestroy() override { _log->push_back("destroy " + _name); }

    bool dead = false;
    bool dieOnUpdate = false;

private:
    std::string _name;
    std::vector<std::string>* _log;
};

// Owns the log that its probes point into. Declare it before the probes, and do not copy or move
// it once they exist.
struct Tree {
    std::vector<std::string> log;
    std::shared_ptr<Probe> Make(const std::string& name) { return std::make_shared<Probe>(name, &log); }
};

// Pins the order inside one update: children first, then the view itself, then the removal of
// children found dead.
TEST(ViewTree, ChildrenUpdateFirstAndADeadChildIsDestroyedOnceAndLeavesInTheSameUpdate) {
    shelftest::World world;
    Tree t;
    auto root = t.Make("root"), a = t.Make("a"), a1 = t.Make("a1"), a2 = t.Make("a2"), b = t.Make("b");
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(a1);
    a->AddChild(a2);
    a1->dieOnUpdate = true;

    root->Update(0.25f);
    // The destruction of a1 comes after the update of its parent a, but before the walk reaches b.
    // So a parent still sees a dying child during its own update, and siblings further on do not.
    EXPECT_EQ(t.log, (std::vector<std::string>{"update a1", "update a2", "update a", "destroy a1", "update b", "update root"}));
    EXPECT_EQ(a->ChildViews().size(), 1u);
    EXPECT_EQ(a1->Parent(), a.get());  // the link stays
    EXPECT_TRUE(a1->IsDestroyed());

    t.log.clear();
    root->Update(0.25f);
    EXPECT_EQ(t.log, (std::vector<std::string>{"update a2", "update a", "update b", "update root"}));
    // Destroy does nothing on a view that was destroyed before: the log keeps its four lines from
    // the second update.
    a1->Destroy();  // once only
    EXPECT_TRUE(t.log.size() == 4u);
}

// A view is told to clean up when its children have already done so, so it may still hold what
// they relied on.
TEST(ViewTree, DestroyRunsLeavesFirstDropsTheHandlersAndRunsTheRootLast) {
    shelftest::World world;
    Tree t;
    auto game = t.Make("game"), level = t.Make("level"), shelf0 = t.Make("shelf0"), shelf1 = t.Make("shelf1"),
         p1 = t.Make("p1"), p2 = t.Make("p2"), p3 = t.Make("p3"), collector = t.Make("collector");
    // Siblings go in the order in which they were added: the collector before the level and all
    // that hangs below it.
    game->AddChild(collector);
    game->AddChild(level);
    level->AddChild(shelf0);
    level->AddChild(shelf1);
    shelf0->AddChild(p1);
    shelf0->AddChild(p2);
    shelf1->AddChild(p3);

    game->Destroy();
    EXPECT_EQ(t.log, (std::vector<std::string>{"destroy collector", "destroy p1", "destroy p2", "destroy shelf0",
                                               "destroy p3", "destroy shelf1", "destroy level", "destroy game"}));
    // Unlike a child that dies during an update, children destroyed along with their parent are
    // not taken out of its set.
    EXPECT_EQ(game->ChildViews().size(), 2u);  // the sets stay as they were
    EXPECT_EQ(level->Parent(), game.get());
}

TEST(ViewTree, AddChildMovesAViewAndRemoveChildOfAStrangerChangesNothing) {
    shelftest::World world;
    Tree t;
    auto left = t.Make("left"), right = t.Make("right"), p = t.Make("p"), stranger = t.Make("stranger");
    left->AddChild(p);
    left->AddChild(p);  // already its child: still once
    EXPECT_EQ(left->ChildViews().size(), 1u);

    // One call does the whole move: the old parent drops the child, so no RemoveChild is needed
    // first. A view left in both sets would be updated twice a frame.
    right->AddChild(p);
    EXPECT_TRUE(left->ChildViews().empty());
    EXPECT_EQ(p->Parent(), right.get());
    left->Update(0);
    left->Destroy();
    // No line from p, neither for the update nor for the destruction.
    EXPECT_EQ(t.log, (std::vector<std::string>{"update left", "destroy left"}));  // the old parent lets it be

    right->RemoveChild(stranger.get());
    EXPECT_EQ(right->ChildViews().size(), 1u);
    right->RemoveChild(p.get());
    EXPECT_TRUE(right->ChildViews().empty());
    // A removed view loses its parent link, whereas one that died keeps it.
    EXPECT_EQ(p->Parent(), nullptr);
}

// Adding to or removing from the set during the walk would disturb the loop that is running over
// it, so both calls are turned down with a log line and leave the tree as it was.
TEST(ViewTree, ChangingAChildSetWhileItIsWalkedIsRefused) {
    shelftest::World world;
    auto log = std::make_shared<LogCapture>();
    Orvel::Logger::LogManager::RegisterAppender(log);
    Tree t;
    auto root = t.Make("root"), a = t.Make("a"), newcomer = t.Make("new");
    root->AddChild(a);
    // A view that tries to rearrange its parent's children from its update.
    struct Meddler : Probe {
        using Probe::Probe;
        std::shared_ptr<ViewBase> other;
        // Tries both kinds of change in one update. Had one gone through, the newcomer would have
        // a parent or the meddler would have lost its own.
        void OnUpdate(float) override {
            Parent()->AddChild(other);
            Parent()->RemoveChild(this);
        }
    };
    auto meddler = std::make_shared<Meddler>("m", &t.log);
    meddler->other = newcomer;
    root->AddChild(meddler);
    root->Update(0);
    // The count alone could not tell: one added and one removed would also leave two. The parent
    // checks that follow settle it.
    EXPECT_EQ(root->ChildViews().size(), 2u);
    EXPECT_EQ(meddler->Parent(), root.get());
    EXPECT_EQ(newcomer->Parent(), nullptr);
    EXPECT_TRUE(log->Has("the child views are being walked"));
}

// A state machine over three values whose states write what they do.
enum class Light : int { None = 0, Red = 1, Green = 2 };
struct LightState : ViewStateBase {
    LightState(Light s, std::vector<std::string>* log) : value(s), log(log) {}
    Light State() const { return value; }
    // States are logged by number, so "enter 1" is Red and "enter 2" is Green.
    void Enter() override { log->push_back("enter " + std::to_string(static_cast<int>(value))); }
    void Update(float) override { log->push_back("update " + std::to_string(static_cast<int>(value))); }
    void Exit() override { log->push_back("exit " + std::to_string(static_cast<int>(value))); }
    Light value;
    std::vector<std::string>* log;
};

TEST(ViewStates, SetStateReentersTheCurrentStateAndNoneHasNoBehaviour) {
    std::vector<std::string> log;
    // The 3 covers the enum's values with None at 0, although just two state objects are added.
    ViewStateMachine<Light, LightState, 3> m;
    m.Add(std::make_unique<LightState>(Light::Red, &log));
    m.Add(std::make_unique<LightState>(Light::Green, &log));
    m.Update(0);  // None: nothing
    m.Set(Light::Red);
    // Setting the state that is already current is not ignored: it exits and enters again, which
    // gives the "exit 1", "enter 1" pair. Code that must not restart has to compare with Current
    // first.
    m.Set(Light::Red);
    m.Update(0);
    m.Set(Light::Green);
    // Going to None exits Green and enters nothing, so the update after it adds no line.
    m.Set(Light::None);
    m.Update(0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 1", "exit 1", "enter 1", "update 1", "exit 1", "enter 2", "exit 2"}));
    EXPECT_EQ(m.Current(), Light::None);
    EXPECT_EQ(m.Get(Light::None), nullptr);
}

// Uses the no-push shelf, whose view has no state objects. Setting a state there must neither fail
// nor play anything; the value is merely kept.
TEST(ViewStates, AShelfViewWithoutStateObjectsOnlyRecordsTheValue) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 2}}, .stash = "AAA"}});
    s.LoadViews();
    ShelfView* noPush = s.Shelf(1);
    EXPECT_EQ(noPush->CurrentState(), ShelfView::State::None);
    noPush->SetState(ShelfView::State::Show);
    EXPECT_EQ(noPush->CurrentState(), ShelfView::State::Show);
    EXPECT_EQ(noPush->GetState(ShelfView::State::Show), nullptr);
}

TEST(LevelViewConst, EveryKeyParsesAndAMissingKeyOrABadLineLeavesZeros) {
    configtest::ErrorCapture errors;
    // A line needs three fields, so the trailing comma counts: "ProductScale,1.2," has an empty
    // third one and passes, "ProductScale,1.2" does not. In the second case the good first line is
    // lost as well, so one bad line leaves the whole set at zero. Text in the third field is
    // ignored, and lines starting with #, % or $ are skipped.
    struct Case {
        const char* text;
        float productScale;
        float shelfHieght;
        bool error;
    } cases[] = {
        {"ProductScale,1.2", 0, 0, true},  // two fields stop the parse
        {"ShelfHieght,0.5,\nProductScale,1.2", 0, 0, true},
        {"ProductScale,1.2,", 1.2f, 0, false},
        {"# only comments\n% and\n$ more\n\n", 0, 0, false},
        {"ShelfHieght,0.35,height", 0, 0.35f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors.messages.clear();
        // Fresh for each case, so a zero means that the parse set nothing and not that an older
        // value was overwritten.
        LevelViewConst v;
        v.ParseConfigure(c.text);
        EXPECT_FLOAT_EQ(v.ProductScale, c.productScale);
        EXPECT_FLOAT_EQ(v.ShelfHieght, c.shelfHieght);
        EXPECT_FLOAT_EQ(v.BackProductZ, 0);
        EXPECT_EQ(!errors.messages.empty(), c.error);
        if (c.error) {
            EXPECT_NE(errors.messages[0].find("CommonConst列数不符"), std::string::npos);
        }
    }

    std::string all;
    // Builds the text from the key table itself, one line for each entry, so a key whose entry
    // points at the wrong field leaves another field at 0.
    for (const auto& key : LevelViewConst::Keys) all += std::string(key.name) + ",0.5,\n";
    LevelViewConst v;
    v.ParseConfigure(all);
    for (float f : {v.BackProductZ, v.CollectedProductRotatingSpeed, v.ProductCollectingDuration, v.ProductDestroyDuration,
                    v.ProductPullBackDuration, v.ProductPushFrontDuration, v.ProductReturningDuration, v.ProductScale,
                    v.ShelfHieght, v.StarItemBezierMoveTime, v.StarItemSpawnTime, v.StarSpawnItemHideTime1,
                    v.StarSpawnItemHideTime2, v.StarSpawnItemHideTime3, v.StarSpawnItemRotatingSpeed, v.StarSpawnItemWaitTime})
        EXPECT_FLOAT_EQ(f, 0.5f);
    // Matches the sixteen fields listed above. A new key makes this fail, as a reminder to add its
    // field to the list.
    EXPECT_EQ(LevelViewConst::KeyCount, 16);
}

TEST(RenderSettings, AppliesTheThreeGlobalFloatsInOrderWhenItStartsAndWhenAValueChanges) {
    shelftest::World world;
    auto* rs = engine::GameObject::Create("Lights")->AddComponent<RenderSettings>();
    // Creating the component is not enough: the values are first written in the step below.
    EXPECT_TRUE(engine::Shader::GlobalFloats().empty());  // not before it starts
    world.Step();
    using Pairs = std::vector<std::pair<int, float>>;
    // Compared as a list of pairs, so the order in which the values were set counts as well as the
    // values.
    EXPECT_EQ(engine::Shader::GlobalFloats(), (Pairs{{RenderSettings::LambertCutID(), 0.3f},
                                                     {RenderSettings::SpecularClampID(), 0.28f},
                                                     {RenderSettings::ShadowOcclusionID(), 0.0f}}));
    EXPECT_EQ(engine::Shader::PropertyName(RenderSettings::LambertCutID()), "_LambertCut");
    EXPECT_EQ(engine::Shader::PropertyName(RenderSettings::SpecularClampID()), "_SpecularClamp");
    EXPECT_EQ(engine::Shader::PropertyName(RenderSettings::ShadowOcclusionID()), "_ShadowOcclusion");
    // The setter passes the value on at once; no step is needed before the shader side sees it.
    rs->SetShadowOcclusion(0.75f);
    EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_ShadowOcclusion"), 0.75f);
}

}  // namespace
}  // namespace gptest
