#include "engine/ui/vertex_helper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/sprite.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

namespace engine {
namespace {

using uitest::MakeBox;
using uitest::MakeCanvas;

// Mirrors every vertex about the rect's vertical centre line and counts its runs.
struct FlipX : BaseMeshEffect {
    int runs = 0;
    void ModifyMesh(VertexHelper& vh) override {
        ++runs;
        Rect r = graphic()->rectTransform().rect();
        UIVertex v;
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            vh.PopulateUIVertex(v, i);
            v.position.x = 2 * r.center().x - v.position.x;
            vh.SetUIVertex(v, i);
        }
    }
};

std::vector<glm::vec2> Positions(const VertexHelper& vh) {
    std::vector<glm::vec2> out;
    for (auto& v : vh.vertices()) out.emplace_back(v.position);
    return out;
}

// Whether p lies in one of the mesh's triangles.
bool Covers(const VertexHelper& vh, glm::vec2 p) {
    auto& v = vh.vertices();
    auto& idx = vh.indices();
    auto cross = [](glm::vec2 a, glm::vec2 b, glm::vec2 c) { return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y); };
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        glm::vec2 a = v[idx[i]].position, b = v[idx[i + 1]].position, c = v[idx[i + 2]].position;
        float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(VertexStream, ImageQuadFilledPartsAndAMeshEffectOnRebuild) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    auto* canvas = MakeCanvas("Canvas");
    auto* box = MakeBox(canvas, "Icon", 100, 200, 100, 40);
    auto* img = box->GetComponent<Image>();
    img->color = {1, 0, 0, 0.5f};
    img->sprite = "coin";

