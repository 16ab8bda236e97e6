#include "src/ui/mesh_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

GameObject* Element(float w, float h) {
    auto* go = GameObject::Create("E");
    go->UseTransform<engine::RectTransform>().SetSizeDelta({w, h});  // centred: x from -w/2
    return go;
}

std::shared_ptr<engine::Gradient> RedToBlue(engine::GradientMode mode) {
    auto g = std::make_shared<engine::Gradient>();
    g->colorKeys = {{{1, 0, 0}, 0}, {{0, 0, 1}, 1}};
    g->alphaKeys = {{1, 0}, {1, 1}};
    g->mode = mode;
    return g;
}

TEST(UiMeshEffects, GradientStrip) {
    shelftest::World w;
    auto* grad = Element(100, 20)->AddComponent<UIGradient>();
    EXPECT_EQ(grad->GetMesh().currentVertCount(), 0);  // no gradient: nothing drawn
    grad->SetGradient(RedToBlue(engine::GradientMode::Blend));
    const auto& mesh = grad->GetMesh();
    ASSERT_EQ(mesh.currentVertCount(), 4);
    EXPECT_EQ(mesh.currentIndexCount(), 6);
    EXPECT_EQ(mesh.vertices()[0].position, glm::vec3(-50, -10, 0));
    EXPECT_EQ(mesh.vertices()[0].color, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(mesh.vertices()[3].position, glm::vec3(50, 10, 0));
    EXPECT_EQ(mesh.vertices()[3].color, (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(mesh.vertices()[3].uv0, glm::vec2(1, 1));

    // Fixed mode with a key at 0.5: the colour steps at the middle.
    auto fixed = RedToBlue(engine::GradientMode::Fixed);
    fixed->colorKeys = {{{1, 0, 0}, 0.5f}, {{0, 0, 1}, 1}};
    grad->SetGradient(fixed);
    const auto& stepped = grad->GetMesh();
    ASSERT_EQ(stepped.currentVertCount(), 8);
    EXPECT_EQ(stepped.vertices()[2].position.x, 0.0f);
    EXPECT_EQ(stepped.vertices()[2].color, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(stepped.vertices()[4].position.x, 0.0f);
    EXPECT_EQ(stepped.vertices()[4].color, (engine::Color32{0, 0, 255, 255}));
}

TEST(UiMeshEffects, GrayscaleSwitchesAndRestoresTheMaterial) {
    shelftest::World w;
    auto* img = Element(10, 10)->AddComponent<UIGrayscaleImage>();
    auto own = std::make_shared<engine::Material>("UI/Custom");
    img->SetMaterial(own);
    img->SetGrayscale(true);
    auto gray = img->material();
    EXPECT_EQ(gray->shader, "UI/SpriteGrayscale");
    EXPECT_FLOAT_EQ(gray->GetFloat("_EffectAmount"), 1.0f);
    img->SetGrayscale(true);
    EXPECT_EQ(img->material(), gray);
    img->SetGrayscale(false);
    EXPECT_EQ(img->material(), own);

    auto* plain = Element(10, 10)->AddComponent<UIGrayscaleImage>();
    plain->SetGrayscale(true);
    EXPECT_EQ(plain->material(), gray);  // one material for all
    plain->SetGrayscale(false);
    EXPECT_EQ(plain->material(), engine::Graphic::defaultGraphicMaterial());
}

TEST(UiMeshEffects, MirrorAndFlip) {
    shelftest::World w;
    GameObject* go = Element(100, 40);
    auto* img = go->AddComponent<engine::Image>();
    go->AddComponent<UIMirror>()->_horizontal = true;
    const auto& mesh = img->GetMesh();
    ASSERT_EQ(mesh.currentVertCount(), 8);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 4; ++i) {
        lo = std::min(lo, mesh.vertices()[static_cast<size_t>(i)].position.x);
        hi = std::max(hi, mesh.vertices()[static_cast<size_t>(i)].position.x);
    }
    EXPECT_EQ(lo, -50.0f);  // the source squeezed into the left half
    EXPECT_EQ(hi, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.vertices()[static_cast<size_t>(4 + i)].position.x, -mesh.vertices()[static_cast<size_t>(i)].position.x);

    GameObject* other = Element(100, 40);
    auto* flipped = other->AddComponent<engine::Image>();
    glm::vec3 first = flipped->GetMesh().vertices()[0].position;
    other->AddComponent<UIFlip>()->SetVertical(true);
    EXPECT_EQ(flipped->GetMesh().vertices()[0].position, glm::vec3(first.x, -first.y, first.z));
}

TEST(UiMeshEffects, CharacterSpacingSpreadsACentredLine) {
    shelftest::World w;
    GameObject* go = Element(400, 60);
    auto* text = go->AddComponent<engine::Text>();
    text->text = "ABCDE";
    text->fontSize = 40;
    text->alignment = engine::TextAnchor::MiddleCenter;
    std::vector<engine::UIVertex> before;
    text->GetMesh().GetUIVertexStream(before);
    ASSERT_EQ(before.size(), 30u);
    go->AddComponent<CharacterSpacing>()->SetOffset(10);
    std::vector<engine::UIVertex> after;
    text->GetMesh().GetUIVertexStream(after);
    ASSERT_EQ(after.size(), 30u);
    const float moves[5] = {-8, -4, 0, 4, 8};
    for (size_t g = 0; g < 5; ++g)
        for (size_t v = 0; v < 6; ++v)
            EXPECT_FLOAT_EQ(after[g * 6 + v].position.x - before[g * 6 + v].position.x, moves[g]) << g;
}

TEST(UiMeshEffects, CircleTextWrapsGlyphsRoundTheCircle) {
    shelftest::World w;
    auto* curve = GameObject::Create("C")->AddComponent<CircleText>();
    engine::VertexHelper vh;
    auto quad = [&vh](float cx, float cy) {
        std::array<engine::UIVertex, 4> q;
        q[0].position = {cx - 5, cy - 5, 0};
        q[1].position = {cx - 5, cy + 5, 0};
        q[2].position = {cx + 5, cy + 5, 0};
        q[3].position = {cx + 5, cy - 5, 0};
        vh.AddUIVertexQuad(q);
    };
    quad(0, 3);
    quad(50.0f * static_cast<float>(M_PI), 3);
    curve->ModifyMesh(vh);
    EXPECT_NEAR(vh.vertices()[0].position.x, -5, 1e-4);
    EXPECT_NEAR(vh.vertices()[0].position.y, -2, 1e-4);
    // A quarter round: the centre at (100, c.y - 100), turned by -90 degrees
    // (the upper-left corner now upper-right).
    glm::vec3 c = (vh.vertices()[4].position + vh.vertices()[6].position) * 0.5f;
    EXPECT_NEAR(c.x, 100, 1e-3);
    EXPECT_NEAR(c.y, -97, 1e-3);
    EXPECT_NEAR(vh.vertices()[5].position.x, 105, 1e-3);
    EXPECT_NEAR(vh.vertices()[5].position.y, -92, 1e-3);
}

TEST(UiMeshEffects, TwoColourTextAndOutline) {
    shelftest::World w;
    GameObject* canvas = GameObject::Create("Canvas");
    auto* cv = canvas->AddComponent<engine::Canvas>();
    GameObject* go = Element(200, 60);
    go->SetParent(canvas);
    auto* text = go->AddComponent<engine::Text>();
    text->text = "Hi";
    go->AddComponent<TextVerticalGradientTwoColor>();
    std::vector<engine::UIVertex> s;
    text->GetMesh().GetUIVertexStream(s);
    ASSERT_FALSE(s.empty());
    // Per glyph: its upper corners the top colour, its lower ones the bottom.
    for (size_t g = 0; g + 6 <= s.size(); g += 6) {
        float top = -1e9f;
        for (size_t i = g; i < g + 6; ++i) top = std::max(top, s[i].position.y);
        for (size_t i = g; i < g + 6; ++i) EXPECT_EQ(s[i].color.r == 255, s[i].position.y == top);
    }

    auto* img = GameObject::Create("Img", canvas);
    img->UseTransform<engine::RectTransform>().SetSizeDelta({100, 20});
    auto* image = img->AddComponent<engine::Image>();
    auto* outline = img->AddComponent<OutlineEx>();
    outline->SetOutlineWidth(2);
    w.Step();  // started: its own material
    EXPECT_EQ(image->material()->shader, "DAZ Shaders/UI/OutlineEx");
    EXPECT_FLOAT_EQ(image->material()->GetFloat("_OutlineWidth"), 2.0f);
    EXPECT_TRUE(image->material()->IsKeywordEnabled("_CANVAS_GROUP_COMPATIBLE_ON"));
    EXPECT_NE(cv->additionalShaderChannels & engine::Canvas::TexCoord1, 0u);
    std::vector<engine::UIVertex> o;
    image->GetMesh().GetUIVertexStream(o);
    float lo = 1e9f, hi = -1e9f;
    for (auto& v : o) {
        lo = std::min(lo, v.position.x);
        hi = std::max(hi, v.position.x);
    }
    EXPECT_FLOAT_EQ(lo, -52.0f);
    EXPECT_FLOAT_EQ(hi, 52.0f);
    EXPECT_EQ(o[0].uv1, glm::vec2(0, 0));
    EXPECT_EQ(o[0].uv2, glm::vec2(1, 1));
}

}  // namespace
