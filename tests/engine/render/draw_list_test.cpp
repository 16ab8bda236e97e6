#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/service.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/sprite.h"
#include "engine/ui/event_system.h"
#include "tests/support/render_scenes.h"
#include "tests/support/world.h"

namespace engine::render {
namespace {

TEST(DrawList, MeshesBatchByMaterialTransparentOnesBackToFrontAndTheMaskCulls) {
    shelftest::World world;
    world.SetScreenSize(540, 960);
    shelftest::BuildShelfWall(30, 10);
    auto glass = std::make_shared<Material>("Standard");
    glass->SetColor({1, 1, 1, 0.5f});
    shelftest::AddBox(nullptr, "Near", {0, 0, -5}, glm::vec3(1), glass);
    shelftest::AddBox(nullptr, "Far", {0, 0, 5}, glm::vec3(1), glass);
    auto* hidden = shelftest::AddBox(nullptr, "Hidden", {0, 0, 0}, glm::vec3(1), glass);
    hidden->SetLayer(5);
    Camera::main()->cullingMask = ~(1u << 5);

    DrawList list;
    Build(list);
    ASSERT_TRUE(list.hasCamera);
    // Boards, lit fronts and dark backs: three opaque calls for 330 boxes.
    ASSERT_EQ(list.meshes.size(), 4u);
    EXPECT_EQ(list.meshes[0].instances.size(), 30u);
    EXPECT_EQ(list.meshes[1].instances.size(), 150u);
    EXPECT_EQ(list.meshes[2].instances.size(), 150u);
    EXPECT_FALSE(list.meshes[2].transparent);
    // The see-through boxes come last, far before near (the culled one not at all).
    ASSERT_TRUE(list.meshes[3].transparent);
    ASSERT_EQ(list.meshes[3].instances.size(), 2u);
    EXPECT_EQ(list.meshes[3].instances[0].model[3].z, 5.0f);
    EXPECT_EQ(list.meshes[3].instances[1].model[3].z, -5.0f);
    EXPECT_EQ(list.meshes[3].instances[1].color, glm::vec4(1, 1, 1, 0.5f));

    // A mesh off its origin is drawn at its centre.
    hidden->SetLayer(0);
    hidden->GetComponent<MeshFilter>()->center = {0, 0.5f, 0};
    hidden->transform().SetLocalScale(glm::vec3(2));
    hidden->transform().SetLocalPosition({0, 0, -2});
    Build(list);
    bool seen = false;
    for (const MeshDraw& draw : list.meshes)
        for (const MeshInstance& i : draw.instances)
            if (i.model[3].z == -2.0f) {
                EXPECT_EQ(glm::vec3(i.model[3]), glm::vec3(0, 1, -2));
                EXPECT_EQ(i.model[1].y, 2.0f);
                seen = true;
            }
    EXPECT_TRUE(seen);
}

TEST(DrawList, UiBatchesByDepthFadesByGroupsAndClipsToMasks) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    GameObject* hud = shelftest::BuildCellUi(100);  // 300 nodes
    GameObject* top = shelftest::AddCanvas("Dialog", 5);
    GameObject* view = shelftest::AddUiBox(top, "View", {100, 1000}, {400, 200});
    view->AddComponent<RectMask2D>();
    GameObject* item = shelftest::AddUiBox(view, "Item", {0, 150}, {400, 100});
    item->AddComponent<Image>()->sprite = "row";
    GameObject* faded = shelftest::AddUiBox(top, "Faded", {600, 1000}, {100, 100});
    faded->AddComponent<Image>();
    faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    (void)hud;

