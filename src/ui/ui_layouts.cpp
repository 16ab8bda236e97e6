/*
 * Positions children from their measured sizes in a routine that first waits a frame. In both
 * classes bRefresh marks a pass as pending, so several requests in one frame share a single pass.
 * GridLayoutCenter keeps its own list of items, filled in Awake and by AddItem, while
 * MHorizontalLayout gathers its active children anew on each pass.
 */
#include "src/ui/ui_layouts.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/ui/rect_transform.h"

namespace {
// A destroyed item or one without a RectTransform counts as zero size, so it adds no width of its
// own.
glm::vec2 SizeOf(engine::Transform* tf) {
    auto* rt = dynamic_cast<engine::RectTransform*>(tf);
    return rt ? rt->rect().size() : glm::vec2(0.0f);
}
}  // namespace

void GridLayoutCenter::Awake() {
    engine::GameObject* content = gameObject()->Find("Content");
    tfContent = content ? &content->transform() : &transform();
    engine::GameObject* parent = tfContent->gameObject();
    for (size_t i = 0; i < parent->childCount(); ++i) items.push_back(&parent->child(i)->transform());
    StartLayout();
}

void GridLayoutCenter::StartLayout() {
    bRefresh = true;
    StartRoutine(LayoutPass());
}

void GridLayoutCenter::AddItem(engine::Transform* tf) {
    if (!tf) return;
    items.push_back(tf);
    if (engine::Transform* parent = tfContent.get()) tf->gameObject()->SetParent(parent->gameObject(), false);
    // A pending pass reads items only after its wait, so it picks up this one too.
    if (!bRefresh) StartLayout();
}

void GridLayoutCenter::Clear() {
    for (auto& item : items)
        if (item) engine::Destroy(item->gameObject());
    items.clear();
}

void GridLayoutCenter::SetWidth(int maxColumn) {
    int n = static_cast<int>(items.size());
    if (n > 2 * maxColumn || n < 1 || maxColumn < 1) return;
    float w = SizeOf(items[0].get()).x;
    // Avoids a short last row by using one column fewer with wider gaps. With 4 items and
    // maxColumn 3, one item would be left over, so it becomes 2 columns; 5 items leave 2 over and
    // keep 3.
    if (n % maxColumn != 0 && (n - maxColumn < maxColumn - 1 || n - maxColumn < 0)) {
        spacing.x += 25;
        maxColumn -= 1;
    }
    auto* rt = dynamic_cast<engine::RectTransform*>(&transform());
    if (rt)
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                      spacing.x * static_cast<float>(maxColumn - 1) + w * static_cast<float>(maxColumn));
}

engine::Routine GridLayoutCenter::LayoutPass() {
    co_await engine::NextFrame{};
    auto* own = dynamic_cast<engine::RectTransform*>(&transform());
    float W = own ? own->rect().width : 0.0f;
    float y = 0, rw = 0, rh = 0;
    size_t s = 0;
    auto placeRow = [&](size_t from, size_t to) {
        // rw includes a gap after the last item, which is taken off before centring. Two items of
        // 100 with gaps of 10 give rw 220, so x starts at -105 and steps to 5.
        float x = -(rw - spacing.x) / 2;
        for (size_t k = from; k < to; ++k) {
            auto* rt = dynamic_cast<engine::RectTransform*>(items[k].get());
            if (!rt) continue;
            rt->SetAnchoredPosition({x, y - spacing.y / 2});
            x += SizeOf(rt).x + spacing.x;
        }
    };
    for (size_t j = 0; j < items.size(); ++j) {
        glm::vec2 size = SizeOf(items[j].get());
        rh = std::max(rh, size.y + spacing.y);
        float candidate = rw + size.x + spacing.x;
        // The candidate also carries that trailing gap, so the limit is raised by one gap; a row
        // exactly W wide still fits.
        if (candidate <= W + spacing.x) {
            rw = candidate;
        } else {
            if (j > s) placeRow(s, j);
            y -= rh;
            s = j;
            rw = size.x + spacing.x;
        }
    }
    // The loop places a row only when the next item overflows it, so the last row is still waiting
    // here.
    if (s < items.size()) {
        placeRow(s, items.size());
        float last = 0;
        for (size_t k = s; k < items.size(); ++k) last = std::max(last, SizeOf(items[k].get()).y + spacing.y);
        y -= last;
    }
    if (own) own->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, -y);
    bRefresh = false;
}

void MHorizontalLayout::Awake() {
    if (gameObject()->childCount() > 0) Refresh();
}

void MHorizontalLayout::Refresh() {
    if (bRefresh) return;
    bRefresh = true;
    StartRoutine(RefreshPass());
}

engine::Routine MHorizontalLayout::RefreshPass() {
    co_await engine::NextFrame{};
    // Cleared before the work, so a Refresh called from func_refresh starts a new pass instead of
    // being ignored.
    bRefresh = false;
    items.clear();
    engine::GameObject* go = gameObject();
    for (size_t i = 0; i < go->childCount(); ++i)
        if (go->child(i)->activeSelf()) items.push_back(&go->child(i)->transform());
    float total = 0;
    for (auto& item : items) total += SizeOf(item.get()).x + spacing;
    // Widths 100 and 60 with a gap of 10 total 180, so x starts at -85 and the items are centred
    // on -35 and 55.
    float x = -(total - spacing) / 2;
    for (auto& item : items) {
        if (!item) continue;
        float width = SizeOf(item.get()).x;
        glm::vec3 p = item->localPosition();
        item->SetLocalPosition({x + width / 2, p.y, p.z});
        x += width + spacing;
    }
    if (func_refresh) func_refresh();
}