    const VertexHelper& vh = img->GetMesh();
    EXPECT_EQ(Positions(vh), (std::vector<glm::vec2>{{0, 0}, {0, 40}, {100, 40}, {100, 0}}));
    EXPECT_EQ(vh.indices(), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(vh.vertices()[2].uv0, glm::vec2(1, 1));
    EXPECT_EQ(vh.vertices()[0].color, (Color32{255, 0, 0, 128}));
    EXPECT_EQ(img->mainTexture(), "coin");
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    EXPECT_EQ(stream.size(), 6u);

    // Unchanged: no rebuild. A changed field or a dirty mark: rebuilt.
    uint64_t v0 = img->meshVersion();
    img->GetMesh();
    EXPECT_EQ(img->meshVersion(), v0);
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillOrigin = 1;
    img->SetFillAmount(0.25f);
    EXPECT_EQ(Positions(img->GetMesh()), (std::vector<glm::vec2>{{75, 0}, {75, 40}, {100, 40}, {100, 0}}));
    EXPECT_EQ(img->GetMesh().vertices()[0].uv0, glm::vec2(0.75f, 0));

    // Every fill draws exactly where the hit test says the image draws.
    for (auto method : {Image::FillMethod::Radial90, Image::FillMethod::Radial180, Image::FillMethod::Radial360,
                        Image::FillMethod::Vertical}) {
        for (int origin = 0; origin < 4; ++origin) {
            for (float f : {0.125f, 0.5f, 0.8f}) {
                img->fillMethod = method;
                img->fillOrigin = origin;
                img->fillClockwise = origin % 2 == 0;
                img->SetFillAmount(f);
                const VertexHelper& mesh = img->GetMesh();
                int wrong = 0;
                for (int i = 0; i < 40; ++i)
                    for (int j = 0; j < 40; ++j) {
                        glm::vec2 uv((i + 0.4321f) / 40, (j + 0.3719f) / 40);
                        wrong += Covers(mesh, uv * glm::vec2(100, 40)) != img->DrawsAt(uv);
                    }
                EXPECT_EQ(wrong, 0) << static_cast<int>(method) << " origin " << origin << " fill " << f;
            }
        }
    }

    img->type = Image::Type::Simple;
    auto* flip = box->AddComponent<FlipX>();
    const VertexHelper& flipped = img->GetMesh();
    EXPECT_EQ(flip->runs, 1);
    EXPECT_EQ(Positions(flipped), (std::vector<glm::vec2>{{100, 0}, {100, 40}, {0, 40}, {0, 0}}));
    img->GetMesh();
    EXPECT_EQ(flip->runs, 1);
    img->SetVerticesDirty();
    img->GetMesh();
    EXPECT_EQ(flip->runs, 2);
    flip->SetEnabled(false);
    EXPECT_EQ(Positions(img->GetMesh())[0], glm::vec2(0, 0));
    EXPECT_EQ(flip->runs, 2);
}

// A 64 x 32 part at (16, 8) of a 128 x 64 sheet, bordered 8, 4, 12, 6.
std::shared_ptr<const Sprite> SheetPart(const std::string& name) {
    Sprite s;
    s.name = name;
    s.width = 64;
    s.height = 32;
    s.x = 16;
    s.y = 8;
    s.sheetWidth = 128;
    s.sheetHeight = 64;
    s.border = {8, 4, 12, 6};
    s.png = std::make_shared<const std::string>("sheet");
    return Sprite::Register(std::move(s));
}

std::vector<float> Sorted(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

TEST(VertexStream, SlicedAspectKeptAndSheetPartsDrawTheirPartOfTheSheet) {
    shelftest::World world;
    world.SetScreenSize(1080, 1920);
    auto* canvas = MakeCanvas("Canvas");
    auto* box = MakeBox(canvas, "Frame", 0, 0, 200, 100);
    auto* img = box->GetComponent<Image>();
    img->sprite = "frame";
    img->type = Image::Type::Sliced;

    // Named before it is loaded: a plain quad, rebuilt once the sprite comes.
    EXPECT_EQ(img->GetMesh().vertices().size(), 4u);
    EXPECT_EQ(img->GetMesh().vertices()[2].uv0, glm::vec2(1, 1));
    SheetPart("frame");
    const VertexHelper& vh = img->GetMesh();
    ASSERT_EQ(vh.vertices().size(), 36u) << "nine quads";
    std::vector<float> xs, ys, us, vs;
    for (const UIVertex& v : vh.vertices()) {
        xs.push_back(v.position.x);
        ys.push_back(v.position.y);
        us.push_back(v.uv0.x);
        vs.push_back(v.uv0.y);
    }
    // Corners keep the border in canvas units; uvs lie in the part, whose
    // top is 8 pixels below the sheet's top (uv y up).
    EXPECT_EQ(Sorted(xs), (std::vector<float>{0, 8, 188, 200}));
    EXPECT_EQ(Sorted(ys), (std::vector<float>{0, 4, 94, 100}));
    EXPECT_EQ(Sorted(us), (std::vector<float>{16 / 128.0f, 24 / 128.0f, 68 / 128.0f, 80 / 128.0f}));
    EXPECT_EQ(Sorted(vs), (std::vector<float>{24 / 64.0f, 28 / 64.0f, 50 / 64.0f, 56 / 64.0f}));
    for (float x : {4.0f, 100.0f, 196.0f})
        for (float y : {2.0f, 50.0f, 98.0f}) EXPECT_TRUE(Covers(vh, {x, y})) << x << ", " << y;

    // Smaller than its borders: they shrink alike and the middle goes.
    box->UseTransform<RectTransform>().SetSizeDelta({10, 5});
    xs.clear();
    ys.clear();
    for (const UIVertex& v : img->GetMesh().vertices()) {
        xs.push_back(v.position.x);
        ys.push_back(v.position.y);
    }
    EXPECT_EQ(Sorted(xs), (std::vector<float>{0, 4, 10}));
    EXPECT_EQ(Sorted(ys), (std::vector<float>{0, 2, 5}));

    // Simple with preserveAspect: the 2:1 part fitted into a 100 x 100 rect,
    // placed by the pivot (here the lower left), uvs of the whole part.
    box->UseTransform<RectTransform>().SetSizeDelta({100, 100});
    img->type = Image::Type::Simple;
    img->preserveAspect = true;
    EXPECT_EQ(Positions(img->GetMesh()), (std::vector<glm::vec2>{{0, 0}, {0, 50}, {100, 50}, {100, 0}}));
    EXPECT_EQ(img->GetMesh().vertices()[0].uv0, glm::vec2(16 / 128.0f, 24 / 64.0f));
    EXPECT_EQ(img->GetMesh().vertices()[2].uv0, glm::vec2(80 / 128.0f, 56 / 64.0f));
    box->UseTransform<RectTransform>().SetPivot({0.5f, 0.5f});
    box->UseTransform<RectTransform>().SetSizeDelta({100, 20});
    const Rect r = box->UseTransform<RectTransform>().rect();
    EXPECT_EQ(Positions(img->GetMesh())[0], glm::vec2(r.center().x - 20, r.yMin()));
    EXPECT_EQ(Positions(img->GetMesh())[2], glm::vec2(r.center().x + 20, r.yMax()));

    // A raw image of a sheet part: its uvRect is within the part.
    auto* raw = MakeBox(canvas, "Raw", 0, 0, 100, 100, false)->AddComponent<RawImage>();
    raw->texture = "frame";
    raw->uvRect = {0.25f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(raw->GetMesh().vertices()[0].uv0, glm::vec2(32 / 128.0f, 40 / 64.0f));
    EXPECT_EQ(raw->GetMesh().vertices()[2].uv0, glm::vec2(64 / 128.0f, 56 / 64.0f));
}

}  // namespace
}  // namespace engine
