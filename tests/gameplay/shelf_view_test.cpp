// Shelf views: the tap box and the tap-to-slot mapping, slot positions and
// the depth jitter, product views made five per frame, the show and hide
// animations, the no-push shelf, and the stage change.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/scene3d/physics.h"
#include "tests/gameplay/view_scene.h"

namespace gptest {
namespace {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using State = ProductView::State;

// Counts the times a state was played from its start (an event at time 0).
struct PlayCounter : engine::Component, engine::IAnimationEventHandler {
    // An event sits at the start of its clip, so restarting a state that is already playing adds
    // its name again. That is how a replay can be told from a state that merely keeps running.
    void OnAnimationEvent(const engine::AnimationEvent& e, const engine::AnimationClip&) override { plays.push_back(e.functionName); }
    std::vector<std::string> plays;
};

// Gives the object the three states a shelf animator needs. Show and Hide carry a start event
// named after the state, for PlayCounter to record; Idle has none, so it leaves no trace in the
// list.
engine::Animator* AddShowHide(engine::GameObject* go) {
    auto* a = go->AddComponent<engine::Animator>();
    a->AddState("Idle", 1.0f);
    a->AddState("Show", 0.5f);
    a->AddState("Hide", 0.5f);
    for (const char* s : {"Show", "Hide"}) {
        engine::AnimationEvent e;
        e.functionName = s;
        a->FindClip(s)->AddEvent(e);
    }
    return a;
}

// Checks the mapping in both directions of use: points built by hand from shelf coordinates, then
// the hit point of a real ray against the collider.
TEST(ShelfView, TheTapBoxSitsOnTheShelfLayerAndATapMapsToItsSlot) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 6, .tileWidth = 0.5f}}, .stash = "AAA"}});
    // The shelf stands turned and moved in the world; taps are world points.
    engine::GameObject* holder = s.b.models[0]->child(0);
    // Moved and turned before the load, so a mapping that forgot to go from world to shelf space
    // would miss: with the holder at the origin both spaces would agree and hide the mistake.
    holder->transform().SetLocalPosition({10, 2, 5});
    holder->transform().SetLocalEulerAngles({0, 90, 0});
    s.LoadViews();
    ShelfView* v = s.Shelf(0);

    EXPECT_EQ(v->SceneObject(), holder);
    EXPECT_EQ(holder->name(), "Shelf_0");
    EXPECT_EQ(holder->layer(), engine::Layers::NameToLayer("Shelf"));
    EXPECT_EQ(ShelfView::ShelfLayerID(), engine::Layers::NameToLayer("Shelf"));
    ASSERT_NE(v->Collider(), nullptr);
    EXPECT_TRUE(v->Collider()->isTrigger);
    // Six slots of 0.5 make a width of 3, and ShelfHieght is 0.5. The box starts at the shelf's
    // left bottom edge, so its centre lies at half of both, 1.5 and 0.25.
    EXPECT_EQ(v->Collider()->center, glm::vec3(1.5f, 0.25f, 0));
    EXPECT_EQ(v->Collider()->size, glm::vec3(3, 0.5f, 1));

    // The slot is x divided by the tile width, rounded down: 2.99 / 0.5 = 5.98 gives 5, while 3.0
    // gives 6, one past the end, so -1. A small negative x must give -1 and not be cut to slot 0.
    // In height both edges, 0 and 0.5, belong to the shelf.
    struct Tap {
        float x, y;
        int slot;
    } taps[] = {{0, 0.25f, 0},     {2.99f, 0.25f, 5}, {3.0f, 0.25f, -1}, {-0.01f, 0.25f, -1}, {1.2f, 0, 2},
                {1.2f, 0.5f, 2}, {1.2f, -0.01f, -1}, {1.2f, 0.51f, -1}};
    for (const Tap& t : taps) {
        SCOPED_TRACE(testing::Message() << t.x << ", " << t.y);
        // The depth of 0.3 is off the shelf's centre line on purpose: depth has no say in the
        // slot.
        EXPECT_EQ(v->GetIndexByWorldPosition(holder->transform().TransformPoint({t.x, t.y, 0.3f})), t.slot);
    }

    // A ray from the camera side hits the box on the shelf layer.
    engine::RaycastHit hit;
    // With the holder turned by 90 degrees about y, the shelf's depth runs along world x, so a ray
    // along x enters through the front or back face. It starts 3 units away and meets the face
    // after 2.5, as the box is 1 deep. Depth alone changes along the ray, so the hit point still
    // has a shelf x of 1.2, slot 2.
    const glm::vec3 aim = holder->transform().TransformPoint({1.2f, 0.25f, 0});
    ASSERT_TRUE(engine::Physics::Raycast(engine::Ray(aim + glm::vec3(-3, 0, 0), {1, 0, 0}), hit, 10,
                                         engine::Layers::GetMask({"Shelf"}), true));
    EXPECT_EQ(hit.collider.get(), v->Collider());
    EXPECT_EQ(v->GetIndexByWorldPosition(hit.point), 2);
}

