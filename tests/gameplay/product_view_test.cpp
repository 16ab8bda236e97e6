// Product views: the cache, loading and the model, materials and tint, the
// golden look, the star effect, asset references, and models that are
// missing or have nothing to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/fx/particle_system.h"
#include "src/core/game_object_pool.h"
#include "src/gameplay/neighbours.h"
#include "tests/gameplay/view_scene.h"

namespace gptest {
namespace {

using State = ProductView::State;

// The gold-block activity's side, over the real object pool.
struct FakeGold : IGoldProductManager {
    // Registers both effects under the exact names that the Pop and Back methods pass to Get and
    // Recycle; a name changed in one place has to change in the others.
    FakeGold() {
        material->name = "GoldMaterial";
        auto* pool = GameObjectPool::Instance();
        pool->RegisterPrefab(engine::Template("GoldBreak_Eff", [](engine::GameObject& root) {
            root.AddComponent<engine::ParticleSystem>();
        }));
        // The particle system sits on a child here and not on the root, so the golden test looks
        // for it with GetComponentInChildren.
        pool->RegisterPrefab(engine::Template("GoldLight_Eff", [](engine::GameObject& root) {
            engine::GameObject::Create("Sparks", &root)->AddComponent<engine::ParticleSystem>();
        }));
    }
    bool IsGoldBlockOpen() const override { return true; }
    bool CanPopGoldProduct(bool) override { return true; }
    int GoldProductHitPoint() const override { return 3; }
    // Hands out the same shared material on each call, which lets the golden test tell by pointer
    // whether a renderer works on a copy of its own.
    std::shared_ptr<engine::Material> GetGoldMaterial() override { return material; }
    std::string GetGoldMaterialTexture(int hitPoint) override { return "GoldMask" + std::to_string(hitPoint); }
    // Each call counts as one break. The effect is returned switched off, so it shows only once
    // the receiving side activates it.
    engine::GameObject* PopGoldBreakEff(const glm::vec3& position) override {
        engine::GameObject* e = GameObjectPool::Instance()->Get("GoldBreak_Eff");
        e->SetActive(false);
        e->transform().SetPosition(position + glm::vec3(0, 1, 1));
        ++breaks;
        return e;
    }
    void BackGoldBreakEff(engine::GameObject* e) override { GameObjectPool::Instance()->Recycle("GoldBreak_Eff", e); }
    engine::GameObject* PopGoldLightEffect(engine::Transform* parent) override {
        engine::GameObject* e = GameObjectPool::Instance()->Get("GoldLight_Eff");
        // A pooled effect may still carry the placement of its last use, so the local position and
        // scale are set anew after it gets its parent.
        e->SetParent(parent->gameObject(), false);
        e->transform().SetLocalPosition(glm::vec3(0));
        e->transform().SetLocalScale(glm::vec3(1));
        return e;
    }
    void BackGoldLightEffect(engine::GameObject* e) override {
        // The glow leaves the model before it is recycled, so that destroying the model later
        // cannot take the pooled object along.
        e->SetActive(false);
        e->SetParent(nullptr, true);
        GameObjectPool::Instance()->Recycle("GoldLight_Eff", e);
    }
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>("Gold");
    // Goes up with each PopGoldBreakEff and is not lowered when an effect is given back: a running
    // total, not the number in use.
    int breaks = 0;
};

// The revive's star row is the row of the letter S.
struct StarRow : IReviveController {
    std::shared_ptr<const ::ProductData> row;
    // The method has the same name as the row type and hides it inside the struct, so the type
    // needs its leading colons.
    std::shared_ptr<const ::ProductData> ProductData() const override { return row; }
};

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "component " << i;
}

// The box with its cap stands 0.6 high, 0.9 at the scale 1.5 it is given,
// so it is fitted to 0.94 of the 0.5 shelf.
constexpr float kBoxShelfScale = 0.94f * 0.5f / 0.6f;

// Lists the materials renderer by renderer. For the capped box that makes three: two on the root
// and one on the cap.
std::vector<engine::Material*> AllMaterials(ProductView& v) {
    std::vector<engine::Material*> out;
    for (const auto& r : v.MeshRenderers())
        for (const auto& m : r->materials()) out.push_back(m.get());
    return out;
}

TEST(ProductView, TheCacheHoldsOneViewPerProductMadeOnFirstAsk) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 3}}, .stash = "AAA"}});
    Product* a1 = s.b.P("A1");
    EXPECT_FALSE(ProductView::HasProductView(a1));
    // Asked for before LoadViews, the view is made bare: it enters the cache, but it has loaded
    // nothing and has no scene object.
    auto first = ProductView::GetProductView(a1);
    EXPECT_TRUE(ProductView::HasProductView(a1));
    EXPECT_FALSE(first->Loaded());
    EXPECT_EQ(first->SceneObject(), nullptr);
    EXPECT_EQ(ProductView::GetProductView(a1), first);
    EXPECT_NE(ProductView::GetProductView(s.b.P("A2")), first);  // same row, another product
    // The old view is still held by first, so a new one cannot take over its address and the last
    // comparison is a real one.
    ProductView::ClearProductViewCache();
    EXPECT_FALSE(ProductView::HasProductView(a1));
    EXPECT_NE(ProductView::GetProductView(a1), first);
}

