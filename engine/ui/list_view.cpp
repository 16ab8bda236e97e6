#include "engine/ui/list_view.h"

#include <algorithm>
#include <string>

#include "engine/core/kernel.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "engine/tween/ease.h"
#include "engine/ui/rect_transform.h"

namespace engine {

ScrollRect* ListView::Scroll() const {
    if (ScrollRect* s = scroll.get()) return s;
    return gameObject() ? gameObject()->GetComponent<ScrollRect>() : nullptr;
}

RectTransform* ListView::Content() const {
    ScrollRect* s = Scroll();
    return s ? s->content.get() : nullptr;
}

void ListView::Hook() {
    ScrollRect* s = Scroll();
    if (!s || hooked_.get() == s) return;
    s->onValueChanged.Add(Bind(this, &ListView::OnScroll));
    hooked_ = s;
}

void ListView::OnDestroy() {
    if (ScrollRect* s = hooked_.get()) s->onValueChanged.Remove(Bind(this, &ListView::OnScroll));
}

void ListView::OnScroll(glm::vec2 position) {
    UpdateVisible(false);
    onNormalizedPosition.Invoke(position);
}

int ListView::KindOf(int index) const { return kindOf ? kindOf(index) : 0; }

void ListView::Reset(int count) { Rebuild(count, 0); }

void ListView::SetCount(int count) { Rebuild(count, ScrollOffset()); }

void ListView::Rebuild(int count, float scrollOffset) {
    Hook();
    for (int i = first_; i <= last_; ++i) Hide(i);
    count_ = std::max(count, 0);
    shown_.assign(static_cast<size_t>(count_), Shown{});
    pools_.resize(templates.size());
    created_.resize(templates.size(), 0);
    offsets_.assign(static_cast<size_t>(count_) + 1, paddingStart);
    for (int i = 0; i < count_; ++i) {
        float size = sizeOf ? std::max(sizeOf(i), 0.0f) : 100.0f;
        offsets_[static_cast<size_t>(i) + 1] = offsets_[static_cast<size_t>(i)] + size + (i + 1 < count_ ? spacing : 0.0f);
    }
    first_ = 0;
    last_ = -1;
    animating_ = false;
    LayoutContent();
    SetScrollOffset(scrollOffset);
    UpdateVisible(false);
}

void ListView::ResizeItem(int index) {
    if (index < 0 || index >= count_) return;
    float old = offsets_[static_cast<size_t>(index) + 1];
    float size = sizeOf ? std::max(sizeOf(index), 0.0f) : 100.0f;
    float now = offsets_[static_cast<size_t>(index)] + size + (index + 1 < count_ ? spacing : 0.0f);
    float delta = now - old;
    for (size_t i = static_cast<size_t>(index) + 1; i < offsets_.size(); ++i) offsets_[i] += delta;
    LayoutContent();
    for (int i = first_; i <= last_; ++i)
        if (GameObject* go = shown_[static_cast<size_t>(i)].go.get()) Place(go, i);
    SetScrollOffset(std::min(ScrollOffset(), MaxScroll()));
    UpdateVisible(false);
}

void ListView::Refresh() { UpdateVisible(true); }

float ListView::ItemOffset(int index) const {
    if (offsets_.empty()) return 0;
    index = std::clamp(index, 0, count_);
    return offsets_[static_cast<size_t>(index)];
}

GameObject* ListView::ItemAt(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    return shown_[static_cast<size_t>(index)].go.get();
}

int ListView::shownCount() const {
    int n = 0;
    for (int i = first_; i <= last_; ++i)
        if (shown_[static_cast<size_t>(i)].go) ++n;
    return n;
}

int ListView::CreatedCount(int kind) const {
    return kind >= 0 && kind < static_cast<int>(created_.size()) ? created_[static_cast<size_t>(kind)] : 0;
}

void ListView::LayoutContent() {
    RectTransform* c = Content();
    if (!c) return;
    if (axis == Axis::Vertical) {
        c->SetAnchorMin({0, 1});
        c->SetAnchorMax({1, 1});
        c->SetPivot({0, 1});
        c->SetSizeDelta({0, contentSize()});
    } else {
        c->SetAnchorMin({0, 0});
        c->SetAnchorMax({0, 1});
        c->SetPivot({0, 1});
        c->SetSizeDelta({contentSize(), 0});
    }
}

float ListView::ViewExtent() const {
    ScrollRect* s = Scroll();
    if (!s) return 0;
    const RectTransform* view = s->viewport ? s->viewport.get() : &s->rectTransform();
    Rect r = view->rect();
    return axis == Axis::Vertical ? r.height : r.width;
}

float ListView::ScrollOffset() const {
    RectTransform* c = Content();
    if (!c) return 0;
    glm::vec2 p = c->anchoredPosition();
    return axis == Axis::Vertical ? p.y : -p.x;
}

float ListView::MaxScroll() const { return std::max(contentSize() - ViewExtent(), 0.0f); }

void ListView::SetScrollOffset(float offset) {
    RectTransform* c = Content();
    if (!c) return;
    offset = std::clamp(offset, 0.0f, MaxScroll());
    glm::vec2 p = c->anchoredPosition();
    glm::vec2 want = axis == Axis::Vertical ? glm::vec2(p.x, offset) : glm::vec2(-offset, p.y);
    if (want == p) return;
    c->SetAnchoredPosition(want);
    if (ScrollRect* s = Scroll()) s->onValueChanged.Invoke(s->normalizedPosition());
}

void ListView::JumpTo(int index) {
    animating_ = false;
    SetScrollOffset(ItemOffset(index) - paddingStart);
}

void ListView::ScrollTo(int index, float seconds) {
    if (seconds <= 0) {
        JumpTo(index);
        return;
    }
    animFrom_ = ScrollOffset();
    animTo_ = std::clamp(ItemOffset(index) - paddingStart, 0.0f, MaxScroll());
    animTime_ = 0;
    animDuration_ = seconds;
    animating_ = true;
}

void ListView::Update() {
    if (!animating_) return;
    // A drag takes over from the animation.
    if (ScrollRect* s = Scroll(); s && s->dragging()) {
        animating_ = false;
        return;
    }
    animTime_ += static_cast<float>(Time::deltaTime());
    float t = std::min(animTime_ / animDuration_, 1.0f);
    if (t >= 1.0f) animating_ = false;
    SetScrollOffset(animFrom_ + (animTo_ - animFrom_) * EaseValue(Ease::InOutQuad, t));
}

int ListView::IndexAt(float offset) const {
    auto end = offsets_.begin() + count_;
    auto it = std::upper_bound(offsets_.begin(), end, offset);
    return std::max(static_cast<int>(it - offsets_.begin()) - 1, 0);
}

void ListView::UpdateVisible(bool force) {
    int first = 0, last = -1;
    if (count_ > 0 && Content()) {
        float from = ScrollOffset() - overscan;
        float to = ScrollOffset() + ViewExtent() + overscan;
        first = IndexAt(from);
        auto end = offsets_.begin() + count_;
        last = static_cast<int>(std::lower_bound(offsets_.begin(), end, to) - offsets_.begin()) - 1;
        last = std::clamp(last, first, count_ - 1);
    }
    for (int i = first_; i <= last_; ++i)
        if (i < first || i > last) Hide(i);
    for (int i = first; i <= last; ++i) {
        Shown& s = shown_[static_cast<size_t>(i)];
        if (!s.go) {
            Show(i);
        } else if (force && onItemShown) {
            onItemShown(s.go.get(), i);
        }
    }
    first_ = first;
    last_ = last;
}

void ListView::Hide(int index) {
    if (index < 0 || index >= static_cast<int>(shown_.size())) return;
    Shown& s = shown_[static_cast<size_t>(index)];
    GameObject* go = s.go.get();
    s.go.reset();
    if (!go || go->IsDestroying()) return;
    go->SetActive(false);
    pools_[static_cast<size_t>(s.kind)].push_back(go);
}

void ListView::Show(int index) {
    int kind = KindOf(index);
    if (kind < 0 || kind >= static_cast<int>(templates.size()) || !templates[static_cast<size_t>(kind)]) {
        LogError("ListView: entry " + std::to_string(index) + " has kind " + std::to_string(kind) +
                 " without a template");
        return;
    }
    auto& pool = pools_[static_cast<size_t>(kind)];
    GameObject* go = nullptr;
    while (!go && !pool.empty()) {
        go = pool.back().get();
        pool.pop_back();
        if (go && go->IsDestroying()) go = nullptr;
    }
    if (!go) {
        RectTransform* c = Content();
        go = Instantiate(templates[static_cast<size_t>(kind)], c ? c->gameObject() : gameObject());
        if (!go) return;
        ++created_[static_cast<size_t>(kind)];
    }
    Shown& s = shown_[static_cast<size_t>(index)];
    s.go = go;
    s.kind = kind;
    Place(go, index);
    go->SetActive(true);
    if (onItemShown) onItemShown(go, index);
}

void ListView::Place(GameObject* go, int index) const {
    auto& rt = go->UseTransform<RectTransform>();
    float start = offsets_[static_cast<size_t>(index)];
    float size = offsets_[static_cast<size_t>(index) + 1] - start - (index + 1 < count_ ? spacing : 0.0f);
    if (axis == Axis::Vertical) {
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({1, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({0, size});
        rt.SetAnchoredPosition({0, -start});
    } else {
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({size, 0});
        rt.SetAnchoredPosition({start, 0});
    }
}

}  // namespace engine
