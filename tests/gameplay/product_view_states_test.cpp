// The movements of a product's model, stepped frame by frame: row moves,
// the flight into the tray, waiting and sliding there, the merge of a
// cleared triple, the return to a shelf, and durations of zero.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "src/gameplay/views/product_view_states.h"
#include "tests/gameplay/view_scene.h"

namespace gptest {
namespace {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using State = ProductView::State;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], eps) << "component " << i;
}
void ExpectNear(const glm::vec4& a, const glm::vec4& b) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << "component " << i;
}

// The collector view's part: it subscribes before any product view and
// puts each collected product's model under the place point of its index.
struct Tray {
    explicit Tray(engine::GameObject* platform) {
        for (int i = 0; i < 7; ++i) {
            engine::GameObject* p = engine::GameObject::Create("Point" + std::to_string(i), platform);
            p->transform().SetLocalPosition({static_cast<float>(i), 0, 0});
            points.push_back(&p->transform());
        }
        subs.Subscribe<Collector::ProductCollectedEvent>([this](Collector::ProductCollectedEvent* e) {
            ProductView::GetProductView(e->Product())->SetCollectorPlacePoint(points[static_cast<size_t>(e->IndexInCollector())]);
        });
        subs.Subscribe<ProductView::ProductViewDestroyedEvent>([this](ProductView::ProductViewDestroyedEvent* e) {
            destroyed.push_back(e->ProductView());
        });
    }
    std::vector<engine::Transform*> points;
    std::vector<ProductView*> destroyed;
    Orvel::EventSystem::EventSubscriber subs;
};

engine::GameObject* Platform() {
    engine::GameObject* platform = engine::GameObject::Create("Platform");
    platform->transform().SetLocalPosition({0, -3, 0});
    return platform;
}

TEST(ProductViewStates, ARowMoveLerpsThePositionAndTheTintAndEndsInItsRowState) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 2}}, .stash = "AB CD"}});
    s.LoadViews();
    auto c1 = s.V("C1");
    engine::Material* body = c1->MeshRenderers()[0]->material().get();
    s.b.Tap(0, 0);  // A1 goes; C1 moves forward
    EXPECT_EQ(c1->CurrentState(), State::MovingFront);
    EXPECT_TRUE(body->IsKeywordEnabled("_PBR_ON"));  // at once
    s.Frames(4);  // half of 0.125 s
    ExpectNear(c1->Transform()->localPosition(), {0.25f, 0, 0.125f});
    ExpectNear(body->color(), glm::vec4(0.6f, 0.45f, 0.3f, 1));  // 0.75 of the recorded colour
    s.Frames(4);
    EXPECT_EQ(c1->CurrentState(), State::Front);
    EXPECT_EQ(c1->Transform()->localPosition(), glm::vec3(0.25f, 0, 0));
    EXPECT_EQ(body->color(), glm::vec4(0.8f, 0.6f, 0.4f, 1));

    // Nothing in the model pulls back; the event still has its move.
    ShelfBase* shelf = s.b.S(0);
    EventDispatcher::DispatchEvent(shelf, Witness<ShelfBase::ProductPulledBackEvent>::_, shelf, s.b.P("B1"));
    auto b1 = s.V("B1");
    engine::Material* b1Body = b1->MeshRenderers()[0]->material().get();
    EXPECT_EQ(b1->CurrentState(), State::MovingBack);
    EXPECT_TRUE(b1Body->IsKeywordEnabled("_DARKEN"));
    s.Frames(4);
    ExpectNear(b1->Transform()->localPosition(), {0.75f, 0, 0.125f});
    ExpectNear(b1Body->color(), glm::vec4(0.6f, 0.45f, 0.3f, 1));
    s.Frames(4);
    EXPECT_EQ(b1->CurrentState(), State::Back);
    ExpectNear(b1Body->color(), glm::vec4(0.4f, 0.3f, 0.2f, 1));
    EXPECT_EQ(s.V("D1")->CurrentState(), State::Back);  // another product's event changed nothing
}

