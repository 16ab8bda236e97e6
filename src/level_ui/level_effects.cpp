/*
 * Builds the level screens' effects in code by filling in particle settings or skeleton clips on
 * nodes handed in by the caller. The particle builders put their system on a new child node, while
 * the chest and ribbon builders add their component straight to the given node. Those two also
 * start a first clip before returning, so the caller may switch clips at once. The stage-pass
 * dressing only supplies a skin and keys to an existing skeleton and starts nothing.
 */
#include "src/level_ui/level_effects.h"

#include "engine/ui/rect_transform.h"

namespace HudEffects {
namespace {

using Key = engine::SkeletonAnimation::Key;
using engine::ParticleSystem;

// The palette's bright tops (content/README.md).
const std::vector<glm::vec4> kConfettiColours = {
    {1.00f, 0.48f, 0.36f, 1}, {1.00f, 0.89f, 0.42f, 1}, {0.61f, 0.90f, 0.38f, 1},
    {0.49f, 0.75f, 1.00f, 1}, {0.79f, 0.60f, 0.95f, 1}, {1.00f, 0.75f, 0.84f, 1},
};

}  // namespace

engine::ParticleSystem* AddSparkTrail(engine::GameObject* node) {
    engine::GameObject* trail = engine::GameObject::Create("Trail", node);
    trail->UseTransform<engine::RectTransform>().SetSizeDelta({0, 0});
    auto* ps = trail->AddComponent<ParticleSystem>();
    ps->main.loop = true;
    ps->main.startLifetime = 0.35f;
    ps->main.startSpeed = ParticleSystem::Range(0, 40);
    ps->main.startSize = ParticleSystem::Range(18, 32);
    ps->main.startRotation = ParticleSystem::Range(0, 90);
    ps->main.startColors = {{1.0f, 0.92f, 0.55f, 1}, {1, 1, 1, 1}};
    ps->main.simulationSpace = ParticleSystem::SimulationSpace::World;
    // At 60 sparks a second living 0.35 s, about 21 are alive at once, so the cap of 40 is not
    // reached. A lifetime above roughly 0.66 s would start to hit it.
    ps->main.maxParticles = 40;
    ps->emission.rateOverTime = 60;
    ps->shape.type = ParticleSystem::ShapeType::Sphere;
    ps->shape.radius = 12;
    ps->renderer.sprites = {"fx_spark"};
    ps->sizeOverLifetime = 0;
    ps->colorOverLifetime = {1, 1, 1, 0.2f};
    return ps;
}

engine::ParticleSystem* AddConfetti(engine::GameObject* parent) {
    engine::GameObject* go = engine::GameObject::Create("Confetti", parent);
    auto& rt = go->UseTransform<engine::RectTransform>();
    // Both anchors sit at the middle of the parent's top edge, and the 40 units of offset lift the
    // source just above it, so the bits enter from outside the rect.
    rt.SetAnchorMin({0.5f, 1.0f});
    rt.SetAnchorMax({0.5f, 1.0f});
    rt.SetSizeDelta({0, 0});
    rt.SetAnchoredPosition({0, 40});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 2.0f;
    // Bits outlive the 2 s of emission: the last ones, born at 2 s, are gone at about 5.2 s. Until
    // 3.2 s none has expired, so all 80 x 2 = 160 are alive together, within the cap of 240.
    ps->main.startLifetime = 3.2f;
    ps->main.startSpeed = ParticleSystem::Range(80, 340);
    ps->main.startSize = ParticleSystem::Range(26, 46);
    ps->main.startRotation = ParticleSystem::Range(0, 360);
    ps->main.rotationSpeed = ParticleSystem::Range(-420, 420);
    ps->main.startColors = kConfettiColours;
    ps->main.gravity = {0, -650, 0};
    ps->main.maxParticles = 240;
    ps->emission.rateOverTime = 80;
    ps->shape.type = ParticleSystem::ShapeType::Cone;
    ps->shape.radius = 560;
    ps->shape.angle = 55;
    ps->renderer.sprites = {"fx_confetti", "ui_round"};
    ps->sizeOverLifetime = 0.8f;
    ps->colorOverLifetime = {1, 1, 1, 0.3f};
    return ps;
}

engine::SkeletonAnimation* AddChest(engine::GameObject* node) {
    auto* sk = node->AddComponent<engine::SkeletonAnimation>();
    // The names "closed" and "open" are what the keys below use to swap the picture, so a rename
    // has to be made in both places.
    sk->AddSkin("wood", {{"closed", "fx_chest_closed"}, {"open", "fx_chest_open"}});
    sk->SetSkin("wood");
    sk->AddClip("idle", 1.6f);
    // The first and last keys hold the same pose, so the loop restarts without a jump. The other
    // two resting clips keep to this as well.
    sk->SetKeys("idle", {Key{0, {1, 1}, 0, {0, 0}, 1, "closed"},
                         Key{0.8f, {1.05f, 0.96f}, 0, {0, -2}, 1, ""},
                         Key{1.6f, {1, 1}, 0, {0, 0}, 1, ""}});
    sk->AddClip("open", 0.6f);
    // The lid changes at 0.3 s, half of the 0.6 s clip, just as the tilt swings from -8 to 8
    // within 0.05 s.
    sk->SetKeys("open", {Key{0, {1, 1}, 0, {0, 0}, 1, "closed"},
                         Key{0.15f, {1.15f, 0.85f}, 0, {0, -6}, 1, ""},
                         Key{0.25f, {0.95f, 1.1f}, -8, {0, 6}, 1, ""},
                         Key{0.3f, {0.95f, 1.1f}, 8, {0, 8}, 1, "open"},
                         Key{0.45f, {1.08f, 1.08f}, -3, {0, 4}, 1, ""},
                         Key{0.6f, {1, 1}, 0, {0, 0}, 1, ""}});
    sk->AddClip("close", 0.4f);
    // Starts on the open picture and swaps to the closed one at 0.2 s, on the deepest squash.
    sk->SetKeys("close", {Key{0, {1, 1}, 0, {0, 0}, 1, "open"},
                          Key{0.2f, {1.1f, 0.9f}, 0, {0, -4}, 1, "closed"},
                          Key{0.4f, {1, 1}, 0, {0, 0}, 1, ""}});
    // Resting shut or open: the breath with the lid as it is.
    sk->AddClip("close-idle", 1.6f);
    sk->SetKeys("close-idle", {Key{0, {1, 1}, 0, {0, 0}, 1, "closed"},
                               Key{0.8f, {1.03f, 0.98f}, 0, {0, -1}, 1, ""},
                               Key{1.6f, {1, 1}, 0, {0, 0}, 1, ""}});
    sk->AddClip("open-idle", 1.6f);
    sk->SetKeys("open-idle", {Key{0, {1, 1}, 0, {0, 0}, 1, "open"},
                              Key{0.8f, {1.03f, 0.98f}, 0, {0, -1}, 1, ""},
                              Key{1.6f, {1, 1}, 0, {0, 0}, 1, ""}});
    // Nothing here chains clips: after "open" or "close" the caller has to start the matching
    // resting clip itself.
    sk->SetAnimation(0, "idle", true);
    return sk;
}

engine::SkeletonAnimation* AddRibbon(engine::GameObject* node) {
    auto* sk = node->AddComponent<engine::SkeletonAnimation>();
    sk->AddSkin("default", {{"ribbon", "fx_ribbon"}});
    sk->SetSkin("default");
    sk->AddClip("in", 0.5f);
    // Overshoots to 1.12 at 0.3 s before settling at 1, the pose "idle" starts from, so the change
    // of clip does not show.
    sk->SetKeys("in", {Key{0, {0.3f, 0.3f}, 0, {0, 0}, 0, ""},
                       Key{0.3f, {1.12f, 1.12f}, 0, {0, 0}, 1, ""},
                       Key{0.5f, {1, 1}, 0, {0, 0}, 1, ""}});
    sk->AddClip("idle", 2.0f);
    sk->SetKeys("idle", {Key{0, {1, 1}, 0, {0, 0}, 1, ""},
                         Key{1.0f, {1.03f, 1.03f}, 1, {0, 0}, 1, ""},
                         Key{2.0f, {1, 1}, 0, {0, 0}, 1, ""}});
    // Bound to its own component: it goes when the ribbon goes.
    sk->onComplete.Add([sk](const std::string& clip) {
        // The name test keeps the end of another clip from starting "idle" over again.
        if (clip == "in") sk->SetAnimation(0, "idle", true);
    });
    sk->SetAnimation(0, "in", false);
    return sk;
}

// Adds no clips of its own: "next" and "final" belong to the skeleton passed in, which must not be
// null.
void DressStagePass(engine::SkeletonAnimation* sk) {
    sk->AddSkin("default", {{"flash", "fx_spark"}});
    sk->SetSkin("default");
    // The rect is twice as wide as high: x scales by half to keep it round.
    sk->SetKeys("next", {Key{0, {0.15f, 0.3f}, 0, {0, 0}, 1, ""},
                         Key{0.3f, {0.6f, 1.2f}, 20, {0, 0}, 1, ""},
                         Key{1.0f, {0.75f, 1.5f}, 45, {0, 0}, 0, ""}});
    sk->SetKeys("final", {Key{0, {0.15f, 0.3f}, 0, {0, 0}, 1, ""},
                          Key{0.4f, {1.0f, 2.0f}, 45, {0, 0}, 1, ""},
                          Key{1.0f, {1.25f, 2.5f}, 90, {0, 0}, 0, ""}});
}

}  // namespace HudEffects