TEST(ProductView, ASecondLoadMovesTheSameModelAndSubscribesNothingMore) {
    ViewScene s;
    s.Start({{.shelves = {{.size = 3}, {.size = 3}}, .stash = "AAA BBB"}});
    // Lifted by 4 before the views load, so a model that kept its local place when it changed
    // shelves would end at another world position.
    s.b.models[0]->child(1)->transform().SetLocalPosition({0, 4, 0});
    s.LoadViews();
    auto view = s.V("A1");
    engine::GameObject* model = view->SceneObject();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->parent(), s.Shelf(0)->SceneObject());
    ExpectNear(model->transform().localScale(), glm::vec3(kBoxShelfScale));
    const glm::vec3 world = model->transform().position();
    // Both counts are taken after the first load, so a second subscription or a second model
    // reference would show up as a difference below.
    const size_t handlers = ViewScene::Handlers<Collector::ProductCollectedEvent>();
    const int refs = s.b.Row('A')->Model->refCounter();

    // Hidden on purpose: the second load has to switch the model on again.
    model->SetActive(false);
    s.Shelf(1)->LoadProductView(s.b.P("A1"), false);
    EXPECT_EQ(view->SceneObject(), model);
    EXPECT_TRUE(model->activeSelf());
    EXPECT_EQ(model->parent(), s.Shelf(1)->SceneObject());
    EXPECT_EQ(model->transform().position(), world);
    EXPECT_EQ(view->Parent(), s.Shelf(1));
    EXPECT_EQ(view->ShelfView(), s.Shelf(1));
    EXPECT_EQ(ViewScene::Handlers<Collector::ProductCollectedEvent>(), handlers);
    EXPECT_EQ(s.b.Row('A')->Model->refCounter(), refs);
    // The old shelf must let go of the view, or two shelves would list the same one as their
    // child.
    EXPECT_EQ(std::count(s.Shelf(0)->ChildViews().begin(), s.Shelf(0)->ChildViews().end(), view), 0);
}