// A placeholder may carry a tile width of 0. The slot would then come from a division by zero, so
// even a tap at exactly x = 0 has to give -1.
TEST(ShelfView, AZeroSlotWidthMapsNoTapAndNeverDividesByZero) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 4, .tileWidth = 0}}, .stash = "AAA"}});
    s.LoadViews();
    ShelfView* v = s.Shelf(0);
    for (float x : {0.0f, 0.1f, -0.1f}) EXPECT_EQ(v->GetIndexByWorldPosition({x, 0.25f, 0}), -1);
    EXPECT_EQ(v->Collider()->size, glm::vec3(0, 0.5f, 1));
    // Position is the product's centre in slots times the tile width, so with a width of 0 the
    // products pile up at the shelf's origin.
    EXPECT_EQ(s.V("A1")->Transform()->localPosition(), glm::vec3(0));
}

TEST(ShelfView, SlotPositionsAndTheDepthJitterOfAShelfIndexAreTheSameOnEveryLoad) {
    ViewScene s;
    // The first shelf leaves zRandom unset and so gets no offsets at all; the second has a
    // narrower tile as well, to show that x follows the shelf's own width.
    s.Start({{.shelves = {{.size = 4}, {.size = 4, .tileWidth = 0.25f, .zRandom = 0.4f}}, .stash = "ABCD EFGH ABCD EFGH"}});
    s.LoadViews();
    ShelfView* plain = s.Shelf(0);
    ShelfView* jitter = s.Shelf(1);
    EXPECT_TRUE(plain->ZRandomValues().empty());
    EXPECT_EQ(plain->GetProductLocalPosition(1, 1, true), glm::vec3(0.75f, 0, 0));  // centre 1.5 × 0.5
    // A product two slots wide starting at slot 1 has its centre at 2, times 0.5 is 1.0. The last
    // argument picks the front row; in the back row z is BackProductZ, 0.25.
    EXPECT_EQ(plain->GetProductLocalPosition(1, 2, false), glm::vec3(1.0f, 0, 0.25f));
    EXPECT_EQ(s.V("C1")->Transform()->localPosition(), glm::vec3(1.25f, 0, 0));

    // Copied, not referenced, as the values are compared with those of a second load further down.
    const std::vector<float> offsets = jitter->ZRandomValues();
    ASSERT_EQ(offsets.size(), 4u);
    // For a zRandom of 0.4 the size of an offset lies between a quarter and a half of it, 0.1 to
    // 0.2, so no slot ends up with a jitter too small to see. The sign is left open.
    for (float o : offsets) {
        EXPECT_GE(std::abs(o), 0.1f);
        EXPECT_LE(std::abs(o), 0.2f);
    }
    // The jitter belongs to the slot and is added to the row's depth: slot 2 uses offsets[2] in
    // the back row on top of 0.25, and the same value alone in the front row.
    EXPECT_FLOAT_EQ(jitter->GetProductLocalPosition(2, 1, false).z, 0.25f + offsets[2]);
    EXPECT_FLOAT_EQ(jitter->GetProductLocalPosition(2, 1, true).z, offsets[2]);
    EXPECT_FLOAT_EQ(jitter->GetProductLocalPosition(2, 1, true).x, 0.625f);

    // Draws in between do not matter: the load seeds with the shelf index.
    engine::Random::InitState(99);
    for (int i = 0; i < 7; ++i) engine::Random::Value();
    // A second view over the same shelf and placeholder, loaded after the generator was moved
    // elsewhere, has to arrive at the same offsets.
    auto again = std::make_shared<ShelfView>(s.b.S(1));
    ASSERT_TRUE(s.Run(again->Load(s.level.get(), engine::Ref<ShelfPlaceHolder>(jitter->PlaceHolder()))));
    EXPECT_EQ(again->ZRandomValues(), offsets);
    again->Destroy();
}