    DrawList list;
    Build(list);
    // The HUD: panels, then icons and labels over them; the dialog: two more.
    ASSERT_EQ(list.ui.size(), 5u);
    EXPECT_EQ(list.ui[0].texture, "panel");
    EXPECT_EQ(list.ui[0].indexCount, 100u * 6);
    // 100 icons and the labels "x0" to "x99": 290 glyphs.
    EXPECT_EQ(list.ui[1].indexCount + list.ui[2].indexCount, 100u * 6 + 290u * 6);
    const UiDraw* row = nullptr;
    const UiDraw* plain = nullptr;
    for (size_t i = 3; i < 5; ++i) (list.ui[i].texture == "row" ? row : plain) = &list.ui[i];
    ASSERT_TRUE(row && plain);
    ASSERT_TRUE(row->clipped);
    EXPECT_EQ(row->clip, (Rect{100, 1000, 400, 200}));
    EXPECT_FALSE(plain->clipped);
    EXPECT_EQ(list.uiVertices[list.uiIndices[plain->firstIndex]].color.a, 128);

    // What the mask clips away takes no pointer hits either.
    EXPECT_EQ(Service<EventSystem>::Get().Raycast({300, 1190}), item);
    EXPECT_EQ(Service<EventSystem>::Get().Raycast({300, 1230}), nullptr);
}

ParticleSystem* Sparks(GameObject* parent, const std::string& name, std::vector<std::string> sprites) {
    auto* go = GameObject::Create(name, parent);
    if (parent && dynamic_cast<RectTransform*>(&parent->transform())) go->UseTransform<RectTransform>();
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.loop = false;
    ps->main.duration = 1;
    ps->main.startLifetime = 2;
    ps->main.startSpeed = 0;
    ps->main.startSize = 10;
    ps->shape.radius = 0;
    ps->emission.rateOverTime = 4;
    ps->renderer.sprites = std::move(sprites);
    ps->Play();
    return ps;
}

TEST(DrawList, ParticlesAreSheetTexturedQuadsFacingTheCameraOrTheScreen) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    // Two sprites of one sheet and one of its own picture.
    auto sheet = std::make_shared<const std::string>("sheet bytes");
    Sprite a;
    a.name = "fx_a";
    a.width = a.height = 32;
    a.png = sheet;
    a.sheetWidth = 64;
    a.sheetHeight = 32;
    Sprite b = a;
    b.name = "fx_b";
    b.x = 32;
    Sprite::Register(a);
    Sprite::Register(b);
    Sprite::Register("fx_own", 8, 8, std::make_shared<const std::string>("own bytes"));

    shelftest::AddMainCamera({0, 0, -10});
    GameObject* far = GameObject::Create("Far");
    far->transform().SetPosition({0, 0, 5});
    Sparks(far, "Glow", {"fx_own"});
    GameObject* near = GameObject::Create("Near");
    near->transform().SetPosition({0, 0, -5});
    Sparks(near, "Dust", {"fx_a", "fx_b"});
    GameObject* canvas = shelftest::AddCanvas("Dialog", 3);
    GameObject* box = shelftest::AddUiBox(canvas, "Confetti", {500, 1500}, {100, 100});
    Sparks(box, "Bits", {"fx_a", "fx_b"});
    world.Step(2, 0.25);  // 2 particles each (born at 0 and 0.25)

    DrawList list;
    Build(list);
    // Far before near, each system one call of its texture.
    ASSERT_EQ(list.quads.size(), 2u);
    EXPECT_EQ(list.quads[0].texture, "fx_own");
    EXPECT_EQ(list.quads[1].texture, "fx_a");
    EXPECT_EQ(list.quads[1].indexCount, 2u * 6);
    // A quad facing the camera: spanning x and y at the system's depth,
    // uv of its sprite's half of the sheet.
    const UIVertex* v = &list.quadVertices[list.quadIndices[list.quads[1].firstIndex]];
    EXPECT_EQ(v[0].position.z, -5.0f);
    EXPECT_EQ(v[2].position - v[0].position, glm::vec3(10, 10, 0));
    EXPECT_TRUE(v[0].uv0.x == 0.0f || v[0].uv0.x == 0.5f);
    EXPECT_EQ(v[2].uv0 - v[0].uv0, glm::vec2(0.5f, 1));
    // On the canvas: one more graphic in screen pixels, on the sheet.
    ASSERT_EQ(list.ui.size(), 1u);
    EXPECT_EQ(list.ui[0].texture, "fx_a");
    EXPECT_EQ(list.ui[0].indexCount, 2u * 6);
    const UIVertex& corner = list.uiVertices[list.uiIndices[list.ui[0].firstIndex]];
    EXPECT_NEAR(corner.position.x, 500 - 5, 1e-3);
    EXPECT_EQ(list.drawCalls(), 3u);
    // Once the particles are gone nothing is drawn.
    world.Step(12, 0.25);
    Build(list);
    EXPECT_TRUE(list.quads.empty());
    EXPECT_TRUE(list.ui.empty());
}