TEST(ProductViewStates, TheFlightEndsBelowItsPlacePointScaledToTheModelAndTurnedWhenTheRowSaysSo) {
    ViewScene s;
    Tray tray(Platform());
    s.b.modelRefs['T'] = std::string(kProductBundle) + "/Tall";
    s.b.reversed = "R";
    s.Start({{.shelves = {{.size = 4}}, .stash = "TAR"}});
    s.LoadViews();
    s.b.Tap(0, 0);
    s.b.Tap(0, 2);
    auto t = s.V("T1"), r = s.V("R1");
    EXPECT_EQ(t->SceneObject()->parent(), tray.points[0]->gameObject());
    EXPECT_EQ(t->CurrentState(), State::Collecting);
    const glm::vec3 startWorld = t->Transform()->position();
    s.Frames(8);
    // The tall model (2 high) is fitted to 0.94 of the 0.5 shelf: 0.47 high.
    // These points are bare, so no tray spacing caps it: half its height
    // below, scale Lerp(0.4, 1.1, 1 / 0.47 clamped to 1).
    const float tall = 0.94f * 0.5f;
    ExpectNear(t->Transform()->position(), (startWorld + tray.points[0]->TransformPoint({0, -tall * 0.5f, -0.8f})) * 0.5f, 1e-4f);
    s.Frames(8);
    EXPECT_EQ(t->CurrentState(), State::Collected);
    ExpectNear(t->Transform()->localPosition(), {0, -tall * 0.5f, -0.8f});
    ExpectNear(t->Transform()->localScale(), glm::vec3(1.1f));
    EXPECT_NEAR(std::abs(glm::dot(t->Transform()->localRotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);
    ExpectNear(r->Transform()->localPosition(), {0, 0, -0.8f});
    const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    EXPECT_NEAR(std::abs(glm::dot(r->Transform()->localRotation(), turned)), 1.0f, 1e-6f);
    EXPECT_TRUE(r->MeshRenderers()[0]->material()->IsKeywordEnabled("_PBR_ON"));  // keywords untouched
}

TEST(ProductViewStates, InTheTrayTheModelSlidesToANewPlacePointWithoutOvershoot) {
    ViewScene s;
    Tray tray(Platform());
    s.Start({{.shelves = {{.size = 3}}, .stash = "ABC"}});
    s.LoadViews();
    s.b.Tap(0, 0);
    s.Frames(16);
    auto a = s.V("A1");
    ASSERT_EQ(a->CurrentState(), State::Collected);
    const glm::vec3 target = a->Transform()->localPosition();
    a->SetCollectorPlacePoint(tray.points[3]);  // world placement kept: 3 units away now
    const glm::vec3 start = a->Transform()->localPosition();
    ExpectNear(start - target, {-3, 0, 0});
    float last = 3;
    for (int f = 0; f < 40; ++f) {
        s.Frames();
        const glm::vec3 p = a->Transform()->localPosition();
        const float left = glm::length(target - p);
        EXPECT_LE(left, last);
        EXPECT_LE(p.x, target.x + 1e-6f);  // never past it
        last = left;
    }
    EXPECT_LT(last, 0.0032f);
    // A view taken out of the tray stays where it is.
    a->SetCollectorPlacePoint(nullptr);
    const glm::vec3 here = a->Transform()->localPosition();
    s.Frames(4);
    EXPECT_EQ(a->Transform()->localPosition(), here);
}

TEST(ProductViewStates, ACollectedPairWaitsForTheThirdThenAllThreeMergeAndDieInOneFrame) {
    ViewScene s;
    Tray tray(Platform());
    s.Start({{.shelves = {{.size = 4}}, .stash = "AAAB"}});
    s.LoadViews();
    auto a1 = s.V("A1"), a2 = s.V("A2"), a3 = s.V("A3");
    ShelfView* shelf = s.Shelf(0);
    s.b.Tap(0, 0);
    s.Frames(16);
    s.b.Tap(0, 1);
    s.Frames(16);
    ASSERT_EQ(a1->CurrentState(), State::Collected);
    ASSERT_EQ(a2->CurrentState(), State::Collected);

    s.b.Tap(0, 2);  // collects the third and clears the triple in the same call
    EXPECT_EQ(a1->CurrentState(), State::Destroying);
    EXPECT_EQ(a2->CurrentState(), State::Destroying);
    EXPECT_EQ(a3->CurrentState(), State::Collecting);
    const glm::vec3 p1 = a1->Transform()->position(), p2 = a2->Transform()->position();
    s.Frames(15);
    EXPECT_EQ(a1->Transform()->position(), p1);  // waiting, timers at 0
    EXPECT_EQ(a2->Transform()->position(), p2);
    s.Frames();  // the third lands
    EXPECT_EQ(a3->CurrentState(), State::Destroying);
    EXPECT_EQ(a1->Transform()->position(), p1);
    const glm::vec3 p3 = a3->Transform()->position();

    s.Frames(4);  // half of 0.125 s, all three at once, toward the middle one (A2)
    ExpectNear(a1->Transform()->position(), (p1 + p2) * 0.5f);
    ExpectNear(a3->Transform()->position(), (p3 + p2) * 0.5f);
    ExpectNear(a2->Transform()->position(), p2);
    engine::Ref<engine::GameObject> model(a1->SceneObject());
    s.Frames(3);
    EXPECT_TRUE(tray.destroyed.empty());
    EXPECT_EQ(shelf->ChildViews().size(), 4u);
    s.Frames();
    EXPECT_EQ(tray.destroyed, (std::vector<ProductView*>{a1.get(), a2.get(), a3.get()}));
    for (auto& v : {a1, a2, a3}) EXPECT_EQ(v->CurrentState(), State::Destroyed);
    ASSERT_EQ(shelf->ChildViews().size(), 1u);  // gone the same frame
    EXPECT_EQ(shelf->ChildViews()[0], s.V("B1"));
    EXPECT_FALSE(model);
}

TEST(ProductViewStates, ADestroyingViewWithoutItsTripleMergesInPlace) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 3}}, .stash = "ABC"}});
    s.LoadViews();
    auto a = s.V("A1");
    a->SetState(State::Destroying);
    const glm::vec3 here = a->Transform()->position();
    int events = 0;
    Orvel::EventSystem::EventSubscriber probe;
    probe.Subscribe<ProductView::ProductViewDestroyedEvent>([&](ProductView::ProductViewDestroyedEvent*) { ++events; });
    s.Frames(4);
    EXPECT_EQ(a->Transform()->position(), here);
    EXPECT_EQ(events, 0);
    s.Frames(4);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(a->CurrentState(), State::Destroyed);
    EXPECT_EQ(s.Shelf(0)->ChildViews().size(), 2u);
}