// Steps the load by hand instead of through LoadViews, which would run it to its end and hide how
// the work is spread over the frames.
TEST(ShelfView, TwelveProductsGetTheirViewsFiveAFrameAfterTheFirstWait) {
    ViewScene s;
    // Six slots take six products in front and six behind: A1 B1 C1 D1 A2 B2, then C2 D2 A3 B3 C3
    // D3. Hence A1 is expected in Front and C2 in Back below.
    s.Start({{.shelves = {{.size = 6}}, .stash = "ABCD ABCD ABCD"}});
    s.b.Fill();
    auto view = std::make_shared<ShelfView>(s.b.S(0));
    std::vector<size_t> made;
    s.runner->StartRoutine(view->Load(nullptr, engine::Ref<ShelfPlaceHolder>(
                                                   s.b.models[0]->child(0)->GetComponent<ShelfPlaceHolder>())));
    // StartRoutine has run the load up to its first wait by now, and no view exists yet, which is
    // the leading 0 in the expected list.
    made.push_back(view->ChildViews().size());
    // Twelve views at five a frame need three frames: 5, 10, 12. The fourth frame shows that
    // nothing is added after that.
    for (int f = 0; f < 4; ++f) {
        s.Frames();
        made.push_back(view->ChildViews().size());
    }
    EXPECT_EQ(made, (std::vector<size_t>{0, 5, 10, 12, 12}));
    EXPECT_EQ(view->ProductViews().size(), 12u);
    EXPECT_EQ(view->CurrentState(), ShelfView::State::Show);
    EXPECT_EQ(ProductView::GetProductView(s.b.P("A1"))->CurrentState(), State::Front);
    EXPECT_EQ(ProductView::GetProductView(s.b.P("C2"))->CurrentState(), State::Back);
    // Loaded without a parent, so no level view will destroy it when the scene ends; the test has
    // to.
    view->Destroy();
}

TEST(ShelfView, PlaysShowOrHideOnEveryAnimatorAndIgnoresOtherShelves) {
    ViewScene s;
    // The first shelf is in group 1, and initStates puts that group in state 0, which is hidden.
    // The second has no group and serves as the foreign shelf.
    s.Start({{.shelves = {{.size = 2, .group = 1}, {.size = 2}}, .stash = "AAA", .initStates = {{1, 0}}}});
    engine::GameObject* hidden = s.b.models[0]->child(0);
    // Animators have to be in place before LoadViews, since the view gathers them from the holder
    // and its children during the load.
    engine::Animator* own = AddShowHide(hidden);
    engine::GameObject* lamp = engine::GameObject::Create("Lamp", hidden);
    engine::Animator* child = AddShowHide(lamp);
    // Sits on the holder alone, so the expected list holds the holder's plays and not those of the
    // lamp.
    auto* counter = hidden->AddComponent<PlayCounter>();
    s.LoadViews();
    ShelfView* v = s.Shelf(0);

    EXPECT_EQ(v->ShelfAnimators().size(), 2u);
    EXPECT_EQ(v->CurrentState(), ShelfView::State::Hide);
    EXPECT_TRUE(own->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    EXPECT_TRUE(child->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    // The state is set at once, but its start event needs a step of the animator to fire; without
    // this frame the first Hide would be missing from the counter.
    s.Frames();

    ShelfBase* other = s.b.S(1);
    // The event goes out to the handlers of both shelf views, so a view has to compare the shelf
    // in it with its own before it plays anything.
    EventDispatcher::DispatchEvent(other, Witness<ShelfBase::ShelfChangeStateEvent>::_, other, true);
    EXPECT_EQ(v->CurrentState(), ShelfView::State::Hide);
    ShelfBase* mine = s.b.S(0);
    // Shown twice in a row: the second event must restart the animation although the view is in
    // Show already. The frame in between lets the first start event fire.
    for (int i = 0; i < 2; ++i) {
        EventDispatcher::DispatchEvent(mine, Witness<ShelfBase::ShelfChangeStateEvent>::_, mine, true);
        s.Frames();
    }
    EXPECT_EQ(counter->plays, (std::vector<std::string>{"Hide", "Show", "Show"}));
    EXPECT_TRUE(child->GetCurrentAnimatorStateInfo(0).IsName("Show"));

    engine::DestroyImmediate(lamp);  // an animator gone since the load is skipped
    EventDispatcher::DispatchEvent(mine, Witness<ShelfBase::ShelfChangeStateEvent>::_, mine, false);
    EXPECT_TRUE(own->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
}

// The no-push shelf has no placeholder in the model. Its view comes after the configured shelves,
// here at index 2, and has to work without a collider, animators or state.
TEST(ShelfView, TheNoPushShelfGetsAPlainObjectAndViewsOnlyForArrivals) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 2}, {.size = 3}}, .stash = "AAB BCC ABC DDD EEE"}});
    s.LoadViews();
    ASSERT_EQ(s.level->ShelfViews().size(), 3u);
    ShelfView* noPush = s.Shelf(2);
    engine::GameObject* go = noPush->SceneObject();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "Shelf_2");
    EXPECT_EQ(go->parent(), s.b.models[0]);
    EXPECT_EQ(go->layer(), ShelfView::ShelfLayerID());
    EXPECT_EQ(noPush->Collider(), nullptr);
    EXPECT_EQ(go->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(noPush->ShelfAnimators().empty());
    EXPECT_EQ(noPush->CurrentState(), ShelfView::State::None);
    EXPECT_FLOAT_EQ(noPush->TileWidth(), 0.5f);

    // The hint hands out a stash product through it and collects it at once.
    Product* fromStash = s.b.game->Level()->Stash()->PopProduct(nullptr, 1, false);
    ASSERT_NE(fromStash, nullptr);
    s.b.game->Level()->NoPushShelf()->AddProduct(fromStash);
    // The view is made inside AddProduct, by the event it raises, so it can be looked up right
    // away without a frame in between.
    auto view = ProductView::GetProductView(fromStash);
    EXPECT_EQ(view->ShelfView(), noPush);
    EXPECT_EQ(view->SceneObject()->parent(), go);
    EXPECT_EQ(view->Transform()->localPosition(), glm::vec3(7.5f, 0, 0));  // centre 15 of 30 slots × 0.5
    // Collecting directly after the arrival works because the view is already there to take the
    // event.
    s.b.game->CollectProduct(fromStash, true);
    EXPECT_EQ(view->CurrentState(), State::Collecting);
}

