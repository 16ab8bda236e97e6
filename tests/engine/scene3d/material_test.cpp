#include "engine/scene3d/material.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/scene3d/mesh.h"
#include "tests/support/world.h"

namespace engine {
namespace {

std::shared_ptr<Material> Mat(const std::string& name, glm::vec4 colour) {
    auto m = std::make_shared<Material>("Standard");
    m->name = name;
    m->SetColor(colour);
    return m;
}

TEST(Material, OwnCopiesAreIndependentOfTheSharedMaterial) {
    shelftest::World world;
    auto shared = Mat("Bottle", {1, 0, 0, 1});
    shared->EnableKeyword("_PBR_ON");
    auto* a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    std::shared_ptr<Material> own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Bottle (Instance)");
    EXPECT_EQ(a->material(), own);  // made once
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_TRUE(a->IsOwnMaterial(0));

    // Keywords and colour are per material: the copy changes alone.
    own->SetColor({0.5f, 0.5f, 0.5f, 1});
    own->DisableKeyword("_PBR_ON");
    own->EnableKeyword("_DARKEN");
    EXPECT_EQ(shared->color(), glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(shared->IsKeywordEnabled("_PBR_ON"));
    EXPECT_FALSE(shared->IsKeywordEnabled("_DARKEN"));
    EXPECT_EQ(own->shaderKeywords(), std::vector<std::string>{"_DARKEN"});
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(b->sharedMaterial()->color(), glm::vec4(1, 0, 0, 1));

    // A material another renderer owns is copied again here.
    b->SetSharedMaterial(own);
    EXPECT_NE(b->material(), own);
    EXPECT_EQ(b->material()->color(), glm::vec4(0.5f, 0.5f, 0.5f, 1));
}

TEST(Material, MaterialsListAppendsAndTruncates) {
    shelftest::World world;
    auto base = Mat("Base", glm::vec4(1));
    auto gold = Mat("Gold", {1, 0.8f, 0, 1});
    auto* r = GameObject::Create("Product")->AddComponent<MeshRenderer>();
    r->SetSharedMaterials({base});

    auto list = r->materials();  // the first entry becomes the renderer's own
    std::shared_ptr<Material> first = list[0];
    list.push_back(gold);
    r->SetMaterials(list);
    ASSERT_EQ(r->sharedMaterials().size(), 2u);
    EXPECT_EQ(r->sharedMaterials()[1], gold);
    EXPECT_TRUE(r->IsOwnMaterial(0));
    EXPECT_FALSE(r->IsOwnMaterial(1));
    std::shared_ptr<Material> ownGold = r->materials()[1];
    EXPECT_NE(ownGold, gold);
    EXPECT_EQ(r->materials()[0], first);  // the earlier copy is kept

    ownGold->SetTextureScale("_BaseMap", {0.5f, 2});
    ownGold->SetTextureOffset("_BaseMap", {0.5f, 0});
    EXPECT_EQ(gold->GetTextureScale("_BaseMap"), glm::vec2(1));
    EXPECT_EQ(ownGold->GetTextureScale("_BaseMap"), glm::vec2(0.5f, 2));
    EXPECT_EQ(ownGold->GetTextureOffset(Shader::PropertyToID("_BaseMap")), glm::vec2(0.5f, 0));

    r->SetMaterials({r->materials()[0]});  // keep only the first
    ASSERT_EQ(r->sharedMaterials().size(), 1u);
    EXPECT_EQ(r->material(), first);
}

TEST(Material, PropertiesByNameOrIdAndGlobalFloats) {
    {
        shelftest::World world;
        const int bump = Shader::PropertyToID("_BumpMap");
        EXPECT_EQ(Shader::PropertyToID("_BumpMap"), bump);
        EXPECT_EQ(Shader::PropertyName(bump), "_BumpMap");
        Material m("UI/SpriteGrayscale");
        EXPECT_EQ(m.color(), glm::vec4(1));
        EXPECT_EQ(m.GetFloat("_EffectAmount"), 0.0f);
        m.SetFloat("_EffectAmount", 1);
        m.SetTexture(bump, "bottle_n");
        m.SetColor("_OutlineColor", {0, 0, 1, 1});
        EXPECT_EQ(m.GetFloat(Shader::PropertyToID("_EffectAmount")), 1.0f);
        EXPECT_EQ(m.GetTexture("_BumpMap"), "bottle_n");
        EXPECT_EQ(m.GetColor("_OutlineColor"), glm::vec4(0, 0, 1, 1));

        // Materials that draw alike share a batch key whatever their main
        // colour and the order their properties were set in.
        Material n("UI/SpriteGrayscale");
        n.SetColor("_OutlineColor", {0, 0, 1, 1});
        n.SetTexture("_BumpMap", "bottle_n");
        n.SetFloat("_EffectAmount", 1);
        n.SetColor({0.2f, 0.2f, 0.2f, 1});
        EXPECT_EQ(m.BatchKey(), n.BatchKey());
        n.EnableKeyword("_DARKEN");
        EXPECT_NE(m.BatchKey(), n.BatchKey());

        Shader::SetGlobalFloat("_LambertCut", 0.3f);
        Shader::SetGlobalFloat(Shader::PropertyToID("_SpecularClamp"), 0.28f);
        EXPECT_EQ(Shader::GetGlobalFloat(Shader::PropertyToID("_LambertCut")), 0.3f);
        ASSERT_EQ(Shader::GlobalFloats().size(), 2u);
        EXPECT_EQ(Shader::GlobalFloats()[1], std::make_pair(Shader::PropertyToID("_SpecularClamp"), 0.28f));
    }
    shelftest::World next;  // globals are per test; ids are for the run
    EXPECT_TRUE(Shader::GlobalFloats().empty());
    EXPECT_EQ(Shader::PropertyName(Shader::PropertyToID("_BumpMap")), "_BumpMap");
}

TEST(Renderer, WorldBoundsOfARotatedScaledObjectAndLocalMeshBounds) {
    shelftest::World world;
    auto* parent = GameObject::Create("Shelf");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetLocalScale(glm::vec3(2));
    auto* go = GameObject::Create("Box", parent);
    go->transform().SetLocalPosition({1, 1, 0});
    go->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    auto* mf = go->AddComponent<MeshFilter>();
    mf->size = {2, 1, 0.5f};
    auto* mr = go->AddComponent<MeshRenderer>();

    Bounds b = mr->bounds();  // turned a quarter about z: x and y swap, then doubled
    EXPECT_NEAR(b.center.x, 12, 1e-5f);
    EXPECT_NEAR(b.center.y, 2, 1e-5f);
    EXPECT_NEAR(b.size.x, 2, 1e-5f);
    EXPECT_NEAR(b.size.y, 4, 1e-5f);
    EXPECT_NEAR(b.size.z, 1, 1e-5f);
    EXPECT_EQ(mf->localBounds().size, glm::vec3(2, 1, 0.5f));
    EXPECT_EQ(mf->localBounds().center, glm::vec3(0));

    go->transform().SetLocalRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    b = mr->bounds();  // a turned box's world box grows: (2 + 0.5) / sqrt 2, doubled
    EXPECT_NEAR(b.size.x, 2.5f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.size.z, 2.5f * std::sqrt(2.0f), 1e-4f);

    // A mesh standing on its origin: the box moves with the centre, turned and scaled.
    go->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    mf->center = {0, 0.5f, 0};
    EXPECT_EQ(mf->localBounds().center, glm::vec3(0, 0.5f, 0));
    b = mr->bounds();  // local +y is world -x under the quarter turn, times the parent's 2
    EXPECT_NEAR(b.center.x, 11, 1e-5f);
    EXPECT_NEAR(b.center.y, 2, 1e-5f);
    EXPECT_NEAR(b.size.y, 4, 1e-5f);
}

}  // namespace
}  // namespace engine
