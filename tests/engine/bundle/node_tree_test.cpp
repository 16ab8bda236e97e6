#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/audio/audio.h"
#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/fx/particle_system.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/physics.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world.h"

namespace engine {
namespace {

// A component that points at another node and records what its hooks saw.
std::vector<std::string>* hookLog = nullptr;

class Pointer : public Component {
public:
    Ref<GameObject> target;
    std::string label;

protected:
    void Awake() override {
        if (hookLog) hookLog->push_back(label + " awake, target " + (target ? target->name() : "null"));
    }
};

ComponentRegistration pointerReader("TestPointer", [](ComponentReader& r) {
    auto* p = r.node().AddComponent<Pointer>();
    r.Read("label", p->label);
    r.ReadNode("target", [p](GameObject* g) { p->target = g; });
});

std::shared_ptr<const NodeTree> Tree(const std::string& text, const std::string& name = "Model") {
    std::string error;
    auto tree = ReadNodeTree(text, name, error);
    EXPECT_TRUE(tree) << error;
    return tree;
}

const char* kShelfTree = R"({
  "name": "ignored for the root",
  "layer": "Shelf",
  "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
  "components": [
    {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [3, 0.4, 1], "isTrigger": true},
    {"type": "TestPointer", "label": "root", "target": "Body/Cap"}
  ],
  "children": [
    {"name": "Body", "layer": 4,
     "components": [
       {"type": "MeshFilter", "shape": "Bottle", "size": [0.3, 0.8, 0.3], "center": [0, 0.4, 0], "colour": [1, 0, 0]},
       {"type": "MeshRenderer", "materials": [
          {"shader": "Standard", "colour": [0.5, 0.5, 1, 0.25], "keywords": ["_EMISSION"],
           "textures": {"_MainTex": "bottle", "_BumpMap": "bottle_n"}},
          {"shader": "Unlit"}]}],
     "children": [{"name": "Cap", "active": false,
                   "components": [{"type": "TestPointer", "label": "cap", "target": ""}]}]},
    {"name": "Eye",
     "components": [
       {"type": "Camera", "fieldOfView": 40, "orthographic": true, "orthographicSize": 3, "isMain": true,
        "cullingMask": ["Default", "Shelf"], "rect": [0, 0, 0.5, 1]},
       {"type": "Animator", "speed": 2, "states": [{"name": "idle", "length": 1, "loop": true}, {"name": "open", "length": 0.5}]},
       {"type": "AudioSource", "clip": "pop", "loop": true, "volume": 0.5, "playOnAwake": false},
       {"type": "TestPointer", "label": "eye", "target": "Body"}]},
    {"name": "Panel", "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [-20, -10],
                                        "anchoredPosition": [5, 6]}}
  ]
})";

TEST(NodeTreeBuild, NodesComponentsLayersAndReferences) {
    shelftest::World world;
    Layers::Define(8, "Shelf");
    AudioClip::Register("pop", 0.5);
    std::vector<std::string> hooks;
    hookLog = &hooks;
    Template t = NodeTreeTemplate(Tree(kShelfTree, "Shelf"));
    GameObject* root = Instantiate(t);
    hookLog = nullptr;
    ASSERT_TRUE(root);
    EXPECT_TRUE(world.logs().empty());

    // References are in place before any hook; parents wake before children,
    // and the inactive cap not at all.
    EXPECT_EQ(hooks, (std::vector<std::string>{"root awake, target Cap", "eye awake, target Body"}));

    EXPECT_EQ(root->name(), "Shelf");
    EXPECT_EQ(root->layer(), 8);
    EXPECT_EQ(root->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90.0f, 1e-4f);
    EXPECT_EQ(root->transform().localScale(), glm::vec3(2));
    auto* box = root->GetComponent<BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size, glm::vec3(3, 0.4f, 1));
    EXPECT_TRUE(box->isTrigger);

    GameObject* body = root->Find("Body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->layer(), 4);
    auto* mf = body->GetComponent<MeshFilter>();
    ASSERT_TRUE(mf);
    EXPECT_EQ(mf->shape, "Bottle");
    EXPECT_EQ(mf->center, glm::vec3(0, 0.4f, 0));
    EXPECT_EQ(mf->colour, glm::vec4(1, 0, 0, 1));
    auto* mr = body->GetComponent<MeshRenderer>();
    ASSERT_TRUE(mr);
    const auto& mats = mr->sharedMaterials();
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0]->shader, "Standard");
    EXPECT_EQ(mats[0]->color(), glm::vec4(0.5f, 0.5f, 1, 0.25f));
    EXPECT_EQ(mats[0]->shaderKeywords(), std::vector<std::string>{"_EMISSION"});
    ASSERT_EQ(mats[0]->textures().size(), 2u);
    EXPECT_EQ(mats[0]->textures()[0].second, "bottle");
    EXPECT_EQ(mats[0]->GetTexture("_MainTex"), "bottle");
    EXPECT_EQ(mats[0]->GetTexture("_BumpMap"), "bottle_n");
    EXPECT_EQ(mats[1]->color(), glm::vec4(1));
    EXPECT_NEAR(mr->bounds().size.y, 0.8f * 2, 1e-5f);

    GameObject* cap = root->Find("Body/Cap");
    ASSERT_TRUE(cap);
    EXPECT_FALSE(cap->activeSelf());
    EXPECT_EQ(cap->GetComponent<Pointer>()->target.get(), root);  // "" is the root
    EXPECT_EQ(root->GetComponent<Pointer>()->target.get(), cap);

    GameObject* eye = root->Find("Eye");
    auto* cam = eye->GetComponent<Camera>();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->fieldOfView, 40.0f);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->cullingMask, (1u << 0) | (1u << 8));
    EXPECT_EQ(cam->rect, (ScreenRect{0, 0, 0.5f, 1}));
    EXPECT_EQ(Camera::main(), cam);
    auto* anim = eye->GetComponent<Animator>();
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->HasState("open"));
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_EQ(anim->speed(), 2.0f);
    auto* src = eye->GetComponent<AudioSource>();
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->clip());
    EXPECT_EQ(src->clip()->name, "pop");
    EXPECT_TRUE(src->loop());
    EXPECT_EQ(src->volume(), 0.5f);
    EXPECT_FALSE(src->isPlaying());

    auto* rt = dynamic_cast<RectTransform*>(&root->Find("Panel")->transform());
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->anchorMax(), glm::vec2(1, 1));
    EXPECT_EQ(rt->pivot(), glm::vec2(0, 1));
    EXPECT_EQ(rt->sizeDelta(), glm::vec2(-20, -10));
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(5, 6));

    // A second copy is its own tree with its own references.
    GameObject* other = Instantiate(t);
    EXPECT_EQ(other->GetComponent<Pointer>()->target.get(), other->Find("Body/Cap"));
}

