#include "engine/bundle/engine_readers.h"

#include <cstdint>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/fx/particle_system.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/physics.h"
#include "engine/ui/rect_transform.h"

namespace engine::detail {
namespace {

using Json = json::OrderedJson;

void ReadTransformValues(ComponentReader& r, Transform& t) {
    glm::vec3 v3;
    glm::quat q;
    if (r.Read("position", v3)) t.SetLocalPosition(v3);
    if (r.Read("rotation", q)) t.SetLocalRotation(q);
    if (r.Read("scale", v3)) t.SetLocalScale(v3);
}

void ReadTransform(ComponentReader& r) { ReadTransformValues(r, r.node().transform()); }

void ReadRectTransform(ComponentReader& r) {
    auto& rt = r.node().UseTransform<RectTransform>();
    glm::vec2 v;
    // Anchors and pivot first: they keep the anchored position, which comes last.
    if (r.Read("anchorMin", v)) rt.SetAnchorMin(v);
    if (r.Read("anchorMax", v)) rt.SetAnchorMax(v);
    if (r.Read("pivot", v)) rt.SetPivot(v);
    if (r.Read("sizeDelta", v)) rt.SetSizeDelta(v);
    ReadTransformValues(r, rt);
    if (r.Read("anchoredPosition", v)) rt.SetAnchoredPosition(v);
}

void ReadMeshFilter(ComponentReader& r) {
    auto* mf = r.node().AddComponent<MeshFilter>();
    r.Read("shape", mf->shape);
    r.Read("size", mf->size);
    r.Read("center", mf->center);
    r.Read("colour", mf->colour);
    r.Read("round", mf->round);
    if (const Json* v = json::Find(r.fields(), "profile")) {
        if (!v->is_array()) {
            r.Warn("\"profile\" must be an array of [radius, height] points");
        } else {
            for (size_t i = 0; i < v->size(); ++i) {
                glm::vec2 point;
                if (r.Convert((*v)[i], "profile[" + std::to_string(i) + "]", point)) mf->profile.push_back(point);
            }
        }
    }
    r.Read("label", mf->label);
    r.Read("labelColour", mf->labelColour);
    r.Read("labelBand", mf->labelBand);
    r.Read("labelMark", mf->labelMark);
}

bool ReadMaterial(ComponentReader& r, const Json& j, const std::string& what, Material& m) {
    if (!j.is_object()) {
        r.Warn("\"" + what + "\" must be an object");
        return false;
    }
    if (const Json* v = json::Find(j, "name")) r.Convert(*v, what + ".name", m.name);
    if (const Json* v = json::Find(j, "shader")) r.Convert(*v, what + ".shader", m.shader);
    glm::vec4 colour;
    if (const Json* v = json::Find(j, "colour"); v && r.Convert(*v, what + ".colour", colour)) m.SetColor(colour);
    std::vector<std::string> keywords;
    if (const Json* v = json::Find(j, "keywords"); v && r.Convert(*v, what + ".keywords", keywords))
        for (auto& k : keywords) m.EnableKeyword(k);
    if (const Json* v = json::Find(j, "textures")) {
        if (!v->is_object()) {
            r.Warn("\"" + what + ".textures\" must map texture properties to texture names");
        } else {
            for (auto it = v->begin(); it != v->end(); ++it) {
                std::string texture;
                if (r.Convert(it.value(), what + ".textures." + it.key(), texture)) m.SetTexture(it.key(), texture);
            }
        }
    }
    if (const Json* v = json::Find(j, "floats")) {
        if (!v->is_object()) {
            r.Warn("\"" + what + ".floats\" must map float properties to numbers");
        } else {
            for (auto it = v->begin(); it != v->end(); ++it) {
                float f = 0;
                if (r.Convert(it.value(), what + ".floats." + it.key(), f)) m.SetFloat(it.key(), f);
            }
        }
    }
    return true;
}

void ReadMeshRenderer(ComponentReader& r) {
    auto* mr = r.node().AddComponent<MeshRenderer>();
    const Json* list = json::Find(r.fields(), "materials");
    if (!list) return;
    if (!list->is_array()) {
        r.Warn("\"materials\" must be an array");
        return;
    }
    std::vector<std::shared_ptr<Material>> materials;
    for (size_t i = 0; i < list->size(); ++i) {
        auto m = std::make_shared<Material>();
        if (ReadMaterial(r, (*list)[i], "materials[" + std::to_string(i) + "]", *m)) materials.push_back(std::move(m));
    }
    mr->SetSharedMaterials(std::move(materials));
}

void ReadBoxCollider(ComponentReader& r) {
    auto* box = r.node().AddComponent<BoxCollider>();
    r.Read("center", box->center);
    r.Read("size", box->size);
    r.Read("isTrigger", box->isTrigger);
}

// A mask is layer names or the number itself.
void ReadCullingMask(ComponentReader& r, unsigned& mask) {
    const Json* v = json::Find(r.fields(), "cullingMask");
    if (!v) return;
    int64_t n = 0;
    if (json::ReadValue(*v, n) && n >= 0 && n <= int64_t(UINT32_MAX)) {
        mask = static_cast<unsigned>(n);
        return;
    }
    std::vector<std::string> names;
    if (!json::ReadValue(*v, names)) {
        r.Warn("\"cullingMask\" must be layer names or a number from 0 to 4294967295");
        return;
    }
    unsigned m = 0;
    for (const std::string& name : names) {
        int layer = Layers::NameToLayer(name);
        if (layer < 0) r.Warn("\"cullingMask\" names the unknown layer \"" + name + "\"");
        else m |= 1u << layer;
    }
    mask = m;
}

void ReadCamera(ComponentReader& r) {
    auto* cam = r.node().AddComponent<Camera>();
    r.Read("fieldOfView", cam->fieldOfView);
    r.Read("nearClipPlane", cam->nearClipPlane);
    r.Read("farClipPlane", cam->farClipPlane);
    r.Read("orthographic", cam->orthographic);
    r.Read("orthographicSize", cam->orthographicSize);
    r.Read("depth", cam->depth);
    r.Read("isMain", cam->isMain);
    r.Read("backgroundColor", cam->backgroundColor);
    ReadCullingMask(r, cam->cullingMask);
    glm::vec4 rect;
    if (r.Read("rect", rect)) cam->rect = ScreenRect{rect.x, rect.y, rect.z, rect.w};
}

// {"states": [{"name": "open", "length": 0.5, "loop": false, "frameRate": 30}], "speed": 1}; the
// first state is the one it starts in.
void ReadAnimator(ComponentReader& r) {
    auto* anim = r.node().AddComponent<Animator>();
    float speed = 1;
    if (r.Read("speed", speed)) anim->SetSpeed(speed);
    const Json* states = json::Find(r.fields(), "states");
    if (!states) return;
    if (!states->is_array()) {
        r.Warn("\"states\" must be an array");
        return;
    }
    for (size_t i = 0; i < states->size(); ++i) {
        const Json& s = (*states)[i];
        const std::string what = "states[" + std::to_string(i) + "]";
        std::string name;
        float length = 0;
        bool loop = false;
        const Json* n = json::Find(s, "name");
        const Json* l = json::Find(s, "length");
        if (!n || !l || !r.Convert(*n, what + ".name", name) || !r.Convert(*l, what + ".length", length)) {
            r.Warn("\"" + what + "\" needs a \"name\" and a \"length\"");
            continue;
        }
        if (const Json* lp = json::Find(s, "loop")) r.Convert(*lp, what + ".loop", loop);
        float frameRate = 30;
        if (const Json* fr = json::Find(s, "frameRate")) r.Convert(*fr, what + ".frameRate", frameRate);
        anim->AddState(std::move(name), length, loop, frameRate);
    }
}

// The clip is named: one registered with engine::AudioClip (for example
// from a bundle's clip assets) by the time the tree is built.
void ReadAudioSource(ComponentReader& r) {
    auto* src = r.node().AddComponent<AudioSource>();
    std::string clip;
    if (r.Read("clip", clip)) {
        auto found = AudioClip::Find(clip);
        if (!found) r.Warn("no audio clip \"" + clip + "\" is registered");
        src->SetClip(std::move(found));
    }
    bool b = false;
    float f = 0;
    if (r.Read("loop", b)) src->SetLoop(b);
    if (r.Read("mute", b)) src->SetMute(b);
    if (r.Read("playOnAwake", b)) src->SetPlayOnAwake(b);
    if (r.Read("volume", f)) src->SetVolume(f);
    if (r.Read("pitch", f)) src->SetPitch(f);
}

// A number, or [min, max] picked between per particle.
void ReadRange(ComponentReader& r, const Json& fields, const char* key, ParticleSystem::Range& out) {
    const Json* v = json::Find(fields, key);
    if (!v) return;
    float f = 0;
    glm::vec2 pair(0.0f);
    if (v->is_number() && r.Convert(*v, key, f))
        out = ParticleSystem::Range(f);
    else if (r.Convert(*v, key, pair))
        out = ParticleSystem::Range(pair.x, pair.y);
}

// {"duration", "loop", "startDelay", "startLifetime", "playOnAwake",
//  "startSpeed", "startSize", "startRotation", "rotationSpeed" (a number or
//  [min, max]), "startColors": [[r, g, b, a], ...], "gravity": [x, y, z],
//  "maxParticles", "simulationSpace": "Local" | "World", "randomSeed",
//  "emission": {"enabled", "rateOverTime"},
//  "shape": {"type": "Sphere" | "Cone" | "Box", "radius", "angle", "scale"},
//  "renderer": {"sprites": [...]}, "sizeOverLifetime", "colorOverLifetime"}
void ReadParticleSystem(ComponentReader& r) {
    auto* ps = r.node().AddComponent<ParticleSystem>();
    r.Read("duration", ps->main.duration);
    r.Read("loop", ps->main.loop);
    r.Read("startDelay", ps->main.startDelay);
    r.Read("startLifetime", ps->main.startLifetime);
    r.Read("playOnAwake", ps->main.playOnAwake);
    ReadRange(r, r.fields(), "startSpeed", ps->main.startSpeed);
    ReadRange(r, r.fields(), "startSize", ps->main.startSize);
    ReadRange(r, r.fields(), "startRotation", ps->main.startRotation);
    ReadRange(r, r.fields(), "rotationSpeed", ps->main.rotationSpeed);
    if (const Json* colours = json::Find(r.fields(), "startColors")) {
        std::vector<glm::vec4> list;
        glm::vec4 c(1.0f);
        if (colours->is_array())
            for (size_t i = 0; i < colours->size(); ++i)
                if (r.Convert((*colours)[i], "startColors[" + std::to_string(i) + "]", c)) list.push_back(c);
        if (list.empty())
            r.Warn("\"startColors\" must be a list of colours");
        else
            ps->main.startColors = std::move(list);
    }
    r.Read("gravity", ps->main.gravity);
    r.Read("maxParticles", ps->main.maxParticles);
    std::string space;
    if (r.Read("simulationSpace", space)) {
        if (space == "World")
            ps->main.simulationSpace = ParticleSystem::SimulationSpace::World;
        else if (space != "Local")
            r.Warn("\"simulationSpace\" must be \"Local\" or \"World\"");
    }
    int seed = 0;
    if (r.Read("randomSeed", seed)) ps->main.randomSeed = static_cast<uint32_t>(seed);
    if (const Json* e = json::Find(r.fields(), "emission")) {
        if (const Json* v = json::Find(*e, "enabled")) r.Convert(*v, "emission.enabled", ps->emission.enabled);
        if (const Json* v = json::Find(*e, "rateOverTime")) r.Convert(*v, "emission.rateOverTime", ps->emission.rateOverTime);
    }
    if (const Json* sh = json::Find(r.fields(), "shape")) {
        if (const Json* v = json::Find(*sh, "scale")) r.Convert(*v, "shape.scale", ps->shape.scale);
        if (const Json* v = json::Find(*sh, "radius")) r.Convert(*v, "shape.radius", ps->shape.radius);
        if (const Json* v = json::Find(*sh, "angle")) r.Convert(*v, "shape.angle", ps->shape.angle);
        std::string type;
        if (const Json* v = json::Find(*sh, "type"); v && r.Convert(*v, "shape.type", type)) {
            if (type == "Sphere")
                ps->shape.type = ParticleSystem::ShapeType::Sphere;
            else if (type == "Cone")
                ps->shape.type = ParticleSystem::ShapeType::Cone;
            else if (type == "Box")
                ps->shape.type = ParticleSystem::ShapeType::Box;
            else
                r.Warn("\"shape.type\" must be \"Sphere\", \"Cone\" or \"Box\"");
        }
    }
    if (const Json* rd = json::Find(r.fields(), "renderer"))
        if (const Json* v = json::Find(*rd, "sprites")) r.Convert(*v, "renderer.sprites", ps->renderer.sprites);
    r.Read("sizeOverLifetime", ps->sizeOverLifetime);
    r.Read("colorOverLifetime", ps->colorOverLifetime);
}

// One clip's keys: [{"time", "scale": s | [x, y], "rotation", "offset": [x, y],
// "alpha", "attachment"}].
std::vector<SkeletonAnimation::Key> ReadKeys(ComponentReader& r, const Json& list, const std::string& what) {
    std::vector<SkeletonAnimation::Key> keys;
    if (!list.is_array()) {
        r.Warn("\"" + what + "\" must be an array");
        return keys;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& k = list[i];
        const std::string at = what + "[" + std::to_string(i) + "]";
        SkeletonAnimation::Key key;
        const Json* t = json::Find(k, "time");
        if (!t || !r.Convert(*t, at + ".time", key.time)) {
            r.Warn("\"" + at + "\" needs a \"time\"");
            continue;
        }
        if (const Json* v = json::Find(k, "scale")) {
            float f = 1;
            if (v->is_number() && r.Convert(*v, at + ".scale", f))
                key.scale = glm::vec2(f);
            else
                r.Convert(*v, at + ".scale", key.scale);
        }
        if (const Json* v = json::Find(k, "rotation")) r.Convert(*v, at + ".rotation", key.rotation);
        if (const Json* v = json::Find(k, "offset")) r.Convert(*v, at + ".offset", key.offset);
        if (const Json* v = json::Find(k, "alpha")) r.Convert(*v, at + ".alpha", key.alpha);
        if (const Json* v = json::Find(k, "attachment")) r.Convert(*v, at + ".attachment", key.attachment);
        keys.push_back(std::move(key));
    }
    return keys;
}

// {"clips": [{"name": "open", "duration": 0.8, "keys": [...]}],
//  "skins": ["default", "gold"] or {"gold": {"closed": "<sprite>", "open": "<sprite>"}},
//  "setup": "closed", "skin": "default"}
void ReadSkeletonAnimation(ComponentReader& r) {
    auto* sk = r.node().AddComponent<SkeletonAnimation>();
    if (const Json* clips = json::Find(r.fields(), "clips")) {
        if (!clips->is_array()) {
            r.Warn("\"clips\" must be an array");
        } else {
            for (size_t i = 0; i < clips->size(); ++i) {
                const std::string what = "clips[" + std::to_string(i) + "]";
                std::string name;
                float duration = 0;
                const Json* n = json::Find((*clips)[i], "name");
                const Json* d = json::Find((*clips)[i], "duration");
                if (!n || !d || !r.Convert(*n, what + ".name", name) || !r.Convert(*d, what + ".duration", duration)) {
                    r.Warn("\"" + what + "\" needs a \"name\" and a \"duration\"");
                    continue;
                }
                sk->AddClip(name, duration);
                if (const Json* k = json::Find((*clips)[i], "keys")) sk->SetKeys(name, ReadKeys(r, *k, what + ".keys"));
            }
        }
    }
    const Json* skinList = json::Find(r.fields(), "skins");
    if (skinList && skinList->is_object()) {
        for (auto it = skinList->begin(); it != skinList->end(); ++it) {
            SkeletonAnimation::Attachments pictures;
            if (!it.value().is_object()) {
                r.Warn("\"skins." + it.key() + "\" must map attachments to sprites");
                continue;
            }
            for (auto p = it.value().begin(); p != it.value().end(); ++p) {
                std::string sprite;
                if (r.Convert(p.value(), "skins." + it.key() + "." + p.key(), sprite)) pictures.emplace_back(p.key(), sprite);
            }
            sk->AddSkin(it.key(), std::move(pictures));
        }
    } else {
        std::vector<std::string> skins;
        if (r.Read("skins", skins))
            for (auto& s : skins) sk->AddSkin(s);
    }
    r.Read("setup", sk->setupAttachment);
    std::string skin;
    if (r.Read("skin", skin)) sk->SetSkin(skin);
}

void ReadLight(ComponentReader& r) {
    auto* light = r.node().AddComponent<Light>();
    r.Read("color", light->color);
    r.Read("intensity", light->intensity);
}

}  // namespace

std::vector<std::pair<std::string, ComponentRegistry::Reader>> EngineComponentReaders() {
    return {
        {"Transform", ReadTransform},       {"RectTransform", ReadRectTransform},
        {"MeshFilter", ReadMeshFilter},     {"MeshRenderer", ReadMeshRenderer},
        {"BoxCollider", ReadBoxCollider},   {"Camera", ReadCamera},
        {"Animator", ReadAnimator},         {"AudioSource", ReadAudioSource},
        {"ParticleSystem", ReadParticleSystem}, {"SkeletonAnimation", ReadSkeletonAnimation},
        {"Light", ReadLight},
    };
}

}  // namespace engine::detail
