#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/ui/ui_frame.h"

namespace engine {
namespace {

struct State {
    std::vector<Ref<LayoutController>> controllers;
    std::vector<Ref<RectTransform>> marked;
};

State& S() {
    static auto* s = new State();  // lives to process end
    static bool registered = (RegisterReset([] { *s = State{}; }), true);
    (void)registered;
    return *s;
}

RectTransform* AsRect(GameObject* go) { return dynamic_cast<RectTransform*>(&go->transform()); }

bool HasEnabledController(const GameObject* go) {
    for (size_t i = 1; i < go->componentCount(); ++i) {
        Component* c = go->component(i);
        if (c->enabled() && dynamic_cast<LayoutController*>(c)) return true;
    }
    return false;
}

template <class T>
T* EnabledComponent(const GameObject* go) {
    for (size_t i = 1; i < go->componentCount(); ++i)
        if (auto* t = dynamic_cast<T*>(go->component(i)); t && t->enabled()) return t;
    return nullptr;
}

void AppendSize(std::vector<double>& out, const glm::vec2& v) {
    out.push_back(v.x);
    out.push_back(v.y);
}

}  // namespace

// ---- controller ----

RectTransform& LayoutController::rectTransform() const { return gameObject()->UseTransform<RectTransform>(); }

void LayoutController::Awake() { rectTransform(); }

void LayoutController::OnEnable() {
    S().controllers.emplace_back(this);
    inputs_.clear();
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutController::OnDisable() {
    auto& list = S().controllers;
    Ref<LayoutController> self(this);
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

// ---- groups ----

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    GameObject* go = gameObject();
    for (size_t i = 0; i < go->childCount(); ++i) {
        GameObject* ch = go->child(i);
        if (!ch->activeSelf()) continue;
        if (RectTransform* rt = AsRect(ch)) out.push_back(rt);
    }
    return out;
}

void LayoutGroup::PlaceChild(RectTransform& child, float x, float y, float width, float height) {
    child.SetAnchorMin({0.0f, 1.0f});
    child.SetAnchorMax({0.0f, 1.0f});
    child.SetSizeDelta({width, height});
    glm::vec2 p = child.pivot();
    child.SetAnchoredPosition({x + width * p.x, -(y + height * (1.0f - p.y))});
}

void LayoutGroup::AppendInputs(std::vector<double>& out) const {
    Rect r = rectTransform().rect();
    AppendSize(out, r.size());
    out.insert(out.end(), {padding.left, padding.right, padding.top, padding.bottom,
                           static_cast<double>(static_cast<int>(childAlignment))});
    GameObject* go = gameObject();
    for (size_t i = 0; i < go->childCount(); ++i) {
        GameObject* child = go->child(i);
        RectTransform* ch = child->activeSelf() ? AsRect(child) : nullptr;
        if (!ch) continue;
        out.push_back(ch->handle().index);
        out.push_back(ch->handle().gen);
        AppendSize(out, ch->pivot());
        AppendSize(out, detail::UiInternals::RectIn(*ch, r).size());
        out.push_back(LayoutRebuilder::GetPreferredSize(*ch->gameObject(), RectTransform::Axis::Horizontal));
        out.push_back(LayoutRebuilder::GetPreferredSize(*ch->gameObject(), RectTransform::Axis::Vertical));
    }
}

float HorizontalOrVerticalLayoutGroup::ChildSize(const RectTransform& child, int axis) const {
    bool controlled = axis == 0 ? childControlWidth : childControlHeight;
    if (controlled)
        return LayoutRebuilder::GetPreferredSize(*child.gameObject(),
                                                 axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical);
    return child.rect().size()[axis];
}

float HorizontalOrVerticalLayoutGroup::Preferred(int axis) const {
    auto kids = LayoutChildren();
    const int along = vertical_ ? 1 : 0;
    float total = 0;
    for (RectTransform* ch : kids) {
        float s = ChildSize(*ch, axis);
        total = axis == along ? total + s : std::max(total, s);
    }
    if (axis == along && kids.size() > 1) total += spacing * static_cast<float>(kids.size() - 1);
    return total + (axis == 0 ? padding.horizontal() : padding.vertical());
}

float HorizontalOrVerticalLayoutGroup::preferredWidth() const { return Preferred(0); }
float HorizontalOrVerticalLayoutGroup::preferredHeight() const { return Preferred(1); }

void HorizontalOrVerticalLayoutGroup::PlaceChildren() {
    auto kids = LayoutChildren();
    if (kids.empty()) return;
    const Rect r = rectTransform().rect();
    const float inner[2] = {r.width - padding.horizontal(), r.height - padding.vertical()};
    const float start[2] = {padding.left, padding.top};
    const float align[2] = {AnchorColumn(childAlignment), AnchorRowFromTop(childAlignment)};
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const int a = vertical_ ? 1 : 0, c = 1 - a;
    const size_t n = kids.size();

    std::vector<float> sizes(n);
    float total = spacing * static_cast<float>(n - 1);
    for (size_t i = 0; i < n; ++i) total += sizes[i] = ChildSize(*kids[i], a);
    float extra = expand[a] && total < inner[a] ? (inner[a] - total) / static_cast<float>(n) : 0.0f;
    float pos = start[a] + (extra > 0 ? 0.0f : (inner[a] - total) * align[a]);

    for (size_t i = 0; i < n; ++i) {
        float slot = sizes[i] + extra;
        float along = control[a] ? slot : sizes[i];
        float cross = control[c] && expand[c] ? inner[c] : ChildSize(*kids[i], c);
        float xy[2], wh[2];
        xy[a] = pos + (slot - along) * align[a];
        xy[c] = start[c] + (inner[c] - cross) * align[c];
        wh[a] = along;
        wh[c] = cross;
        PlaceChild(*kids[i], xy[0], xy[1], wh[0], wh[1]);
        pos += slot + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::AppendInputs(std::vector<double>& out) const {
    LayoutGroup::AppendInputs(out);
    out.insert(out.end(), {spacing, static_cast<double>(childControlWidth), static_cast<double>(childControlHeight),
                           static_cast<double>(childForceExpandWidth), static_cast<double>(childForceExpandHeight)});
}

int GridLayoutGroup::Columns(int count, float innerWidth) const {
    int k = std::max(1, constraintCount);
    switch (constraint) {
        case Constraint::FixedColumnCount: return k;
        case Constraint::FixedRowCount: return std::max(1, (count + k - 1) / k);
        case Constraint::Flexible: break;
    }
    float step = cellSize.x + spacing.x;
    if (!(step > 0.0f)) return std::max(1, count);
    return std::max(1, static_cast<int>(std::floor((innerWidth + spacing.x + 1e-3f) / step)));
}

float GridLayoutGroup::preferredWidth() const {
    int n = static_cast<int>(LayoutChildren().size());
    if (n == 0) return padding.horizontal();
    int cols = constraint == Constraint::Flexible ? static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))))
                                                  : Columns(n, 0.0f);
    return padding.horizontal() + cellSize.x * static_cast<float>(cols) + spacing.x * static_cast<float>(cols - 1);
}