TEST(ProductView, RowKeywordsSwitchOnEveryMaterialAndTheTintScalesTheRecordedColours) {
    ViewScene s;
    // The space in the stash parts the rows: A and B stand in front, C and D behind them.
    s.Start({{.shelves = {{.size = 2}}, .stash = "AB CD"}});
    s.LoadViews();
    auto front = s.V("A1");
    auto back = s.V("C1");
    ASSERT_EQ(front->MeshRenderers().size(), 2u);  // the root's, then the cap's
    EXPECT_EQ(front->MeshRendererOriginColors(),
              (std::vector<glm::vec4>{{0.8f, 0.6f, 0.4f, 1}, {0.2f, 0.4f, 0.6f, 1}}));
    ASSERT_EQ(AllMaterials(*front).size(), 3u);
    for (engine::Material* m : AllMaterials(*front)) {
        EXPECT_TRUE(m->IsKeywordEnabled("_PBR_ON")) << m->name;
        EXPECT_FALSE(m->IsKeywordEnabled("_DARKEN")) << m->name;
    }
    for (engine::Material* m : AllMaterials(*back)) {
        EXPECT_FALSE(m->IsKeywordEnabled("_PBR_ON")) << m->name;
        EXPECT_TRUE(m->IsKeywordEnabled("_DARKEN")) << m->name;
    }
    // Back: each renderer's first material at half its red, green and blue.
    EXPECT_EQ(back->MeshRenderers()[0]->material()->color(), glm::vec4(0.4f, 0.3f, 0.2f, 1));
    EXPECT_EQ(back->MeshRenderers()[1]->material()->color(), glm::vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(back->MeshRenderers()[0]->materials()[1]->color(), glm::vec4(1));  // only the first is tinted
    // The tint multiplies the recorded colour and not the current one. White brings red back from
    // 0.4 to 0.8; multiplying the current colour would leave it at 0.4.
    back->SetColor(glm::vec4(1));
    EXPECT_EQ(back->MeshRenderers()[0]->material()->color(), glm::vec4(0.8f, 0.6f, 0.4f, 1));
    // Slot 0 of a shelf of two has its centre at x 0.25, and the back row stands at z 0.25, where
    // the front row has 0.
    EXPECT_EQ(back->Transform()->localPosition(), glm::vec3(0.25f, 0, 0.25f));

    back->ApplyFrontMaterialSettings();
    for (engine::Material* m : AllMaterials(*back)) EXPECT_TRUE(m->IsKeywordEnabled("_PBR_ON"));
}

TEST(ProductView, AGoldenProductGetsItsOverlayAndGlowAndLosesThemAtZeroHits) {
    ViewScene s;
    auto gold = std::make_shared<FakeGold>();
    engine::Service<IGoldProductManager>::Install(gold);
    s.Start({{.shelves = {{.size = 3}}, .stash = "AAA", .golden = "A"}});
    s.LoadViews();
    auto view = s.V("A1");
    engine::MeshRenderer* root = view->MeshRenderers()[0].get();

    // The body's own two materials plus the overlay, which comes last and therefore has index 2.
    ASSERT_EQ(root->sharedMaterials().size(), 3u);
    engine::Material* overlay = view->GoldMaterial();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay, root->materials()[2].get());
    EXPECT_NE(overlay, gold->material.get());  // the renderer's own copy
    // FakeGold sets no bump map on its material, so this one has to come from the model.
    EXPECT_EQ(overlay->GetTexture("_BumpMap"), "box_n");
    // 1 over the world width and depth of the body, 0.4 at shelf scale.
    const float s1 = kBoxShelfScale;
    // The shelf scale is 0.47 / 0.6 = 0.783, which makes the body 0.313 wide and the expected
    // texture scale about 3.19.
    EXPECT_NEAR(overlay->GetTextureScale("_BaseMap").x, 1 / (0.4f * s1), 1e-4f);
    EXPECT_NEAR(overlay->GetTextureScale("_BaseMap").y, 1 / (0.4f * s1), 1e-4f);
    EXPECT_EQ(overlay->GetTextureOffset("_BaseMap"), glm::vec2(0.5f, 0));
    EXPECT_TRUE(overlay->IsKeywordEnabled("_PBR_ON"));  // the front row's switch reaches it

    engine::GameObject* glow = view->GoldLightEffect();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->parent(), view->SceneObject());
    // The glow sits at half the body's scaled height, 0.196, and half its scaled depth, 0.157.
    ExpectNear(glow->transform().localPosition(), {0, 0.5f * s1 * 0.5f, 0.4f * s1 * 0.5f});
    const float k = s1 * 0.9f;
    // The body's scaled width and height are multiplied once more by k = 0.705, which gives about
    // 0.221 and 0.276; the third component is k alone.
    ExpectNear(glow->GetComponentInChildren<engine::ParticleSystem>()->shape.scale, {0.4f * s1 * k, 0.5f * s1 * k, k});

    view->SetGoldInfo(3);
    EXPECT_EQ(overlay->mainTexture(), "GoldMask3");
    view->SetGoldInfo(2);
    EXPECT_EQ(overlay->mainTexture(), "GoldMask2");
    EXPECT_EQ(view->GoldLightEffect(), glow);
    // Two calls of SetGoldInfo gave two breaks, so loading the view plays none, and the first call
    // counts although the product still has its full three hits.
    EXPECT_EQ(gold->breaks, 2);

    // Zero hits ends the golden look: the overlay goes, the root is left with one material, and
    // the glow returns to the pool. The call still plays its own break effect, the third.
    view->SetGoldInfo(0);
    EXPECT_EQ(root->sharedMaterials().size(), 1u);
    EXPECT_EQ(view->GoldLightEffect(), nullptr);
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_EQ(glow->parent(), GameObjectPool::Instance()->gameObject());
    EXPECT_EQ(gold->breaks, 3);
    // All three effects were popped at nearly the same moment, so 1.9 s is just short of their 2 s
    // and the further 0.2 s takes them past it.
    s.b.Wait(1.9);
    int shown = 0;
    // The effects are looked up among the pool's children. Shown and recycled ones both hang
    // there, so only activeSelf tells them apart.
    for (size_t i = 0; i < GameObjectPool::Instance()->gameObject()->childCount(); ++i) {
        engine::GameObject* c = GameObjectPool::Instance()->gameObject()->child(i);
        if (c->name() == "GoldBreak_Eff" && c->activeSelf()) ++shown;
    }
    EXPECT_EQ(shown, 3);
    s.b.Wait(0.2);  // 2 s of real time after each
    for (size_t i = 0; i < GameObjectPool::Instance()->gameObject()->childCount(); ++i) {
        engine::GameObject* c = GameObjectPool::Instance()->gameObject()->child(i);
        if (c->name() == "GoldBreak_Eff") {
            EXPECT_FALSE(c->activeSelf());
        }
    }
}