TEST(ShelfView, APlaceholderGoneBeforeTheLoadIsLoggedAndLeavesAnInertView) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}});
    s.b.Fill();
    // The reference is taken while the placeholder lives and reads as empty once its object is
    // destroyed, which is the state the load must cope with.
    engine::Ref<ShelfPlaceHolder> holder(s.b.models[0]->child(0)->GetComponent<ShelfPlaceHolder>());
    engine::DestroyImmediate(s.b.models[0]->child(0));
    auto view = std::make_shared<ShelfView>(s.b.S(0));
    // The routine has to come to an end without an object; a load that waited for one would use up
    // the 200 frames and fail here.
    ASSERT_TRUE(s.Run(view->Load(nullptr, holder)));
    EXPECT_TRUE(s.b.log->Has("shelf 0 has no placeholder object"));
    EXPECT_EQ(view->SceneObject(), nullptr);
    // Slot 0 for a working shelf of three. Without a scene object there is no space to map the
    // point into, so the answer is -1.
    EXPECT_EQ(view->GetIndexByWorldPosition({0.25f, 0.25f, 0}), -1);
    EXPECT_TRUE(view->ChildViews().empty());
    view->Destroy();
}

TEST(ShelfView, WithoutTheViewConstantsEveryViewUsesZerosAndTheLogSaysSoOnce) {
    // A null pointer leaves the file out of the configuration source, so the views find no
    // constants to use.
    ViewScene s(nullptr);
    s.Start({{.shelves = {{.size = 3}, {.size = 3}}, .stash = "AAA BBB"}});
    s.LoadViews();
    int told = 0;
    // Adds one for a line that contains the text. Two shelves and six products read the constants,
    // yet the total has to stay at one.
    for (const std::string& line : s.b.log->lines) told += line.find("LevelViewConst is not loaded") != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_FLOAT_EQ(s.Shelf(0)->ViewConst().ShelfHieght, 0);
    EXPECT_EQ(s.V("A1")->Transform()->localScale(), glm::vec3(0));
    EXPECT_EQ(s.Shelf(0)->GetIndexByWorldPosition({0.25f, 0, 0}), 0);  // a height of 0 still takes a tap on the line
    EXPECT_EQ(s.Shelf(0)->GetIndexByWorldPosition({0.25f, 0.01f, 0}), -1);
}

