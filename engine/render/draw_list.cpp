/*
 * Turns the open scenes and canvases into one frame's flat lists: mesh batches, particle quads and
 * UI draws with their vertices and indices. Build empties the list, then BuildScene walks the game
 * objects and BuildUi walks the canvases, both appending to the same DrawList. Opaque meshes are
 * batched as they are met, while transparent ones and particle systems are collected first and
 * sorted by distance. Each canvas layer becomes elements with a depth and a state key, which are
 * sorted and merged into as few draws as their overlaps permit. Work buffers are static and the
 * elements point into live components, so a build runs on the main thread with the scene unchanged
 * until it ends.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <typeinfo>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/fx/particle_system.h"
#include "engine/core/scene.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/mesh.h"
#include "engine/screen/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_frame.h"
#include "engine/ui/ui_walk.h"

namespace engine::render {
namespace {

using detail::UiInternals;

// A particle system's quads as vertices, 4 a quad. The texture is the
// picture of its first sprite that is registered; a sheet's sprites draw
// from it, each from its place, and one from another picture shows the
// first one instead.
void QuadVertices(const ParticleSystem& ps, const std::vector<ParticleSystem::Billboard>& quads, float alpha,
                  std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices, const std::string*& texture) {
    // The caller dereferences texture even when no sprite is registered, so it starts at a string
    // that outlives the call. Otherwise it points into the system's own sprite list and is valid
    // only while that list is unchanged.
    static const std::string kNone;
    texture = &kNone;
    const auto& names = ps.renderer.sprites;
    std::vector<Rect> uvs(names.size(), Rect{0.0f, 0.0f, 1.0f, 1.0f});
    const void* sheet = nullptr;
    Rect first{0.0f, 0.0f, 1.0f, 1.0f};
    // Marks the sprites that lie on the chosen picture. Only their places in uvs may be used,
    // because one draw binds one texture.
    std::vector<bool> own(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i) {
        std::shared_ptr<const Sprite> sp = Sprite::Find(names[i]);
        if (!sp) continue;
        if (!sheet) {
            sheet = sp->png.get();
            texture = &names[i];
            first = sp->uv();
        }
        if (sp->png.get() == sheet) {
            uvs[i] = sp->uv();
            own[i] = true;
        }
    }
    for (const auto& q : quads) {
        const size_t i = static_cast<size_t>(q.sprite);
        // A negative index, one past the list, or a sprite from another picture falls back to the
        // first sprite's place.
        const Rect uv = q.sprite >= 0 && i < uvs.size() && own[i] ? uvs[i] : first;
        glm::vec4 c = q.color;
        c.a *= alpha;
        const Color32 colour = Color32::From(c);
        const glm::vec2 corner[4] = {{uv.x, uv.y}, {uv.x, uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.y}};
        // Indices count from the start of the whole vertex vector, so several systems can append
        // to the same one. With 8 vertices already there, the next quad gets 8, 9, 10, 10, 11, 8.
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (int k = 0; k < 4; ++k) {
            UIVertex& v = vertices.emplace_back();
            v.position = q.corners[k];
            v.color = colour;
            v.uv0 = corner[k];
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
}

// Gives translation * rotation * scale without matrix products: scaling the rotation's columns
// applies the scale first, and the position goes straight into the last column.
glm::mat4 LocalMatrix(const Transform& t) {
    glm::mat4 m = glm::mat4_cast(t.localRotation());
    const glm::vec3& s = t.localScale();
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(t.localPosition(), 1.0f);
    return m;
}

const std::shared_ptr<Material>& DefaultMeshMaterial() {
    static const auto m = std::make_shared<Material>("Standard");
    return m;
}

// ---- 3D ----

std::vector<std::vector<MeshInstance>>& SpareInstances() {
    // Emptied instance lists that still own their memory. Build puts them in and NewDraw takes
    // them out.
    static std::vector<std::vector<MeshInstance>> spare;  // main thread only
    return spare;
}

// One walk shared by the open scenes. BuildScene initialises it by position, so the order of the
// fields must match that initialiser.
struct SceneWalk {
    DrawList& list;
    unsigned mask;
    glm::mat4 view;
    Light* light = nullptr;
    // A see-through instance held back until the walk ends, since its place depends on the others'
    // distances. The filter and texture pointers refer to live components and are used up before
    // BuildScene returns.
    struct Transparent {
        // View-space z of the shape's centre; the camera looks along +z, so larger is farther.
        float depth;
        size_t order;
        const MeshFilter* filter;
        uint64_t mesh;
        const std::string* texture;
        std::shared_ptr<const Material> material;
        uint64_t key;
        MeshInstance instance;
    };
    std::vector<Transparent> transparent;
    size_t order = 0;
    struct Effect {
        const ParticleSystem* system;
        glm::mat4 world;
    };
    std::vector<Effect> effects;

    // The label sprite when it has pixels to draw.
    static const std::string* LabelTexture(const MeshFilter& mf) {
        if (mf.label.empty()) return nullptr;
        std::shared_ptr<const Sprite> sprite = Sprite::Find(mf.label);
        return sprite && sprite->png ? &mf.label : nullptr;
    }

    // The batch key stands in for the material, which is not compared itself. An instance without
    // a texture matches only a draw whose texture name is empty.
    static bool Matches(const MeshDraw& d, uint64_t key, uint64_t mesh, const std::string* texture) {
        return d.key == key && d.mesh == mesh && (texture ? d.texture == *texture : d.texture.empty());
    }

    static MeshDraw& NewDraw(DrawList& list, const MeshFilter& mf, uint64_t mesh, const std::string* texture,
                             std::shared_ptr<const Material> material, uint64_t key) {
        MeshDraw& d = list.meshes.emplace_back();
        // A recycled list arrives empty but with its capacity, which saves allocations from frame
        // to frame.
        if (!SpareInstances().empty()) {
            d.instances = std::move(SpareInstances().back());
            SpareInstances().pop_back();
        }
        d.shape = mf.shape;
        d.mesh = mesh;
        // The shape's mesh is looked up by its key first and requested from the filter only when
        // that finds nothing.
        d.meshData = FindShapeMesh(mesh);
        if (!d.meshData) d.meshData = ShapeMesh(mf);
        if (texture) d.texture = *texture;
        d.material = std::move(material);
        d.key = key;
        return d;
    }

    void Add(const MeshFilter& mf, uint64_t mesh, const std::string* texture, const std::shared_ptr<Material>& m,
             const glm::mat4& model) {
        const Material& mat = m ? *m : *DefaultMeshMaterial();
        // The last float tells whether a label texture is present. The colour is the product of
        // the material's and the filter's, so either can make the instance transparent: 0.8 * 0.5
        // gives alpha 0.4.
        MeshInstance inst{model, mat.color() * mf.colour, mf.labelColour,
                          {mf.labelBand.x, mf.labelBand.y, static_cast<float>(mf.labelMark), texture ? 1.0f : 0.0f}};
        uint64_t key = mat.BatchKey();
        if (inst.color.a < 1.0f) {
            glm::vec4 c = view * model[3];
            transparent.push_back({c.z, order++, &mf, mesh, texture, m ? m : DefaultMeshMaterial(), key, inst});
            return;
        }
        // During the walk list.meshes holds opaque draws only, because transparent ones are
        // appended after it. A match can therefore not land in a transparent draw.
        for (MeshDraw& d : list.meshes) {
            if (Matches(d, key, mesh, texture)) {
                d.instances.push_back(inst);
                return;
            }
        }
        NewDraw(list, mf, mesh, texture, m ? m : DefaultMeshMaterial(), key).instances.push_back(inst);
    }

    // Depth first, handing the world matrix down. An inactive object ends its whole subtree, but
    // one whose layer is masked out only loses its own mesh and particles; its children are still
    // visited.
    void Walk(GameObject* go, const glm::mat4& parent) {
        if (!go->activeSelf()) return;
        const Transform& t = go->transform();
        glm::mat4 world = parent * LocalMatrix(t);
        if (typeid(t) == typeid(RectTransform) && UiInternals::Parts(static_cast<const RectTransform&>(t)).canvas >= 0)
            return;  // UI is drawn apart
        MeshFilter* mf = nullptr;
        MeshRenderer* mr = nullptr;
        // The three are final: exact type tests, cheaper than casts.
        for (size_t i = 1; i < go->componentCount(); ++i) {
            Component* c = go->component(i);
            const std::type_info& type = typeid(*c);
            if (type == typeid(MeshFilter)) {
                if (!mf) mf = static_cast<MeshFilter*>(c);
            } else if (type == typeid(MeshRenderer)) {
                if (!mr) mr = static_cast<MeshRenderer*>(c);
            } else if (type == typeid(Light) && !light && c->enabled()) {
                // The first enabled light in walk order wins. The camera's layer mask is not
                // applied to lights.
                light = static_cast<Light*>(c);
            } else if (type == typeid(ParticleSystem) && c->enabled() && (mask & (1u << (go->layer() & 31)))) {
                // Layer 5 is tested against mask bit 1 << 5 = 32. The & 31 keeps the shift inside
                // the 32-bit mask.
                const auto* ps = static_cast<const ParticleSystem*>(c);
                if (ps->particleCount() > 0) effects.push_back({ps, world});
            }
        }
        if (mf && mr && mr->enabled() && (mask & (1u << (go->layer() & 31)))) {
            // The unit shape stretched to the described size, at its centre.
            glm::mat4 model = world;
            // The centre is in the object's own units and is not multiplied by size. With centre y
            // 1 and size y 2, a point at 0.5 on the unit shape ends up at 1 + 0.5 * 2 = 2.
            model[3] = world * glm::vec4(mf->center, 1.0f);
            model[0] *= mf->size.x;
            model[1] *= mf->size.y;
            model[2] *= mf->size.z;
            const uint64_t mesh = ShapeKey(*mf);
            const std::string* texture = LabelTexture(*mf);
            const auto& mats = mr->sharedMaterials();
            // A renderer without materials still draws once, with the default one. With several,
            // the whole shape is added once per material.
            if (mats.empty()) Add(*mf, mesh, texture, nullptr, model);
            for (const auto& m : mats) Add(*mf, mesh, texture, m, model);
        }
        for (size_t i = 0; i < go->childCount(); ++i) Walk(go->child(i), world);
    }
};

// Particle quads facing the camera, systems far to near.
void BuildEffects(DrawList& list, std::vector<SceneWalk::Effect>& effects, const glm::vec3& right,
                  const glm::vec3& up) {
    if (effects.empty()) return;
    // Pairs of view-space depth and index. Whole systems are ordered by their origin; the quads
    // inside one keep the order Billboards gave them.
    std::vector<std::pair<float, size_t>> order;
    for (size_t i = 0; i < effects.size(); ++i) {
        const glm::vec4 c = list.view * effects[i].world[3];
        order.emplace_back(c.z, i);
    }
    // Stable, so systems at equal depth keep their walk order and do not swap from frame to frame.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    static std::vector<ParticleSystem::Billboard> quads;  // reused between frames (main thread only)
    for (const auto& [depth, i] : order) {
        quads.clear();
        effects[i].system->Billboards(effects[i].world, right, up, quads);
        const std::string* texture = nullptr;
        const uint32_t first = static_cast<uint32_t>(list.quadIndices.size());
        QuadVertices(*effects[i].system, quads, 1.0f, list.quadVertices, list.quadIndices, texture);
        const uint32_t count = static_cast<uint32_t>(list.quadIndices.size()) - first;
        // Only the last draw may be extended, since joining an earlier one would break the
        // far-to-near order. Its indices end where the new ones begin, so raising the count is
        // enough: 2 quads and then 3 of the same texture give one draw of 12 + 18 = 30 indices.
        if (!list.quads.empty() && list.quads.back().texture == *texture) {
            list.quads.back().indexCount += count;
            continue;
        }
        list.quads.push_back({*texture, first, count});
    }
}

// Maps view space with +z forward to clip depth -1 at the near plane and 1 at the far one. With n
// = 1 and f = 3 the orthographic terms are 1 and -2, so z = 1 gives -1 and z = 3 gives 1. The
// planes must differ and the aspect must not be zero, as both are divisors.
glm::mat4 Projection(const Camera& cam) {
    float aspect = cam.aspect();
    float n = cam.nearClipPlane, f = cam.farClipPlane;
    glm::mat4 p(0.0f);  // [column][row]
    if (cam.orthographic) {
        // Half the visible height: a point at y = h lands on the edge, at 1.
        float h = cam.orthographicSize;
        p[0][0] = 1.0f / (h * aspect);
        p[1][1] = 1.0f / h;
        p[2][2] = 2.0f / (f - n);
        p[3][2] = -(f + n) / (f - n);
        p[3][3] = 1.0f;
    } else {
        float t = 1.0f / std::tan(glm::radians(cam.fieldOfView) * 0.5f);
        p[0][0] = t / aspect;
        p[1][1] = t;
        p[2][2] = (f + n) / (f - n);
        p[3][2] = -2.0f * f * n / (f - n);
        // Makes w the view-space z, so the later divide shrinks things with distance.
        p[2][3] = 1.0f;
    }
    return p;
}

void BuildScene(DrawList& list) {
    Camera* cam = Camera::main();
    list.hasCamera = cam && cam->isActiveAndEnabled();
    // Without a usable camera the view, projection and colours keep their former values, so a
    // reader must check hasCamera before using them.
    if (!list.hasCamera) return;
    const Transform& ct = cam->transform();
    // Built from rotation and position only, so a scale on the camera or its parents does not
    // distort the view.
    glm::mat4 camWorld = glm::mat4_cast(ct.rotation());
    camWorld[3] = glm::vec4(ct.position(), 1.0f);
    list.view = glm::inverse(camWorld);
    list.projection = Projection(*cam);
    list.clearColor = cam->backgroundColor;
    list.cameraPosition = ct.position();

    SceneWalk walk{list, cam->cullingMask, list.view, nullptr, {}, 0, {}};
    for (size_t s = 0; s < OpenSceneCount(); ++s) {
        Scene& scene = OpenScene(s);
        for (size_t i = 0; i < scene.rootCount(); ++i) walk.Walk(scene.root(i), glm::mat4(1.0f));
    }
    if (walk.light) {
        list.lightDirection = walk.light->transform().forward();
        list.lightColor = walk.light->color * walk.light->intensity;
    } else {
        // The substitute direction turns with the camera, so what it looks at is lit from above at
        // the same angle wherever it faces.
        list.lightDirection = ct.rotation() * glm::normalize(glm::vec3(0.3f, -1.0f, 0.6f));
    }
    // Opaque batches in the order first met; then transparent ones far to near.
    auto& tr = walk.transparent;
    // The unique order settles equal depths, so the result is the same each time without a stable
    // sort.
    std::sort(tr.begin(), tr.end(), [](const SceneWalk::Transparent& a, const SceneWalk::Transparent& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    // Marks where the transparent draws begin, so the first of them cannot join the last opaque
    // batch. Merging looks only at the newest draw to preserve the order: instances sorted as A A
    // B A become three draws of 2, 1 and 1.
    const size_t opaque = list.meshes.size();
    for (auto& t : tr) {
        if (list.meshes.size() > opaque && SceneWalk::Matches(list.meshes.back(), t.key, t.mesh, t.texture)) {
            list.meshes.back().instances.push_back(t.instance);
            continue;
        }
        MeshDraw& d = SceneWalk::NewDraw(list, *t.filter, t.mesh, t.texture, t.material, t.key);
        d.transparent = true;
        d.instances.push_back(t.instance);
    }
    BuildEffects(list, walk.effects, ct.rotation() * glm::vec3(1, 0, 0), ct.rotation() * glm::vec3(0, 1, 0));
}

// ---- UI ----

struct Element {
    Rect bounds;  // screen
    // Hash of material, texture name and clip. Elements with equal keys are taken to share one
    // draw state.
    uint64_t key;
    const Material* material;
    std::shared_ptr<const Material> materialRef;
    // Points into a component or into the walk's names, so it must be used before the layer's
    // buffers are cleared.
    const std::string* texture;
    bool clipped;
    Rect clip;
    uint32_t firstIndex, indexCount;  // into scratch indices
    // Draw level within the layer; lower levels are drawn first.
    int depth;
    size_t order;
};

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull + 0x9e3779b97f4a7c15ull; }

// Bytes are read as unsigned, so characters above 127 are not sign-extended into the high bits of
// the hash.
uint64_t TextHash(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Strict comparisons: rectangles that merely touch, such as 0..10 and 10..20, do not overlap and
// can share a depth.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// Disjoint rectangles give a zero-sized result instead of a negative one: 0..10 and 20..30 yield
// 20..20.
Rect Intersect(const Rect& a, const Rect& b) {
    glm::vec2 lo = glm::max(a.min(), b.min()), hi = glm::min(a.max(), b.max());
    return Rect::MinMax(lo, glm::max(lo, hi));
}

// Cells per side of the screen grid; on a screen 1920 wide a cell covers 120.
constexpr int kGrid = 16;

struct UiWalk {
    DrawList& list;
    std::vector<Element>& elements;
    std::vector<uint32_t>& scratch;
    std::vector<std::vector<uint32_t>>& grid;
    float screenW, screenH;
    std::vector<ParticleSystem::Billboard>& billboards;
    std::vector<UIVertex>& effectVertices;
    std::vector<uint32_t>& effectIndices;
    std::deque<std::string>& names;  // textures of poses, alive until batched

    // Alpha and clip are passed by value, so what a node changes reaches its own subtree and not
    // its siblings.
    void Visit(GameObject* go, const glm::mat4& parent, const Rect& parentRect, float alpha, bool clipped, Rect clip,
               bool layerRoot) {
        if (!go->activeSelf()) return;
        const Transform& t = go->transform();
        Rect r;
        const detail::UiParts* parts = detail::WalkNode(t, parentRect, r);
        glm::mat4 world = parent * LocalMatrix(t);
        if (parts) {
            if (parts->canvas >= 0) {
                const auto* c = static_cast<const Canvas*>(go->component(static_cast<size_t>(parts->canvas)));
                if (!c->enabled()) return;
                // layerRoot is true only for the canvas the walk starts from. Without it a canvas
                // that sorts itself would be skipped in its own walk too.
                if (!layerRoot && c->overrideSorting) return;  // drawn as a layer of its own
            }
            if (parts->group >= 0) {
                const auto* g = static_cast<const CanvasGroup*>(go->component(static_cast<size_t>(parts->group)));
                // A group that ignores its parents replaces the inherited alpha. With 0.5
                // inherited and 0.8 of its own the result is 0.8, otherwise 0.4.
                if (g->enabled()) alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
            }
            if (alpha <= 0.0f) return;
            if (parts->graphic >= 0) {
                auto* g = static_cast<Graphic*>(go->component(static_cast<size_t>(parts->graphic)));
                if (g->enabled()) Emit(*g, world, alpha, clipped, clip);
            }
            EmitEffects(go, r, world, alpha, clipped, clip);
            // Comes after the node's own graphic and effects, so a mask clips its children but not
            // itself. Nested masks narrow the clip to their common area.
            if (parts->mask >= 0 && go->component(static_cast<size_t>(parts->mask))->enabled()) {
                Rect m = ScreenBounds(world, r);
                clip = clipped ? Intersect(clip, m) : m;
                clipped = true;
            }
        }
        for (size_t i = 0; i < go->childCount(); ++i) Visit(go->child(i), world, r, alpha, clipped, clip, false);
    }

    // Axis-aligned box around the four transformed corners, so a rotated mask clips to its
    // bounding box: a square of side 10 turned by 45 degrees gives about 14.1 each way.
    static Rect ScreenBounds(const glm::mat4& m, const Rect& r) {
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (glm::vec2 p : {r.min(), glm::vec2(r.x, r.yMax()), r.max(), glm::vec2(r.xMax(), r.y)}) {
            glm::vec2 s(m * glm::vec4(p, 0.0f, 1.0f));
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        return Rect::MinMax(lo, hi);
    }

    void Emit(Graphic& g, const glm::mat4& m, float alpha, bool clipped, const Rect& clip) {
        const VertexHelper& vh = g.GetMesh();
        if (vh.indices().empty()) return;
        // The texture name is passed by address and read again when the layer is batched, so the
        // graphic must keep that string in place until then.
        EmitMesh(vh.vertices(), vh.indices(), m, alpha, clipped, clip, g.material(), &g.mainTexture());
    }

    // A particle system's quads or a skeleton's picture on the canvas.
    void EmitEffects(GameObject* go, const Rect& r, const glm::mat4& m, float alpha, bool clipped, const Rect& clip) {
        for (size_t i = 1; i < go->componentCount(); ++i) {
            Component* c = go->component(i);
            const std::type_info& type = typeid(*c);
            if (type == typeid(ParticleSystem)) {
                const auto* ps = static_cast<const ParticleSystem*>(c);
                if (!ps->enabled() || ps->particleCount() == 0) continue;
                // Local particles go through the object's matrix like its
                // graphics; world ones are where they are, sized by it.
                const bool local = ps->main.simulationSpace == ParticleSystem::SimulationSpace::Local;
                billboards.clear();
                ps->Billboards(local ? glm::mat4(1.0f) : m, {1, 0, 0}, {0, 1, 0}, billboards);
                effectVertices.clear();
                effectIndices.clear();
                const std::string* texture = nullptr;
                // Alpha stays 1 here because EmitMesh applies the inherited one. Passing it in
                // both places would turn 0.5 into 0.25.
                QuadVertices(*ps, billboards, 1.0f, effectVertices, effectIndices, texture);
                EmitMesh(effectVertices, effectIndices, local ? m : glm::mat4(1.0f), alpha, clipped, clip,
                         Graphic::defaultGraphicMaterial(), texture);
            } else if (type == typeid(SkeletonAnimation)) {
                const auto* sk = static_cast<const SkeletonAnimation*>(c);
                if (!sk->enabled()) continue;
                SkeletonAnimation::Pose pose = sk->pose();
                std::shared_ptr<const Sprite> sprite = pose.sprite.empty() ? nullptr : Sprite::Find(pose.sprite);
                if (!sprite) continue;
                const Rect uv = sprite->uv();
                const glm::vec2 centre = r.center() + pose.offset;
                const glm::vec2 half = glm::vec2(r.width, r.height) * 0.5f * pose.scale;
                const float a = glm::radians(pose.rotation);
                // The picture's own axes after rotation about its centre. At 90 degrees ax is (0,
                // 1) and ay is (-1, 0), so its width runs upwards.
                const glm::vec2 ax(std::cos(a), std::sin(a)), ay(-std::sin(a), std::cos(a));
                const glm::vec2 corners[4] = {centre - ax * half.x - ay * half.y, centre - ax * half.x + ay * half.y,
                                              centre + ax * half.x + ay * half.y, centre + ax * half.x - ay * half.y};
                const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.y}};
                effectVertices.clear();
                const Color32 colour = Color32::From({1.0f, 1.0f, 1.0f, pose.alpha});
                for (int k = 0; k < 4; ++k) {
                    UIVertex& v = effectVertices.emplace_back();
                    v.position = glm::vec3(corners[k], 0.0f);
                    v.color = colour;
                    v.uv0 = uvs[k];
                }
                effectIndices.assign({0, 1, 2, 2, 3, 0});
                // The pose is a local, so its sprite name is copied to outlive this call. A
                // deque's push_back leaves existing strings where they are; a vector could move
                // them and break the pointers that earlier elements hold.
                names.push_back(pose.sprite);
                EmitMesh(effectVertices, effectIndices, m, alpha, clipped, clip, Graphic::defaultGraphicMaterial(),
                         &names.back());
            }
        }
    }

    // Appends one mesh to the layer as an element. Positions are transformed here, so meshes with
    // different matrices can end up in the same draw.
    void EmitMesh(const std::vector<UIVertex>& vertices, const std::vector<uint32_t>& indices, const glm::mat4& m,
                  float alpha, bool clipped, const Rect& clip, std::shared_ptr<Material> material,
                  const std::string* texture) {
        if (indices.empty()) return;
        const uint32_t base = static_cast<uint32_t>(list.uiVertices.size());
        glm::vec2 lo(1e30f), hi(-1e30f);
        // An alpha of 1 or more leaves the colour byte alone, so the product below cannot exceed
        // 255; 200 at alpha 0.5 becomes 100.
        const bool fade = alpha < 1.0f;
        for (const UIVertex& v : vertices) {
            UIVertex& o = list.uiVertices.emplace_back(v);
            glm::vec4 p = m * glm::vec4(v.position, 1.0f);
            o.position = glm::vec3(p);
            if (fade) o.color.a = static_cast<uint8_t>(std::lround(v.color.a * alpha));
            lo = glm::min(lo, glm::vec2(p));
            hi = glm::max(hi, glm::vec2(p));
        }
        Element e;
        e.bounds = Rect::MinMax(lo, hi);
        if (clipped) {
            if (!Overlaps(e.bounds, clip)) {
                // Entirely outside the clip: the vertices just added are taken back. This must
                // happen before any index or element refers to them.
                list.uiVertices.resize(base);
                return;
            }
            // Only the visible part counts for overlap, so hidden areas do not push later elements
            // to a higher depth.
            e.bounds = Intersect(e.bounds, clip);
        }
        e.materialRef = std::move(material);
        e.material = e.materialRef.get();
        e.texture = texture;
        e.clipped = clipped;
        e.clip = clip;
        uint64_t k = Mix(e.material->BatchKey(), TextHash(*e.texture));
        if (clipped) {
            // A draw carries a single clip rectangle, so the clip goes into the key to keep
            // differently clipped elements apart. The floats are mixed by their exact bits.
            k = Mix(k, 1);
            for (float f : {clip.x, clip.y, clip.width, clip.height}) {
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                k = Mix(k, bits);
            }
        }
        e.key = k;
        e.firstIndex = static_cast<uint32_t>(scratch.size());
        // Indices already refer to list.uiVertices, so they can be reordered later without
        // touching the vertices.
        for (uint32_t i : indices) scratch.push_back(base + i);
        e.indexCount = static_cast<uint32_t>(indices.size());
        e.order = elements.size();
        // Depth: over everything earlier it overlaps that draws otherwise.
        // Earlier elements are found through a coarse grid of the screen.
        int x0, y0, x1, y1;
        Cells(e.bounds, x0, y0, x1, y1);
        int depth = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (uint32_t i : grid[static_cast<size_t>(y * kGrid + x)]) {
                    const Element& o = elements[i];
                    if (!Overlaps(o.bounds, e.bounds)) continue;
                    // The same key may share the depth, as ties are drawn in element order. If A
                    // and C share a key and B differs, B over A gets 1; C over A alone gets 0 and
                    // merges with A, but C over B gets 2. Meeting one element in several cells
                    // does no harm, because the maximum is taken.
                    depth = std::max(depth, o.key == e.key ? o.depth : o.depth + 1);
                }
        e.depth = depth;
        // Registered only after the search, so an element is not compared with itself. The index
        // must be the place it takes in the push_back below.
        const uint32_t index = static_cast<uint32_t>(elements.size());
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) grid[static_cast<size_t>(y * kGrid + x)].push_back(index);
        elements.push_back(std::move(e));
    }

    void Cells(const Rect& r, int& x0, int& y0, int& x1, int& y1) const {
        // Off-screen positions are clamped to the border cells, so elements there are still
        // compared. On a width of 1920, x = 500 gives cell 4, -50 gives 0 and 2500 gives 15. A
        // screen size of zero puts everything in cell 0.
        auto cell = [](float v, float size) {
            int c = size > 0 ? static_cast<int>(v / size * kGrid) : 0;
            return std::clamp(c, 0, kGrid - 1);
        };
        x0 = cell(r.x, screenW);
        x1 = cell(r.xMax(), screenW);
        y0 = cell(r.y, screenH);
        y1 = cell(r.yMax(), screenH);
    }
};

void BuildUi(DrawList& list) {
    static std::vector<Canvas*> layers;  // reused between frames (main thread only)
    CanvasesInDrawOrder(layers);
    static std::vector<Element> elements;  // reused between frames (main thread only)
    static std::vector<uint32_t> scratch;
    static std::vector<std::vector<uint32_t>> grid(kGrid * kGrid);
    static std::vector<uint32_t> order;
    static std::vector<ParticleSystem::Billboard> billboards;
    static std::vector<UIVertex> effectVertices;
    static std::vector<uint32_t> effectIndices;
    static std::deque<std::string> names;
    for (Canvas* canvas : layers) {
        // These are reset together for each layer: elements point into names and index scratch,
        // and the grid holds element indices.
        names.clear();
        elements.clear();
        scratch.clear();
        for (auto& cell : grid) cell.clear();
        GameObject* go = canvas->gameObject();
        glm::mat4 parentWorld(1.0f);
        Rect parentRect;
        float alpha = 1.0f;
        if (GameObject* parent = go->parent()) {
            // A nested layer is walked from its own canvas, so it has to be given the rectangle
            // and matrix its parent would have handed down.
            parentRect = detail::WalkLayerParentRect(canvas->rectTransform());
            parentWorld = parent->transform().localToWorldMatrix();
            // Groups above a nested layer still fade it.
            for (GameObject* g = parent; g; g = g->parent()) {
                bool stop = false;
                for (CanvasGroup* cg : g->GetComponents<CanvasGroup>()) {
                    if (!cg->enabled()) continue;
                    alpha *= cg->alpha;
                    // A group that ignores its parents still applies its own alpha, and the climb
                    // ends after its object. With 0.5 on such a group and 0.2 above it, the layer
                    // starts at 0.5.
                    stop = stop || cg->ignoreParentGroups;
                }
                if (stop) break;
            }
        }
        if (alpha <= 0.0f) continue;
        UiWalk walk{list,     elements,       scratch,        grid, static_cast<float>(list.screenWidth),
                    static_cast<float>(list.screenHeight), billboards, effectVertices, effectIndices, names};
        walk.Visit(go, parentWorld, parentRect, alpha, false, Rect{}, true);
        order.resize(elements.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        // Depth first for correct layering, then key so that mergeable elements become neighbours,
        // then element order for overlaps of equal state. Sorting indices avoids moving the
        // elements themselves.
        std::sort(order.begin(), order.end(), [](uint32_t x, uint32_t y) {
            const Element& a = elements[x];
            const Element& b = elements[y];
            if (a.depth != b.depth) return a.depth < b.depth;
            if (a.key != b.key) return a.key < b.key;
            return x < y;
        });
        const Element* prev = nullptr;
        for (uint32_t i : order) {
            const Element& e = elements[i];
            // prev starts null for each layer, so a draw never spans two layers. A change of depth
            // also opens a new draw, even when the key stays the same.
            if (!prev || prev->key != e.key || prev->depth != e.depth) {
                UiDraw& d = list.ui.emplace_back();
                d.material = e.materialRef;
                d.texture = *e.texture;
                d.clipped = e.clipped;
                d.clip = e.clip;
                d.firstIndex = static_cast<uint32_t>(list.uiIndices.size());
            }
            // Copied in sorted order, so each draw is one contiguous index range; the vertices
            // stay in the order they were emitted.
            list.uiIndices.insert(list.uiIndices.end(), scratch.begin() + e.firstIndex,
                                  scratch.begin() + e.firstIndex + e.indexCount);
            list.ui.back().indexCount += e.indexCount;
            prev = &e;
        }
    }
}

}  // namespace

size_t DrawList::meshInstances() const {
    size_t n = 0;
    for (auto& m : meshes) n += m.instances.size();
    return n;
}

// Refills list for the current frame. Passing the same list again lets its vectors reuse their
// memory.
void Build(DrawList& list) {
    // The instance lists keep their memory for the next frame's draws.
    for (MeshDraw& d : list.meshes) {
        // Cleared before it is moved, so NewDraw receives an empty list. The move must come before
        // meshes.clear(), which would free the memory.
        d.instances.clear();
        SpareInstances().push_back(std::move(d.instances));
    }
    list.meshes.clear();
    list.uiVertices.clear();
    list.uiIndices.clear();
    list.ui.clear();
    list.quadVertices.clear();
    list.quadIndices.clear();
    list.quads.clear();
    // Set before BuildUi, which sizes its grid cells from these values.
    list.screenWidth = Screen::width();
    list.screenHeight = Screen::height();
    ui::Refresh();
    BuildScene(list);
    BuildUi(list);
}

}  // namespace engine::render