TEST(ProductView, AGoldenModelWithoutARootMeshGetsNoOverlayAndAFlatOneKeepsItsMaskFinite) {
    ViewScene s;
    engine::Service<IGoldProductManager>::Install(std::make_shared<FakeGold>());
    s.b.modelRefs['H'] = std::string(kProductBundle) + "/Hollow";
    s.b.modelRefs['C'] = std::string(kProductBundle) + "/Card";
    s.Start({{.shelves = {{.size = 3}, {.size = 3}}, .stash = "HHH CCC", .golden = "HC"}});
    s.LoadViews();
    auto hollow = s.V("H1");
    // The only renderer of this model is not on its root. It keeps its single material, since the
    // overlay goes on the root's mesh alone.
    ASSERT_EQ(hollow->MeshRenderers().size(), 1u);
    EXPECT_EQ(hollow->MeshRenderers()[0]->sharedMaterials().size(), 1u);
    EXPECT_EQ(hollow->GoldMaterial(), nullptr);
    // With no overlay to update, the call has to pass without effect and must not bring a glow.
    hollow->SetGoldInfo(2);
    EXPECT_EQ(hollow->GoldLightEffect(), nullptr);

    // No depth to span: that side of the mask is drawn once.
    engine::Material* overlay = s.V("C1")->GoldMaterial();
    ASSERT_NE(overlay, nullptr);
    // The card (0.4 x 0.6) is fitted to the shelf as the capped box is.
    EXPECT_NEAR(overlay->GetTextureScale("_BaseMap").x, 1 / (0.4f * kBoxShelfScale), 1e-4f);
    // One over a depth of zero would be infinite, so the scale falls back to 1 on that axis.
    EXPECT_EQ(overlay->GetTextureScale("_BaseMap").y, 1.0f);
    ASSERT_NE(s.V("C1")->GoldLightEffect(), nullptr);
    // Half the scaled height is 0.6 * 0.783 / 2 = 0.235, and the missing depth leaves z at 0.
    ExpectNear(s.V("C1")->GoldLightOffsetPosition(), {0, 0.6f * kBoxShelfScale * 0.5f, 0});
}