TEST(LevelView, AStageChangeDestroysTheShelfViewsOfTheStageBeforeWithTheirHandlersAndModels) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}, {.shelves = {{.size = 2}, {.size = 2}}, .stash = "BBB"}});
    // The baselines are taken after Start and before LoadViews, so handlers and references the
    // board holds itself cancel out in the comparisons.
    const int bundleBefore = s.BundleRefs(kProductBundle);
    const size_t addedBefore = ViewScene::Handlers<ShelfBase::ProductAddedToShelfEvent>();
    const size_t collectedBefore = ViewScene::Handlers<Collector::ProductCollectedEvent>();
    s.LoadViews();
    // One configured shelf and the no-push shelf make two.
    EXPECT_EQ(ViewScene::Handlers<ShelfBase::ProductAddedToShelfEvent>(), addedBefore + 2);
    // Shared pointers keep the old shelf views alive after the level view has let go of them, so
    // their final state can be read.
    std::vector<std::shared_ptr<ShelfView>> stage0 = s.level->ShelfViews();
    auto a1 = s.V("A1");
    // A reference that does not keep the object alive: it turns false once the model is gone.
    engine::Ref<engine::GameObject> model(a1->SceneObject());

    for (int slot = 0; slot < 3; ++slot) s.b.Tap(0, slot);
    EXPECT_EQ(s.b.game->CurrentStage(), 1);
    // Forty frames of 1/64 s are 0.625 s, longer than collecting and destroying together, 0.25 +
    // 0.125 = 0.375 s.
    s.Frames(40);  // the merge has ended: the views of A are dead and gone
    EXPECT_TRUE(stage0[0]->ChildViews().empty());

    // The next stage's shelves are filled, then the level view loads them.
    s.b.Fill();
    const auto& next = (*s.b.game->StageInfos())[1];
    ASSERT_TRUE(s.Run(s.level->Load(next.Shelves)));
    for (const auto& old : stage0) {
        EXPECT_TRUE(old->IsDestroyed());
        EXPECT_EQ(old->Parent(), nullptr);
    }
    ASSERT_EQ(s.level->ShelfViews().size(), 3u);
    EXPECT_EQ(s.level->ChildViews().size(), 3u);
    // Two configured shelves and the no-push one: the three new handlers replace the two of the
    // first stage. A leak would show as a difference of 5.
    EXPECT_EQ(ViewScene::Handlers<ShelfBase::ProductAddedToShelfEvent>(), addedBefore + 3);
    EXPECT_FALSE(model);

    s.level->Destroy();
    s.Frames();
    EXPECT_EQ(ViewScene::Handlers<ShelfBase::ProductAddedToShelfEvent>(), addedBefore);
    EXPECT_EQ(ViewScene::Handlers<Collector::ProductCollectedEvent>(), collectedBefore);  // the board's and the game manager's
    // Back at the baseline: what the product views took from the bundle was given back when they
    // were destroyed.
    EXPECT_EQ(s.BundleRefs(kProductBundle), bundleBefore);
    EXPECT_EQ(s.b.Row('B')->Model->refCounter(), 0);
}

// The counterpart of the test above: the stage changes while the products still fly to their
// merge. Their shelf view goes, but they must live on until the merge has run its course.
TEST(LevelView, AMergeStillRunningWhenItsStageEndsFinishesUnderTheLevelView) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}, {.shelves = {{.size = 2}}, .stash = "BBB"}});
    s.LoadViews();
    std::vector<ProductView*> destroyed;
    // Declared after the vector it writes to and after the scene, so it goes first; no event from
    // the scene's teardown can reach a vector that no longer exists.
    Orvel::EventSystem::EventSubscriber probe;
    probe.Subscribe<ProductView::ProductViewDestroyedEvent>(
        [&](ProductView::ProductViewDestroyedEvent* e) { destroyed.push_back(e->ProductView()); });
    for (int slot = 0; slot < 3; ++slot) s.b.Tap(0, slot);
    // Two frames are 1/32 s of a flight that takes 0.25 s.
    s.Frames(2);  // still flying
    s.b.Fill();
    const auto& next = (*s.b.game->StageInfos())[1];
    ASSERT_TRUE(s.Run(s.level->Load(next.Shelves)));
    s.Frames(40);
    // Exactly three: each view dies once, neither dropped with the old shelf nor destroyed a
    // second time by it.
    EXPECT_EQ(destroyed.size(), 3u);
    // The lookup still finds the view after its death; what is gone is its scene object.
    EXPECT_EQ(s.V("A1")->CurrentState(), State::Destroyed);
    EXPECT_EQ(s.level->ChildViews().size(), 2u);  // the two new shelf views
    EXPECT_EQ(s.V("A1")->SceneObject(), nullptr);
}

}  // namespace
}  // namespace gptest