// Returning over 0.3125 s: t = 0.1 after two frames.
constexpr const char* kReturnConst =
    "BackProductZ,0.25,\nProductScale,1.5,\nShelfHieght,0.5,\nProductCollectingDuration,0.25,\n"
    "ProductReturningDuration,0.3125,\n";

TEST(ProductViewStates, AReturnedProductGrowsToHalfThenShrinksToNothingOnItsSlotAndComesBackOnARefill) {
    ViewScene s(kReturnConst);
    Tray tray(Platform());
    s.Start({{.shelves = {{.size = 3}}, .stash = "ABC D"}});
    s.LoadViews();
    s.b.Tap(0, 1);
    s.Frames(16);
    auto b1 = s.V("B1");
    ASSERT_EQ(b1->CurrentState(), State::Collected);
    ASSERT_TRUE(s.b.game->Collector()->ReturnCollectedProduct(s.b.S(0), 1));
    EXPECT_EQ(b1->CurrentState(), State::Returning);
    EXPECT_EQ(b1->SceneObject()->parent(), s.Shelf(0)->SceneObject());
    s.Frames(2);
    ExpectNear(b1->Transform()->localScale(), glm::vec3(0.5f));
    s.Frames(18);
    EXPECT_EQ(b1->CurrentState(), State::Returning);  // the end is 20 frames; it ends past it
    ExpectNear(b1->Transform()->localScale(), glm::vec3(0));
    s.Frames();
    EXPECT_EQ(b1->CurrentState(), State::None);
    EXPECT_EQ(b1->Transform()->localScale(), glm::vec3(0));
    ExpectNear(b1->Transform()->localPosition(), {0.75f, 0, 0});
    EXPECT_NEAR(std::abs(glm::dot(b1->Transform()->localRotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);

    // Back in the stash, it arrives again with a refill: shown at shelf
    // scale, the box with its cap (0.6 high) fitted to 0.94 of the shelf.
    ASSERT_TRUE(s.b.S(0)->RefillShelf());
    EXPECT_EQ(b1->CurrentState(), State::Back);
    ExpectNear(b1->Transform()->localScale(), glm::vec3(0.94f * 0.5f / 0.6f));
}

TEST(ProductViewStates, DurationsOfZeroEndOnTheFirstFrameWithoutNaN) {
    ViewScene s("ProductScale,1,\nShelfHieght,0.5,\n");
    Tray tray(Platform());
    s.Start({{.shelves = {{.size = 2}}, .stash = "AB AB AB"}});
    s.LoadViews();
    s.b.Tap(0, 0);  // A1 flies; A2 moves forward
    auto a1 = s.V("A1"), a2 = s.V("A2");
    s.Frames();
    EXPECT_EQ(a1->CurrentState(), State::Collected);
    EXPECT_EQ(a2->CurrentState(), State::Front);
    ExpectNear(a2->Transform()->localPosition(), {0.25f, 0, 0});
    // Half the body's height below: 0.5 at the capped box's shelf fit 0.47 / 0.6.
    ExpectNear(a1->Transform()->localPosition(), {0, -0.5f * 0.5f * 0.47f / 0.6f, -0.8f});

    s.b.Tap(0, 0);  // A2
    s.Frames();
    s.b.Tap(0, 1);  // B1, then give it back
    s.Frames();
    ASSERT_TRUE(s.b.game->Collector()->ReturnCollectedProduct(s.b.S(0), 1));
    auto b1 = s.V("B1");
    s.Frames();
    EXPECT_EQ(b1->CurrentState(), State::None);
    EXPECT_EQ(b1->Transform()->localScale(), glm::vec3(0));

    s.b.Tap(0, 0);  // A3 clears the triple
    s.Frames(2);
    for (const char* label : {"A1", "A2", "A3"}) {
        auto v = s.V(label);
        EXPECT_EQ(v->CurrentState(), State::Destroyed) << label;
    }
    for (const char* label : {"A2", "B1", "B2"}) {
        auto v = s.V(label);
        if (!v->Transform()) continue;
        const glm::vec3 p = v->Transform()->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << label;
    }
}

}  // namespace
}  // namespace gptest