TEST(NodeTreeBuild, UnknownTypesLayersAndBadFieldsAreWarnedAndSkipped) {
    shelftest::World world;
    Template t = NodeTreeTemplate(Tree(R"({
      "layer": "NoSuchLayer",
      "components": [
        {"type": "Sparkles", "rate": 3},
        {"type": "BoxCollider", "size": "big", "center": [1, 2, 3]},
        {"type": "TestPointer", "label": "p", "target": "Nowhere"}],
      "children": [{"name": "Kid", "components": [{"type": "MeshFilter", "size": [1, 1]}]}]
    })"));
    EXPECT_TRUE(world.Logged("Node tree Model: node Model: unknown component type \"Sparkles\" skipped"));
    EXPECT_TRUE(world.Logged("unknown layer \"NoSuchLayer\", layer 0 used"));
    world.ClearLogs();

    GameObject* root = Instantiate(t);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->layer(), 0);
    EXPECT_EQ(root->componentCount(), 3u);  // transform, collider, pointer
    auto* box = root->GetComponent<BoxCollider>();
    EXPECT_EQ(box->size, glm::vec3(1));  // the default stays
    EXPECT_EQ(box->center, glm::vec3(1, 2, 3));
    EXPECT_TRUE(world.Logged("Node tree Model: node Model: BoxCollider: \"size\" must be 3 numbers"));
    EXPECT_TRUE(world.Logged("Node tree Model: node Model/Kid: MeshFilter: \"size\" must be 3 numbers"));
    EXPECT_TRUE(world.Logged("field \"TestPointer.target\" names \"Nowhere\", which is no node of the tree"));
    EXPECT_FALSE(root->GetComponent<Pointer>()->target);
    EXPECT_TRUE(root->Find("Kid"));
}