float GridLayoutGroup::preferredHeight() const {
    int n = static_cast<int>(LayoutChildren().size());
    if (n == 0) return padding.vertical();
    int cols = Columns(n, rectTransform().rect().width - padding.horizontal());
    int rows = (n + cols - 1) / cols;
    return padding.vertical() + cellSize.y * static_cast<float>(rows) + spacing.y * static_cast<float>(rows - 1);
}

void GridLayoutGroup::PlaceChildren() {
    auto kids = LayoutChildren();
    const int n = static_cast<int>(kids.size());
    if (n == 0) return;
    const Rect r = rectTransform().rect();
    const float innerW = r.width - padding.horizontal(), innerH = r.height - padding.vertical();
    const int cols = Columns(n, innerW);
    const int rows = (n + cols - 1) / cols;
    const int usedCols = std::min(cols, n);
    const float blockW = cellSize.x * static_cast<float>(usedCols) + spacing.x * static_cast<float>(usedCols - 1);
    const float blockH = cellSize.y * static_cast<float>(rows) + spacing.y * static_cast<float>(rows - 1);
    const float x0 = padding.left + (innerW - blockW) * AnchorColumn(childAlignment);
    const float y0 = padding.top + (innerH - blockH) * AnchorRowFromTop(childAlignment);
    for (int i = 0; i < n; ++i) {
        float col = static_cast<float>(i % cols), row = static_cast<float>(i / cols);
        PlaceChild(*kids[static_cast<size_t>(i)], x0 + col * (cellSize.x + spacing.x), y0 + row * (cellSize.y + spacing.y),
                   cellSize.x, cellSize.y);
    }
}

void GridLayoutGroup::AppendInputs(std::vector<double>& out) const {
    LayoutGroup::AppendInputs(out);
    out.insert(out.end(), {cellSize.x, cellSize.y, spacing.x, spacing.y, static_cast<double>(static_cast<int>(constraint)),
                           static_cast<double>(constraintCount)});
}

