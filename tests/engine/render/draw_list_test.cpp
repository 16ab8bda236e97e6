#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include "engine/core/service.h"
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

}  // namespace
}  // namespace engine::render
