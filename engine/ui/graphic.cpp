#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/kernel_detail.h"
#include "engine/core/service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"

namespace engine {
namespace {

glm::vec2 Rotate90(const glm::vec2& v, bool counterClockwise) {
    return counterClockwise ? glm::vec2(-v.y, v.x) : glm::vec2(v.y, -v.x);
}

// Is uv inside the sector that starts at direction `start` around `centre`
// and sweeps `span` degrees times the fill amount?
bool InSector(const glm::vec2& uv, const glm::vec2& centre, const glm::vec2& start, float span, float fill,
              bool clockwise) {
    if (fill >= 1.0f) return true;
    if (fill <= 0.0f) return false;
    glm::vec2 w = uv - centre;
    if (w.x == 0.0f && w.y == 0.0f) return true;
    float ccw = glm::degrees(std::atan2(start.x * w.y - start.y * w.x, glm::dot(start, w)));
    if (ccw < 0.0f) ccw += 360.0f;
    float angle = clockwise ? (ccw == 0.0f ? 0.0f : 360.0f - ccw) : ccw;
    return angle <= span * fill + 1e-3f;
}

// Where a ray from c along d leaves the unit square (c inside or on it).
glm::vec2 ExitPoint(const glm::vec2& c, const glm::vec2& d) {
    float t = 1e30f;
    for (int a = 0; a < 2; ++a) {
        if (d[a] > 1e-7f) t = std::min(t, (1.0f - c[a]) / d[a]);
        else if (d[a] < -1e-7f) t = std::min(t, -c[a] / d[a]);
    }
    return c + d * t;
}

glm::vec2 Turn(const glm::vec2& v, float degrees) {
    float r = glm::radians(degrees), cs = std::cos(r), sn = std::sin(r);
    return {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
}

// A fan from c over the sector that starts along `start` and sweeps
// `sweep` degrees (clockwise or not), clipped to the unit square: the
// square's corners inside the sweep are fan points, so every edge between
// two fan points lies on one side of the square.
void SectorFan(std::vector<glm::vec2>& pts, const glm::vec2& c, const glm::vec2& start, float sweep, bool clockwise) {
    const float sign = clockwise ? -1.0f : 1.0f;
    std::vector<float> angles{0.0f, sweep};
    static const glm::vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const glm::vec2& q : corners) {
        glm::vec2 w = q - c;
        if (glm::dot(w, w) < 1e-12f) continue;
        float ccw = glm::degrees(std::atan2(start.x * w.y - start.y * w.x, glm::dot(start, w)));
        float a = sign > 0 ? ccw : -ccw;
        if (a < 0.0f) a += 360.0f;
        if (a > 0.0f && a < sweep) angles.push_back(a);
    }
    std::sort(angles.begin(), angles.end());
    pts.clear();
    pts.push_back(c);
    for (float a : angles) pts.push_back(ExitPoint(c, Turn(start, sign * a)));
}

}  // namespace

std::shared_ptr<Material> DefaultUiMaterial::MakeDefaultService() {
    auto material = std::make_shared<Material>("UI/Default");
    material->name = "Default UI Material";
    return material;
}

std::shared_ptr<Material> Graphic::defaultGraphicMaterial() { return Service<Material, DefaultUiMaterial>::Shared(); }

const std::string& Graphic::mainTexture() const {
    static const std::string none;
    return none;
}

bool Graphic::MeshInputsChanged() {
    Rect r = rectTransform().rect();
    bool changed = r != builtRect_ || color != builtColor_;
    builtRect_ = r;
    builtColor_ = color;
    return changed;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    Rect r = rectTransform().rect();
    Color32 c = Color32::From(color);
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

const VertexHelper& Graphic::GetMesh() {
    bool changed = MeshInputsChanged();
    GameObject* go = gameObject();
    if (!dirty_ && !changed && hasEffects_) {
        for (size_t i = 1; go && i < go->componentCount() && !changed; ++i) {
            auto* effect = dynamic_cast<BaseMeshEffect*>(go->component(i));
            changed = effect && effect->isActiveAndEnabled() && effect->EffectChanged();
        }
    }
    if (!dirty_ && !changed) return mesh_;
    dirty_ = false;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    hasEffects_ = false;
    for (size_t i = 1; go && i < go->componentCount(); ++i) {
        auto* effect = dynamic_cast<BaseMeshEffect*>(go->component(i));
        if (!effect || !effect->isActiveAndEnabled()) continue;
        hasEffects_ = true;
        detail::Kernel::Guard(effect, "ModifyMesh", [this, effect] { effect->ModifyMesh(mesh_); });
    }
    ++meshVersion_;
    return mesh_;
}

RectTransform& Graphic::rectTransform() const { return gameObject()->UseTransform<RectTransform>(); }

void Graphic::Awake() { rectTransform(); }

Graphic::~Graphic() { GraphicRegistry::UnregisterGraphicForCanvas(registered_, this); }

void Graphic::OnEnable() { Reregister(); }
void Graphic::OnDisable() { GraphicRegistry::UnregisterGraphicForCanvas(registered_, this); }
void Graphic::OnTransformParentChanged() { Reregister(); }
void Graphic::OnCanvasHierarchyChanged() { Reregister(); }

void Graphic::Reregister() {
    for (GameObject* g = gameObject(); g; g = g->parent())
        for (Canvas* c : g->GetComponents<Canvas>())
            if (c->enabled() && !c->IsDestroying()) {
                GraphicRegistry::RegisterGraphicForCanvas(c, this);
                return;
            }
    GraphicRegistry::UnregisterGraphicForCanvas(registered_, this);
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* canvas, Graphic* graphic) {
    if (!canvas || !graphic || graphic->registered_ == canvas) return;
    UnregisterGraphicForCanvas(graphic->registered_, graphic);
    canvas->graphics_.push_back(graphic);
    graphic->registered_ = canvas;
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* canvas, Graphic* graphic) {
    if (!canvas || !graphic || graphic->registered_ != canvas) return;
    auto& list = canvas->graphics_;
    list.erase(std::find(list.begin(), list.end(), graphic));
    graphic->registered_ = nullptr;
}

const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
    static const std::vector<Graphic*> none;
    return canvas ? canvas->graphics_ : none;
}

Canvas* Graphic::canvas() const {
    for (GameObject* g = gameObject(); g; g = g->parent())
        for (Canvas* c : g->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

bool Graphic::IsRaycastLocationValid(const glm::vec2&, const Rect&) const { return true; }

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

bool Image::DrawsAt(const glm::vec2& uv) const {
    if (type != Type::Filled) return true;
    const float f = fillAmount_;
    switch (fillMethod) {
        case FillMethod::Horizontal:
            return fillOrigin == 1 ? uv.x >= 1.0f - f : uv.x <= f;
        case FillMethod::Vertical:
            return fillOrigin == 1 ? uv.y >= 1.0f - f : uv.y <= f;
        case FillMethod::Radial90: {
            static const glm::vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            glm::vec2 c = corners[std::clamp(fillOrigin, 0, 3)];
            glm::vec2 inward = glm::normalize(glm::vec2(0.5f) - c);
            // Clockwise sweeps start from the edge counter-clockwise of the
            // diagonal, so the fill grows towards the other edge.
            float r = glm::radians(fillClockwise ? 45.0f : -45.0f);
            glm::vec2 start(inward.x * std::cos(r) - inward.y * std::sin(r), inward.x * std::sin(r) + inward.y * std::cos(r));
            return InSector(uv, c, start, 90.0f, f, fillClockwise);
        }
        case FillMethod::Radial180: {
            static const glm::vec2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            int o = std::clamp(fillOrigin, 0, 3);
            glm::vec2 c = centres[o];
            glm::vec2 inward = glm::vec2(0.5f) - c;
            inward /= glm::length(inward);
            return InSector(uv, c, Rotate90(inward, fillClockwise), 180.0f, f, fillClockwise);
        }
        case FillMethod::Radial360: {
            static const glm::vec2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
            return InSector(uv, glm::vec2(0.5f), starts[std::clamp(fillOrigin, 0, 3)], 360.0f, f, fillClockwise);
        }
    }
    return true;
}

bool Image::MeshInputsChanged() {
    bool base = Graphic::MeshInputsChanged();
    std::shared_ptr<const Sprite> found = Sprite::Find(sprite);
    Built now{sprite, type, fillMethod, fillOrigin, fillClockwise, fillAmount_, preserveAspect, found.get()};
    // A sprite freed and registered again may come back at the same address.
    bool own = !(now == built_) || (found && builtSprite_.expired());
    if (own) {
        built_ = std::move(now);
        builtSprite_ = found;
    }
    return base || own;
}

Rect Image::DrawnRect(const Sprite* s) const {
    Rect r = rectTransform().rect();
    if (!preserveAspect || !s || s->width <= 0 || s->height <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float aspect = static_cast<float>(s->width) / static_cast<float>(s->height);
    const glm::vec2 pivot = rectTransform().pivot();
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    }
    return r;
}

void Image::Sliced(VertexHelper& vh, const Sprite& s) {
    const Rect r = rectTransform().rect();
    const Color32 c = Color32::From(color);
    const Rect uv = s.uv();
    // Borders in canvas units, shrunk alike on an axis where they do not fit.
    glm::vec2 lo(s.border.x, s.border.y), hi(s.border.z, s.border.w);
    for (int a = 0; a < 2; ++a) {
        const float size = a == 0 ? r.width : r.height;
        const float sum = lo[a] + hi[a];
        if (sum > size && sum > 0.0f) {
            const float k = std::max(size, 0.0f) / sum;
            lo[a] *= k;
            hi[a] *= k;
        }
    }
    const float xs[4] = {r.xMin(), r.xMin() + lo.x, r.xMax() - hi.x, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + lo.y, r.yMax() - hi.y, r.yMax()};
    const float w = std::max(1, s.width), h = std::max(1, s.height);
    const float us[4] = {uv.x, uv.x + uv.width * s.border.x / w, uv.xMax() - uv.width * s.border.z / w, uv.xMax()};
    const float vs[4] = {uv.y, uv.y + uv.height * s.border.y / h, uv.yMax() - uv.height * s.border.w / h, uv.yMax()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            const int first = vh.currentVertCount();
            vh.AddVert({xs[i], ys[j], 0}, c, {us[i], vs[j]});
            vh.AddVert({xs[i], ys[j + 1], 0}, c, {us[i], vs[j + 1]});
            vh.AddVert({xs[i + 1], ys[j + 1], 0}, c, {us[i + 1], vs[j + 1]});
            vh.AddVert({xs[i + 1], ys[j], 0}, c, {us[i + 1], vs[j]});
            vh.AddTriangle(first, first + 1, first + 2);
            vh.AddTriangle(first + 2, first + 3, first);
        }
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    std::shared_ptr<const Sprite> s = builtSprite_.lock();
    if (type == Type::Sliced && s && s->hasBorder()) {
        Sliced(vh, *s);
        return;
    }
    const Rect r = DrawnRect(s.get());
    const Rect uvRect = s ? s->uv() : Rect{0, 0, 1, 1};
    const Color32 c = Color32::From(color);
    auto put = [&](const glm::vec2& at) {
        vh.AddVert({r.x + at.x * r.width, r.y + at.y * r.height, 0.0f}, c, uvRect.min() + at * uvRect.size());
    };
    const float f = type == Type::Filled ? fillAmount_ : 1.0f;
    if (f <= 0.0f) return;
    if (f >= 1.0f || fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        glm::vec2 lo(0.0f), hi(1.0f);
        if (f < 1.0f) {
            int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
            if (fillOrigin == 1) lo[axis] = 1.0f - f;
            else hi[axis] = f;
        }
        put(lo);
        put({lo.x, hi.y});
        put(hi);
        put({hi.x, lo.y});
        vh.AddTriangle(0, 1, 2);
        vh.AddTriangle(2, 3, 0);
        return;
    }
    // The same sectors DrawsAt tests.
    glm::vec2 centre, start;
    float span;
    int o = std::clamp(fillOrigin, 0, 3);
    if (fillMethod == FillMethod::Radial90) {
        static const glm::vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        centre = corners[o];
        glm::vec2 inward = glm::normalize(glm::vec2(0.5f) - centre);
        start = Turn(inward, fillClockwise ? 45.0f : -45.0f);
        span = 90.0f;
    } else if (fillMethod == FillMethod::Radial180) {
        static const glm::vec2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        centre = centres[o];
        glm::vec2 inward = glm::normalize(glm::vec2(0.5f) - centre);
        start = Rotate90(inward, fillClockwise);
        span = 180.0f;
    } else {
        static const glm::vec2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        centre = glm::vec2(0.5f);
        start = starts[o];
        span = 360.0f;
    }
    std::vector<glm::vec2> pts;
    SectorFan(pts, centre, start, span * f, fillClockwise);
    for (auto& p : pts) put(p);
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) vh.AddTriangle(0, i, i + 1);
}

bool RawImage::MeshInputsChanged() {
    bool base = Graphic::MeshInputsChanged();
    bool own = texture != builtTexture_ || uvRect != builtUv_;
    builtTexture_ = texture;
    builtUv_ = uvRect;
    return base || own;
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    Graphic::OnPopulateMesh(vh);
    // A sprite of a sheet: uvRect is within that sprite's part.
    Rect part{0.0f, 0.0f, 1.0f, 1.0f};
    if (std::shared_ptr<const Sprite> s = texture.empty() ? nullptr : Sprite::Find(texture)) part = s->uv();
    UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        v.uv0 = part.min() + (uvRect.min() + v.uv0 * uvRect.size()) * part.size();
        vh.SetUIVertex(v, i);
    }
}

void RectMask2D::Awake() { gameObject()->UseTransform<RectTransform>(); }

bool Image::IsRaycastLocationValid(const glm::vec2& local, const Rect& rect) const {
    if (alphaHitTestMinimumThreshold <= 0.0f) return true;
    if (alphaHitTestMinimumThreshold > 1.0f) return false;
    if (rect.width <= 0.0f || rect.height <= 0.0f) return false;
    glm::vec2 uv((local.x - rect.x) / rect.width, (local.y - rect.y) / rect.height);
    return DrawsAt(uv);
}

}  // namespace engine