// ---- fitter ----

void ContentSizeFitter::Fit() {
    RectTransform& rt = rectTransform();
    if (horizontalFit == FitMode::PreferredSize)
        rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                     LayoutRebuilder::GetPreferredSize(*gameObject(), RectTransform::Axis::Horizontal));
    if (verticalFit == FitMode::PreferredSize)
        rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                     LayoutRebuilder::GetPreferredSize(*gameObject(), RectTransform::Axis::Vertical));
}

void ContentSizeFitter::AppendInputs(std::vector<double>& out) const {
    RectTransform& rt = rectTransform();
    out.push_back(static_cast<int>(horizontalFit));
    out.push_back(static_cast<int>(verticalFit));
    out.push_back(LayoutRebuilder::GetPreferredSize(*gameObject(), RectTransform::Axis::Horizontal));
    out.push_back(LayoutRebuilder::GetPreferredSize(*gameObject(), RectTransform::Axis::Vertical));
    AppendSize(out, rt.rect().size());
    AppendSize(out, rt.parentRect().size());
    AppendSize(out, rt.anchorMin());
    AppendSize(out, rt.anchorMax());
}

// ---- rebuilder ----

float LayoutRebuilder::GetPreferredSize(const GameObject& go, RectTransform::Axis axis) {
    float best = 0;
    for (size_t i = 1; i < go.componentCount(); ++i) {
        Component* c = go.component(i);
        if (!c->enabled()) continue;
        if (auto* e = dynamic_cast<const ILayoutElement*>(c))
            best = std::max(best, axis == RectTransform::Axis::Horizontal ? e->preferredWidth() : e->preferredHeight());
    }
    return best;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rt) {
    RectTransform* root = &rt;
    for (GameObject* p = rt.gameObject()->parent(); p && HasEnabledController(p); p = p->parent()) {
        RectTransform* prt = AsRect(p);
        if (!prt) break;
        root = prt;
    }
    auto& marked = S().marked;
    Ref<RectTransform> r(root);
    if (std::find(marked.begin(), marked.end(), r) == marked.end()) marked.push_back(r);
    ui::EnsureFramePollers();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rt) { Rebuild(rt); }

void LayoutRebuilder::FitBottomUp(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    for (size_t i = 0; i < go->childCount(); ++i) FitBottomUp(go->child(i));
    if (auto* f = EnabledComponent<ContentSizeFitter>(go)) f->Fit();
}

void LayoutRebuilder::Rebuild(RectTransform& root) {
    GameObject* top = root.gameObject();
    if (!top->activeInHierarchy()) return;
    // Sizes bottom-up first, so a fitted child is its new size when its
    // parent measures it; then top-down, where each group places its
    // children and a fitter sees the width its parent gave it.
    FitBottomUp(top);
    std::vector<GameObject*> stack{top};
    std::vector<LayoutController*> done;
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->activeInHierarchy()) continue;
        if (auto* f = EnabledComponent<ContentSizeFitter>(go)) f->Fit();
        if (auto* g = EnabledComponent<LayoutGroup>(go)) g->PlaceChildren();
        for (size_t i = 1; i < go->componentCount(); ++i)
            if (auto* c = dynamic_cast<LayoutController*>(go->component(i)); c && c->enabled()) done.push_back(c);
        for (size_t i = go->childCount(); i-- > 0;) stack.push_back(go->child(i));
    }
    for (LayoutController* c : done) {
        c->inputs_.clear();
        c->AppendInputs(c->inputs_);
    }
}

void LayoutRebuilder::RebuildMarked() {
    auto& st = S();
    static std::vector<double> now;  // reused: an idle frame allocates nothing
    // A rebuild can change what an enclosing layout depends on; a few rounds
    // settle nested layouts.
    for (int round = 0; round < 4; ++round) {
        // Measuring and marking enable nothing, so the list holds still.
        for (size_t i = 0; i < st.controllers.size(); ++i) {
            LayoutController* c = st.controllers[i].get();
            if (!c || !c->isActiveAndEnabled()) continue;
            now.clear();
            c->AppendInputs(now);
            if (now != c->inputs_) MarkLayoutForRebuild(c->rectTransform());
        }
        if (st.marked.empty()) return;
        std::vector<Ref<RectTransform>> roots = std::move(st.marked);
        st.marked.clear();
        for (auto& r : roots)
            if (RectTransform* rt = r.get()) Rebuild(*rt);
    }
}

}  // namespace engine