TEST(ProductView, DestroyingTheViewsGivesBackEveryModelAndStarEffectReference) {
    ViewScene s;
    auto star = std::make_shared<StarRow>();
    // The revive names row S as its star, so the S views get the star effect and the A views do
    // not.
    star->row = s.b.Row('S');
    engine::Service<IReviveController>::Install(star);
    s.Start({{.shelves = {{.size = 3}}, .stash = "SSA AAS"}});
    const std::string effectBundle = ProductView::StarEffectPath;
    EXPECT_EQ(s.BundleRefs(kProductBundle), 0);
    s.LoadViews();
    // Six models were loaded, but from two rows, S and A, and the bundle is counted once for each
    // row's reference. The rows themselves count their three views each.
    EXPECT_EQ(s.BundleRefs(kProductBundle), 2);  // one per row reference that holds
    EXPECT_EQ(s.BundleRefs(effectBundle), 1);
    EXPECT_EQ(s.b.Row('S')->Model->refCounter(), 3);
    EXPECT_EQ(s.b.Row('A')->Model->refCounter(), 3);

    auto s1 = s.V("S1");
    ASSERT_NE(s1->StarEffect(), nullptr);
    EXPECT_EQ(s1->StarEffect()->gameObject()->parent(), s1->SceneObject());
    EXPECT_FALSE(s1->StarEffect()->gameObject()->activeSelf());
    EXPECT_EQ(s.V("A1")->StarEffect(), nullptr);
    // Hidden first, so that ShowObject has to do both parts: switch the model on and start the
    // star effect, which was loaded inactive.
    s1->SceneObject()->SetActive(false);
    s1->ShowObject();
    EXPECT_TRUE(s1->SceneObject()->activeSelf());
    EXPECT_TRUE(s1->StarEffect()->isPlaying());

    // The revive's star change: the old model goes, a new one comes hidden.
    s1->DestroyProductObject();
    EXPECT_EQ(s.b.Row('S')->Model->refCounter(), 2);
    // Takes the reference that DestroyProductObject gave back, from 2 to 3 again. The new model
    // stays hidden in the state None until something shows it.
    s1->UpdateProductObject();
    EXPECT_EQ(s1->CurrentState(), State::None);
    EXPECT_FALSE(s1->SceneObject()->activeSelf());
    EXPECT_EQ(s.b.Row('S')->Model->refCounter(), 3);

    // This reference does not keep the model alive; it turns false once the object is destroyed,
    // which is checked a frame after the level goes.
    engine::Ref<engine::GameObject> model(s1->SceneObject());
    s.level->Destroy();
    s.Frames();
    EXPECT_FALSE(model);
    // s1 still holds its view here, so the counts reach 0 through the destruction of the level and
    // do not wait for the last owner of a view.
    EXPECT_EQ(s.b.Row('S')->Model->refCounter(), 0);
    EXPECT_EQ(s.b.Row('A')->Model->refCounter(), 0);
    EXPECT_EQ(s.BundleRefs(kProductBundle), 0);
    EXPECT_EQ(s.BundleRefs(effectBundle), 0);
}

TEST(ProductView, AMissingModelOrAModelWithNothingToDrawIsLoggedAndTheViewGoesOn) {
    ViewScene s;
    // Three ways to have nothing to show: M refers to a model that does not exist, N has no
    // reference at all, and E has a model without any renderer.
    s.b.modelRefs['M'] = std::string(kProductBundle) + "/Nowhere";
    s.b.modelRefs.erase('N');
    s.b.modelRefs['E'] = std::string(kProductBundle) + "/Bare";
    s.Start({{.shelves = {{.size = 3}, {.size = 3}, {.size = 3}}, .stash = "MNE MNE MNE"}});
    s.LoadViews();
    // A row's number is its letter's place in the alphabet, so M is 13 and N is 14.
    EXPECT_TRUE(s.b.log->Has("the model res/models/products/Nowhere of product 13 is missing"));
    EXPECT_TRUE(s.b.log->Has("product 14 has no model reference"));
    EXPECT_EQ(s.V("M1")->SceneObject(), nullptr);
    // A load that failed must not keep a reference, or the count would never come back to zero.
    EXPECT_EQ(s.b.Row('M')->Model->refCounter(), 0);
    auto bare = s.V("E1");
    ASSERT_NE(bare->SceneObject(), nullptr);
    EXPECT_TRUE(bare->MeshRenderers().empty());

    // Every view runs its states to the end: three triples clear.
    std::vector<ProductView*> destroyed;
    Orvel::EventSystem::EventSubscriber probe;
    probe.Subscribe<ProductView::ProductViewDestroyedEvent>(
        [&](ProductView::ProductViewDestroyedEvent* e) { destroyed.push_back(e->ProductView()); });
    // Two shelves bring six products into the tray. The seventh is the third M and clears a
    // triple, so the full tray does not end the level; N and E follow.
    for (int shelf = 0; shelf < 3; ++shelf)
        for (int slot = 0; slot < 3; ++slot) s.b.Tap(shelf, slot);
    // Sixteen frames are one whole flight into the tray, so the tray scale and position can be
    // checked before the merge is over.
    s.Frames(16);
    // Nothing to measure counts as small: the flight ends at full tray size.
    ExpectNear(bare->Transform()->localScale(), glm::vec3(1.1f));
    ExpectNear(bare->Transform()->localPosition(), {0, 0, -0.8f});
    s.Frames(30);
    // Three products of each of the three letters, with or without a model, each announced once.
    EXPECT_EQ(destroyed.size(), 9u);
    for (const char* label : {"M1", "N2", "E3"}) EXPECT_EQ(s.V(label)->CurrentState(), State::Destroyed) << label;
}

}  // namespace
}  // namespace gptest
