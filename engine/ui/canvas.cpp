#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/kernel_detail.h"
#include "engine/core/scene.h"
#include "engine/screen/screen.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_frame.h"

namespace engine {
namespace {

std::vector<Ref<Canvas>>& Enabled() {
    static auto* list = new std::vector<Ref<Canvas>>();  // lives to process end
    static bool registered = (RegisterReset([] { list->clear(); }), true);
    (void)registered;
    return *list;
}

// Nearest canvas component above go (not on it), enabled or not.
Canvas* CanvasAbove(const GameObject* go) {
    for (GameObject* p = go->parent(); p; p = p->parent())
        if (auto* c = p->GetComponent<Canvas>()) return c;
    return nullptr;
}

void Drive(Canvas& c) {
    float s = c.scaleFactor();
    if (!(s > 0.0f)) return;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    RectTransform& rt = c.rectTransform();
    if (rt.pivot() != glm::vec2(0.5f)) rt.SetPivot(glm::vec2(0.5f));
    if (rt.anchorMin() != glm::vec2(0.5f)) rt.SetAnchorMin(glm::vec2(0.5f));
    if (rt.anchorMax() != glm::vec2(0.5f)) rt.SetAnchorMax(glm::vec2(0.5f));
    rt.SetSizeDelta({w / s, h / s});
    rt.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    rt.SetLocalScale(glm::vec3(s));
    glm::vec3 centre(w * 0.5f, h * 0.5f, 0.0f);
    if (rt.position() != centre) rt.SetPosition(centre);
}

bool GroupsAllow(const GameObject* go, bool CanvasGroup::*flag) {
    for (const GameObject* g = go; g; g = g->parent()) {
        for (CanvasGroup* group : g->GetComponents<CanvasGroup>()) {
            if (!group->enabled()) continue;
            if (!(group->*flag)) return false;
            if (group->ignoreParentGroups) return true;
        }
    }
    return true;
}

}  // namespace

RectTransform& Canvas::rectTransform() const { return gameObject()->UseTransform<RectTransform>(); }

void Canvas::Awake() { rectTransform(); }

Canvas::~Canvas() {
    for (Graphic* g : graphics_) g->registered_ = nullptr;
}

void Canvas::OnEnable() {
    Enabled().emplace_back(this);
    ui::EnsureFramePollers();
    if (isRootCanvas()) Drive(*this);
    NotifyGraphicsBelow();
}

void Canvas::OnDisable() {
    auto& list = Enabled();
    Ref<Canvas> self(this);
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    NotifyGraphicsBelow();
}

void Canvas::NotifyGraphicsBelow() {
    // Collected first: a hook may change the tree the walk is in.
    std::vector<Ref<Graphic>> live;
    std::vector<GameObject*> stack{gameObject()};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy()) continue;
        bool covered = false;
        if (g != gameObject())
            for (Canvas* c : g->GetComponents<Canvas>()) covered = covered || (c->enabled() && !c->IsDestroying());
        if (covered) continue;  // its graphics keep that canvas
        for (Graphic* graphic : g->GetComponents<Graphic>())
            if (graphic->isActiveAndEnabled()) live.emplace_back(graphic);
        for (size_t i = g->childCount(); i-- > 0;) stack.push_back(g->child(i));
    }
    for (auto& r : live)
        if (Graphic* g = r.get(); g && g->isActiveAndEnabled())
            detail::Kernel::Guard(g, "OnCanvasHierarchyChanged", [g] { g->OnCanvasHierarchyChanged(); });
}

bool Canvas::isRootCanvas() const { return CanvasAbove(gameObject()) == nullptr; }

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (Canvas* c = CanvasAbove(gameObject()); c; c = CanvasAbove(c->gameObject())) root = c;
    return root;
}

float Canvas::scaleFactor() {
    Canvas* root = rootCanvas();
    auto* scaler = root->GetComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->ScaleFactor() : 1.0f;
}

void Canvas::UpdateRootCanvases() {
    auto& list = Enabled();
    for (size_t i = 0; i < list.size(); ++i)  // driving enables nothing: the list holds still
        if (Canvas* c = list[i].get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) Drive(*c);
}

float CanvasScaler::ScaleFactor() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f) || !(w > 0.0f) || !(h > 0.0f)) return 1.0f;
    // Blending the logarithms keeps, say, a half-way match fair to both
    // axes: twice as wide and half as tall gives 1, not 1.25.
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(lw + (lh - lw) * m);
}

void CanvasScaler::OnEnable() {
    if (auto* c = GetComponent<Canvas>(); c && c->isActiveAndEnabled() && c->isRootCanvas()) Drive(*c);
}

void CanvasGroup::Awake() { gameObject()->UseTransform<RectTransform>(); }

bool CanvasGroup::AllowsInteraction(const GameObject* go) { return GroupsAllow(go, &CanvasGroup::interactable); }
bool CanvasGroup::AllowsRaycasts(const GameObject* go) { return GroupsAllow(go, &CanvasGroup::blocksRaycasts); }

void CanvasesInDrawOrder(std::vector<Canvas*>& out) {
    struct Layer {
        Canvas* canvas;
        std::vector<size_t> path;  // scene, then sibling indices from the root
    };
    static std::vector<Layer> layers;  // reused between frames (main thread only)
    layers.clear();
    for (auto& ref : Enabled()) {
        Canvas* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        bool nested = false, hidden = false;
        for (GameObject* p = c->gameObject()->parent(); p && !hidden; p = p->parent()) {
            for (Canvas* above : p->GetComponents<Canvas>()) {
                nested = true;
                hidden = hidden || !above->enabled();
            }
        }
        if (hidden || (nested && !c->overrideSorting)) continue;
        layers.push_back({c, {}});
    }
    if (layers.size() > 1) {
        for (Layer& l : layers) {
            l.path.clear();
            const GameObject* g = l.canvas->gameObject();
            for (; g->parent(); g = g->parent()) l.path.push_back(static_cast<size_t>(g->siblingIndex()));
            l.path.push_back(static_cast<size_t>(g->siblingIndex()));
            size_t scene = 0;
            while (scene + 1 < OpenSceneCount() && &OpenScene(scene) != g->scene()) ++scene;
            l.path.push_back(scene);
            std::reverse(l.path.begin(), l.path.end());
        }
        std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
            if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
            return a.path < b.path;
        });
    }
    out.clear();
    for (const Layer& l : layers) out.push_back(l.canvas);
}

namespace detail {
const std::vector<Ref<Canvas>>& EnabledCanvases() { return Enabled(); }
}  // namespace detail

}  // namespace engine