TEST(DrawList, WorldParticlesOnACanvasStayWhereTheyWereBornOnScreen) {
    shelftest::World world;
    world.SetScreenSize(540, 960);  // the canvas at half its reference size
    GameObject* canvas = shelftest::AddCanvas("Hud", 0);
    GameObject* star = shelftest::AddUiBox(canvas, "Star", {500, 1500}, {0, 0});
    ParticleSystem* trail = Sparks(star, "Trail", {});
    trail->main.simulationSpace = ParticleSystem::SimulationSpace::World;
    world.Step(1, 0.25);  // one spark, born where the star is
    star->UseTransform<RectTransform>().SetAnchoredPosition({100, 100});  // the star flies on
    world.Step(1, 0.25);

    DrawList list;
    Build(list);
    ASSERT_EQ(list.ui.size(), 1u);
    ASSERT_EQ(list.ui[0].indexCount, 2u * 6);
    // The first spark's quad: 10 reference units wide (5 pixels) about (250, 750).
    const UIVertex* v = &list.uiVertices[list.uiIndices[list.ui[0].firstIndex]];
    EXPECT_NEAR((v[0].position.x + v[2].position.x) / 2, 250, 1e-3);
    EXPECT_NEAR((v[0].position.y + v[2].position.y) / 2, 750, 1e-3);
    EXPECT_NEAR(v[2].position.x - v[0].position.x, 5, 1e-3);
}

TEST(DrawList, ASkeletonDrawsItsPoseOverItsRect) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    Sprite::Register("chest", 16, 16, std::make_shared<const std::string>("chest bytes"));
    GameObject* canvas = shelftest::AddCanvas("Dialog", 3);
    GameObject* box = shelftest::AddUiBox(canvas, "Chest", {100, 100}, {200, 100});
    auto* sk = box->AddComponent<SkeletonAnimation>();
    sk->AddSkin("wood", {{"closed", "chest"}});
    sk->SetSkin("wood");
    sk->AddClip("turn", 1);
    sk->SetKeys("turn", {{0, {2, 2}, 90, {10, 0}, 0.5f, ""}});
    sk->SetAnimation(0, "turn", false);

    DrawList list;
    Build(list);
    ASSERT_EQ(list.ui.size(), 1u);
    EXPECT_EQ(list.ui[0].texture, "chest");
    const UIVertex* v = &list.uiVertices[list.uiIndices[list.ui[0].firstIndex]];
    // Twice the rect (400 x 200), turned a quarter about its centre
    // (200, 150) moved by (10, 0).
    const glm::vec2 centre(210, 150);
    EXPECT_NEAR(v[0].position.x, centre.x + 100, 1e-3);  // the lower left went to the lower right
    EXPECT_NEAR(v[0].position.y, centre.y - 200, 1e-3);
    EXPECT_EQ(v[0].color.a, 128);
    sk->SetKeys("turn", {});
    sk->AddSkin("wood", {{"closed", "missing"}});
    Build(list);
    EXPECT_TRUE(list.ui.empty());  // a picture not registered draws nothing
}

}  // namespace
}  // namespace engine::render