TEST(NodeTreeRead, MalformedTreesAreRefusedWithTheReason) {
    std::string deep = "{}";
    for (int i = 0; i < 70; ++i) deep = R"({"children": [)" + deep + "]}";
    struct Case {
        std::string text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"{", "not valid JSON"},
        {"[]", "node Model: a node must be an object"},
        {R"({"name": 3})", "\"name\" must be text"},
        {R"({"active": "yes"})", "\"active\" must be true or false"},
        {R"({"layer": 32})", "a layer name or a number from 0 to 31"},
        {R"({"transform": {}, "rectTransform": {}})", "not both"},
        {R"({"transform": [1, 2, 3]})", "\"transform\" must be an object"},
        {R"({"components": [{"size": 1}]})", "with a \"type\" text"},
        {R"({"children": [{"name": "A", "children": [7]}]})", "node Model/A/?: a node must be an object"},
        {R"({"colour": [1, 1, 1]})", "unknown key \"colour\""},
        {deep, "nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string error;
        EXPECT_FALSE(ReadNodeTree(c.text, "Model", error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(NodeTreeBuild, EffectsSkeletonsLightsAndClipFrameRates) {
    shelftest::World world;
    const char* tree = R"({"components": [
        {"type": "ParticleSystem", "duration": 2, "loop": false, "startDelay": 0.2, "startLifetime": 1,
         "playOnAwake": false, "emission": {"enabled": true, "rateOverTime": 0}, "shape": {"scale": [1, 2, 3]}},
        {"type": "SkeletonAnimation", "clips": [{"name": "open", "duration": 0.8}, {"name": "bad"}],
         "skins": ["level", "star"], "skin": "star"},
        {"type": "Light", "color": [1, 0.9, 0.8], "intensity": 1.5},
        {"type": "Animator", "states": [{"name": "Show", "length": 1, "frameRate": 60}]}]})";
    GameObject* go = Instantiate(NodeTreeTemplate(Tree(tree, "Fx")));
    ASSERT_TRUE(go);
    auto* ps = go->GetComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->main.duration, 2.0f);
    EXPECT_FALSE(ps->main.loop);
    EXPECT_EQ(ps->main.startDelay, 0.2f);
    EXPECT_EQ(ps->emission.rateOverTime, 0.0f);
    EXPECT_EQ(ps->shape.scale, glm::vec3(1, 2, 3));
    EXPECT_FALSE(ps->isPlaying());  // not on awake
    auto* sk = go->GetComponent<SkeletonAnimation>();
    ASSERT_TRUE(sk);
    EXPECT_TRUE(sk->HasClip("open"));
    EXPECT_FALSE(sk->HasClip("bad"));
    EXPECT_TRUE(world.Logged("\"clips[1]\" needs a \"name\" and a \"duration\""));
    EXPECT_EQ(sk->skin(), "star");
    auto* light = go->GetComponent<Light>();
    ASSERT_TRUE(light);
    EXPECT_EQ(light->intensity, 1.5f);
    EXPECT_EQ(go->GetComponent<Animator>()->FindClip("Show")->frameRate, 60.0f);
}

TEST(NodeTreeBuild, ParticleLooksAndSkeletonMovesAreRead) {
    shelftest::World world;
    const char* tree = R"({"components": [
        {"type": "ParticleSystem", "startSpeed": [2, 4], "startSize": 0.5, "rotationSpeed": [-90, 90],
         "startColors": [[1, 0, 0, 1], [0, 0, 1, 1]], "gravity": [0, -3, 0], "maxParticles": 40,
         "simulationSpace": "World", "randomSeed": 9, "shape": {"type": "Box", "radius": 2, "angle": 10},
         "renderer": {"sprites": ["fx_spark"]}, "sizeOverLifetime": 0.2, "colorOverLifetime": [1, 1, 1, 0]},
        {"type": "SkeletonAnimation", "skins": {"wood": {"closed": "c", "open": "o"}}, "skin": "wood",
         "setup": "closed", "clips": [{"name": "open", "duration": 1, "keys": [
            {"time": 0.5, "scale": [1.2, 0.8], "rotation": 10, "attachment": "open"},
            {"time": 0, "scale": 1, "offset": [0, 4], "alpha": 0.5}, {"scale": 2}]}]}]})";
    GameObject* go = Instantiate(NodeTreeTemplate(Tree(tree, "Fx")));
    ASSERT_TRUE(go);
    auto* ps = go->GetComponent<ParticleSystem>();
    EXPECT_EQ(ps->main.startSpeed.min, 2.0f);
    EXPECT_EQ(ps->main.startSpeed.max, 4.0f);
    EXPECT_EQ(ps->main.startSize.min, 0.5f);
    EXPECT_EQ(ps->main.startSize.max, 0.5f);
    EXPECT_EQ(ps->main.rotationSpeed.min, -90.0f);
    EXPECT_EQ(ps->main.startColors.size(), 2u);
    EXPECT_EQ(ps->main.gravity, glm::vec3(0, -3, 0));
    EXPECT_EQ(ps->main.maxParticles, 40);
    EXPECT_EQ(ps->main.simulationSpace, ParticleSystem::SimulationSpace::World);
    EXPECT_EQ(ps->main.randomSeed, 9u);
    EXPECT_EQ(ps->shape.type, ParticleSystem::ShapeType::Box);
    EXPECT_EQ(ps->shape.radius, 2.0f);
    EXPECT_EQ(ps->renderer.sprites, std::vector<std::string>{"fx_spark"});
    EXPECT_EQ(ps->sizeOverLifetime, 0.2f);
    EXPECT_EQ(ps->colorOverLifetime, glm::vec4(1, 1, 1, 0));
    auto* sk = go->GetComponent<SkeletonAnimation>();
    ASSERT_EQ(sk->clips()[0].keys.size(), 2u);  // in time order, the one without a time left out
    EXPECT_TRUE(world.Logged("\"clips[0].keys[2]\" needs a \"time\""));
    EXPECT_EQ(sk->clips()[0].keys[0].offset, glm::vec2(0, 4));
    EXPECT_EQ(sk->clips()[0].keys[1].scale, glm::vec2(1.2f, 0.8f));
    EXPECT_EQ(sk->pose().sprite, "c");
    sk->SetAnimation(0, "open", false);
    world.Step(3, 0.25);
    EXPECT_EQ(sk->pose().sprite, "o");
    EXPECT_EQ(sk->pose().rotation, 10.0f);
}

}  // namespace
}  // namespace engine
