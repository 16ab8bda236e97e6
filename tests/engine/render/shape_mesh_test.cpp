#include "engine/render/shape_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/draw_list.h"
#include "engine/ui/sprite.h"
#include "tests/support/render_scenes.h"
#include "tests/support/world.h"

namespace engine::render {
namespace {

// A description (components do not copy: each is made on the heap).
std::unique_ptr<MeshFilter> Shape(const std::string& name, float round = 0.0f, std::vector<glm::vec2> profile = {}) {
    auto mf = std::make_unique<MeshFilter>();
    mf->shape = name;
    mf->round = round;
    mf->profile = std::move(profile);
    return mf;
}

const std::vector<glm::vec2> kBottle{{0.9f, 0}, {1, 0.05f}, {1, 0.6f}, {0.4f, 0.8f}, {0.35f, 1}};

// Every shape fills its unit box, faces out with unit normals, keeps its
// UVs in range, and puts the middle of its label (u 0.5) on the front.
TEST(ShapeMesh, EveryShapeFillsItsUnitBoxFacingOutWithTheLabelInFront) {
    struct Case {
        const char* shape;
        float round;
        bool convex;  // normals point away from the centre
    };
    const Case cases[] = {{"Box", 0, true},      {"RoundedBox", 0.5f, true}, {"RoundedBox", 1.0f, true},
                          {"Cylinder", 0, true}, {"Sphere", 0, true},        {"Capsule", 0, true},
                          {"Cone", 0, true},     {"Gable", 0, true},         {"Star", 0, false},
                          {"Lathe", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.round));
        const MeshData& m = *ShapeMesh(*Shape(c.shape, c.round, kBottle));
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        glm::vec3 lo(1e9f), hi(-1e9f);
        const MeshVertex* front = nullptr;
        for (const MeshVertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
            EXPECT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1) << v.uv.x << "," << v.uv.y;
            if (c.convex && glm::length(v.position) > 1e-3f) {
                EXPECT_GT(glm::dot(v.normal, v.position), -1e-4f) << "a normal points inwards";
            }
            // The front: facing -z, nearest the middle of the front.
            auto off = [](const MeshVertex& p) { return p.position.x * p.position.x + p.position.y * p.position.y; };
            if (v.normal.z < -0.8f && (!front || off(v) < off(*front))) front = &v;
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], -0.5f, 0.02f) << "axis " << a;
            EXPECT_NEAR(hi[a], 0.5f, 0.02f) << "axis " << a;
        }
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        // The triangles wind counter-clockwise seen from where their normals point.
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& d = m.vertices[m.indices[i + 2]];
            glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(face) > 1e-7f) {
                ASSERT_GE(glm::dot(face, a.normal + b.normal + d.normal), 0.0f);
            }
        }
        ASSERT_TRUE(front) << "no side faces the camera";
        EXPECT_TRUE(front->uv.x >= 0.25f && front->uv.x <= 0.75f) << front->uv.x;
    }
}

TEST(ShapeMesh, EachDescriptionIsBuiltOnceAndOthersApart) {
    const auto bottleOwner = Shape("Lathe", 0, kBottle);
    const MeshFilter& bottle = *bottleOwner;
    auto first = ShapeMesh(bottle);
    const size_t built = ShapeMeshCount();
    EXPECT_EQ(ShapeMesh(bottle), first);
    EXPECT_EQ(ShapeMeshCount(), built);
    EXPECT_EQ(FindShapeMesh(ShapeKey(bottle)), first);

    std::vector<glm::vec2> jar = kBottle;
    jar[3].x = 0.9f;
    EXPECT_NE(ShapeKey(*Shape("Lathe", 0, jar)), ShapeKey(bottle));
    EXPECT_NE(ShapeMesh(*Shape("Lathe", 0, jar)), first);
    EXPECT_NE(ShapeKey(*Shape("RoundedBox", 0.3f)), ShapeKey(*Shape("RoundedBox", 0.6f)));
    // Names the builder does not know, a rounded box without a radius and a
    // lathe without a profile are the box.
    for (const char* name : {"Teapot", "RoundedBox", "Lathe"})
        EXPECT_EQ(ShapeKey(*Shape(name)), ShapeKey(*Shape("Box"))) << name;
}

// Instances of one mesh batch; other meshes draw apart; the label rides on
// the instance, and a label sprite with pixels becomes the draw's texture.
TEST(ShapeMesh, TheDrawListBatchesByMeshAndCarriesLabels) {
    shelftest::World world;
    world.SetScreenSize(540, 960);
    shelftest::AddMainCamera({0, 0, -10});
    auto material = std::make_shared<Material>("Standard");
    auto add = [&](const std::string& shape, float x, const std::string& label) {
        GameObject* go = shelftest::AddBox(nullptr, shape, {x, 0, 0}, glm::vec3(0.5f), material);
        MeshFilter* mf = go->GetComponent<MeshFilter>();
        mf->shape = shape;
        mf->label = label;
        mf->labelColour = {0.1f, 0.2f, 0.9f, 1};
        mf->labelBand = {0.2f, 0.6f};
        mf->labelMark = 3;
        return mf;
    };
    add("Cylinder", -1, "");
    add("Cylinder", 0, "Labels/NoPixels");
    add("Sphere", 1, "");
    // The draw list only asks whether there are pixels; the window decodes them.
    Sprite::Register("Labels/Cola", 1, 1, std::make_shared<const std::string>("png bytes"));
    Sprite::Register("Labels/NoPixels", 1, 1, nullptr);
    add("Cylinder", 2, "Labels/Cola");

    DrawList list;
    Build(list);
    ASSERT_EQ(list.meshes.size(), 3u);
    const MeshDraw& cans = list.meshes[0];
    EXPECT_EQ(cans.instances.size(), 2u) << "a label without pixels batches with the plain ones";
    EXPECT_TRUE(cans.texture.empty());
    EXPECT_EQ(cans.meshData, ShapeMesh(*Shape("Cylinder")));
    EXPECT_EQ(cans.instances[0].labelColor, glm::vec4(0.1f, 0.2f, 0.9f, 1));
    EXPECT_EQ(cans.instances[0].labelArea, glm::vec4(0.2f, 0.6f, 3, 0));
    EXPECT_EQ(list.meshes[1].shape, "Sphere");
    EXPECT_EQ(list.meshes[2].texture, "Labels/Cola");
    EXPECT_EQ(list.meshes[2].instances[0].labelArea.w, 1.0f);
}

}  // namespace
}  // namespace engine::render
