/*
 * Shows a long list with few cells by keeping only those around the line at the viewport's centre.
 * ReloadContent measures the layout, sizes the content and recycles every cell; it and scrolling
 * both end in UpdateItems, which works out the index range, moves cells outside it to _itemQueue
 * and puts the wanted indices in _items2Load. The LoadItems routine drains that list, taking
 * pooled cells before making new ones. _visibleItems has one slot per data index, empty while no
 * cell shows it.
 */
#include "src/ui/ui_grid_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/kernel.h"

namespace {
// Callers compare the result with 1e-10, which stands for a length of 0.00001, so no square root
// is needed.
float SqrMagnitude(glm::vec2 v) { return v.x * v.x + v.y * v.y; }
}  // namespace

// A controller that is an engine object is watched through _controllerGuard. Any other kind comes
// back as the raw pointer, so its owner must clear it here before deleting it.
UIGridViewController* UIGridView::Controller() const {
    if (_controllerIsObject && !_controllerGuard) return nullptr;
    return _controller;
}

void UIGridView::SetController(UIGridViewController* controller) {
    if (controller == Controller()) return;
    _controller = controller;
    auto* obj = dynamic_cast<engine::Object*>(controller);
    _controllerIsObject = obj != nullptr;
    _controllerGuard = obj;
    // The template has to change and the old cells have to go before the reload, because LoadItem
    // prefers a pooled cell to a new instance and would otherwise show cells of the previous
    // template.
    _prefabCache = controller ? controller->GetItemPrefab() : engine::Template{};
    DestroyAllItems();
    ReloadContent(false);
}

engine::RectTransform& UIGridView::ViewRect() const { return viewport ? *viewport.get() : rectTransform(); }

engine::RectTransform* UIGridView::VisibleItem(int index) const {
    if (index < 0 || index >= static_cast<int>(_visibleItems.size())) return nullptr;
    return _visibleItems[static_cast<size_t>(index)].get();
}

void UIGridView::Awake() {
    engine::ScrollRect::Awake();
    // Content and cells hang from the same corner: top left with y running down, or bottom left
    // with y running up when _flipY is set. _flipY is read only here, so set it before Awake.
    _pivot = _flipY ? glm::vec2(0, 0) : glm::vec2(0, 1);
    _signY = _flipY ? 1.0f : -1.0f;
    onValueChanged.Add(engine::Bind(this, &UIGridView::OnScrollChanged));
    // The content stops at its edges, so only a drag past the end reports a
    // position below 0.
    onOverPull.Add(engine::Bind(this, &UIGridView::CheckToBottom));
    if (engine::RectTransform* c = content.get()) {
        c->SetAnchorMin(_pivot);
        c->SetAnchorMax(_pivot);
        c->SetPivot(_pivot);
        c->SetAnchoredPosition({0, 0});
    }
}

// A position of 0 cannot fire the event; the call records the first content size and arms the
// check if that size is not zero.
void UIGridView::Start() { CheckToBottom({0, 0}); }

void UIGridView::OnDisable() {
    engine::ScrollRect::OnDisable();
    // Drops the pending indices with the routine, so a later load starts from a fresh range.
    if (_loadStarted) {
        StopRoutine(_loadCoroutine);
        _items2Load.clear();
    }
}

void UIGridView::OnBeginDrag(engine::PointerEventData& e) {
    _checkToBottom = true;
    engine::ScrollRect::OnBeginDrag(e);
}

void UIGridView::ParamCalculation() {
    engine::Rect view = ViewRect().rect();
    float vw = view.width, vh = view.height;
    float aw = vw - static_cast<float>(_padding.left + _padding.right);
    float ah = vh - static_cast<float>(_padding.top + _padding.bottom);
    if (_startAxis == Axis::Vertical) {
        _maxVisibleLineCount = static_cast<int>(std::ceil(vw / (_itemSize.x + _spacing.x)));
        horizontal = true;
        vertical = false;
    } else {
        _maxVisibleLineCount = static_cast<int>(std::ceil(vh / (_itemSize.y + _spacing.y)));
        vertical = true;
        horizontal = false;
    }
    if (_itemAdapter == ItemAdpter::FixedSize) {
        // n cells have n - 1 gaps, so one gap is added to the space before dividing: 320 wide with
        // cells of 100 and gaps of 10 gives 330 / 110 = 3 cells.
        _constraintCount = _startAxis == Axis::Vertical
                               ? static_cast<int>(std::floor((ah + _spacing.y) / (_itemSize.y + _spacing.y)))
                               : static_cast<int>(std::floor((aw + _spacing.x) / (_itemSize.x + _spacing.x)));
    }
    // A viewport narrower than one cell, or a configured 0, still gives one
    // cell per line: the counts below divide by it.
    _constraintCount = std::max(_constraintCount, 1);
    // Runs after the clamp above because it divides by the count. With 3 cells in 320 and gaps of
    // 10, each cell gets (320 - 20) / 3 = 100.
    if (_itemAdapter == ItemAdpter::FixedCount) {
        float n = static_cast<float>(_constraintCount);
        if (_startAxis == Axis::Vertical)
            _itemSize.y = (ah - _spacing.y * (n - 1)) / n;
        else
            _itemSize.x = (aw - _spacing.x * (n - 1)) / n;
    }
}

void UIGridView::UpdateContentSize() {
    int columns = _startAxis == Axis::Horizontal ? _constraintCount : _maxLineCount;
    int rows = _startAxis == Axis::Horizontal ? _maxLineCount : _constraintCount;
    // An empty grid is its margins alone, not margins less one gap.
    float w = static_cast<float>(_padding.left + _padding.right) + static_cast<float>(columns) * _itemSize.x +
              static_cast<float>(std::max(columns - 1, 0)) * _spacing.x;
    float h = static_cast<float>(_padding.top + _padding.bottom) + static_cast<float>(rows) * _itemSize.y +
              static_cast<float>(std::max(rows - 1, 0)) * _spacing.y;
    if (engine::RectTransform* c = content.get()) c->SetSizeDelta({w, h});
    ContentWidth = w;
    ContentHeight = h;
}

// The slots stay in place but empty, and the cells stay active; ReloadContent hides those left
// over.
void UIGridView::RecycleAll() {
    for (auto& slot : _visibleItems) {
        if (slot) _itemQueue.push_back(slot);
        slot.reset();
    }
}

void UIGridView::ReloadContent(bool resetPosition) {
    UIGridViewController* controller = Controller();
    if (!controller) return;
    ParamCalculation();
    if (resetPosition) {
        glm::vec2 p = normalizedPosition();
        if (vertical) p.y = 1;
        if (horizontal) p.x = 0;
        SetNormalizedPosition(p);
    }
    int count = controller->GetItemCount();
    // With the same count and cell layout, the content size and slot vector still fit, so the
    // cells are only recycled and filled again with current data.
    if (count == _itemCountCache && _constraintCount == _constraintCountCache &&
        SqrMagnitude(_itemSize - _itemSizeCache) < 1e-10f) {
        RecycleAll();
    } else {
        _itemCountCache = count;
        _constraintCountCache = _constraintCount;
        _itemSizeCache = _itemSize;
        // A partly filled last line counts as a whole one: 10 items at 3 per line make 4 lines.
        _maxLineCount = static_cast<int>(std::ceil(static_cast<double>(count) / _constraintCount));
        UpdateContentSize();
        RecycleAll();
        _visibleItems.assign(static_cast<size_t>(std::max(count, 0)), {});
    }
    UpdateItems(true);
    // Only cells still pooled at this point are hidden; LoadItem activates a cell again when it
    // takes one.
    for (auto& cell : _itemQueue)
        if (cell) cell->gameObject()->SetActive(false);
}

void UIGridView::DestroyAllItems() {
    // Moves the shown cells into the pool first, so the loop below destroys both kinds.
    RecycleAll();
    for (auto& cell : _itemQueue)
        if (cell) engine::Destroy(cell->gameObject());
    _itemQueue.clear();
}

int UIGridView::GetCenterLineIndex() const {
    engine::RectTransform* c = content.get();
    if (!c) return 0;
    engine::RectTransform& view = ViewRect();
    glm::vec2 centre = view.rect().center();
    // The viewport's centre goes through world space into the content's own space, where lines
    // have fixed positions whatever the scroll offset.
    glm::vec3 local = c->InverseTransformPoint(view.TransformPoint({centre.x, centre.y, 0}));
    if (_startAxis == Axis::Vertical)
        return static_cast<int>(std::floor((local.x - static_cast<float>(_padding.left)) / (_itemSize.x + _spacing.x)));
    return static_cast<int>(
        std::floor(_signY * (local.y + static_cast<float>(_padding.top)) / (_itemSize.y + _spacing.y)));
}

void UIGridView::UpdateItems(bool force) {
    int line = GetCenterLineIndex();
    if (line == _centerLineIndex && !force) return;
    int half = static_cast<int>(std::ceil(_maxVisibleLineCount * 0.5));
    _startIndex = std::max(_constraintCount * (line - half), 0);
    _endIndex = std::min(_constraintCount * (line + half + 1) - 1, _itemCountCache - 1);
    for (int j = 0; j < _itemCountCache && j < static_cast<int>(_visibleItems.size()); ++j) {
        auto& slot = _visibleItems[static_cast<size_t>(j)];
        if (slot && (j < _startIndex || j > _endIndex)) {
            _itemQueue.push_back(slot);
            slot.reset();
        }
    }
    // Indices that already have a cell are queued as well; LoadItems skips them.
    for (int j = _startIndex; j <= _endIndex; ++j) _items2Load.push_back(j);
    if (gameObject()->activeInHierarchy() && !_items2Load.empty()) {
        _loadCoroutine = StartRoutine(LoadItems());
        _loadStarted = true;
    }
}

engine::Routine UIGridView::LoadItems() {
    while (!_items2Load.empty()) {
        int index = _items2Load.front();
        _items2Load.pop_front();
        // The range may have moved on while an earlier cell was loading, so each index is checked
        // again when its turn comes.
        if (index < _startIndex || index > _endIndex) continue;
        if (index >= static_cast<int>(_visibleItems.size()) || _visibleItems[static_cast<size_t>(index)]) continue;
        co_await LoadItem(index);
    }
}

engine::Routine UIGridView::LoadItem(int index) {
    engine::RectTransform* cell = nullptr;
    // Pooled references can be empty if a cell was destroyed elsewhere; those are dropped until a
    // live one turns up.
    while (!cell && !_itemQueue.empty()) {
        cell = _itemQueue.front().get();
        _itemQueue.pop_front();
    }
    if (!cell) {
        engine::GameObject* go = engine::Instantiate(_prefabCache, content ? content->gameObject() : gameObject());
        if (!go) co_return;
        cell = &go->UseTransform<engine::RectTransform>();
    }
    cell->SetAnchorMin(_pivot);
    cell->SetAnchorMax(_pivot);
    cell->SetPivot(_pivot);
    cell->SetSizeDelta(_itemSize);
    // The slot is taken before the controller's routine is awaited, so the same index queued again
    // meanwhile is not loaded twice.
    _visibleItems[static_cast<size_t>(index)] = cell;
    cell->gameObject()->SetActive(true);
    cell->SetAnchoredPosition(GetItemPosition(index));
    UIGridViewController* controller = Controller();
    if (!controller) co_return;
    co_await controller->OnItemShown(cell->gameObject(), index);
}

// Index 7 with 3 cells per line is row 2, column 1 for Horizontal, and column 2, row 1 for
// Vertical.
glm::vec2 UIGridView::GetItemPosition(int index) const {
    int n = std::max(_constraintCount, 1);
    int column, row;
    if (_startAxis == Axis::Vertical) {
        column = index / n;
        row = index % n;
    } else {
        row = index / n;
        column = index % n;
    }
    float x = static_cast<float>(_padding.left) + static_cast<float>(column) * (_itemSize.x + _spacing.x);
    float y = _signY * (static_cast<float>(_padding.top) + static_cast<float>(row) * (_itemSize.y + _spacing.y));
    return {x, y};
}

void UIGridView::OnScrollChanged(glm::vec2 position) {
    UpdateItems(false);
    CheckToBottom(position);
}

void UIGridView::CheckToBottom(glm::vec2 position) {
    engine::RectTransform* c = content.get();
    if (!c) return;
    glm::vec2 size = c->rect().size();
    // A new content size, for example after more rows were added, arms the event again, as does
    // the start of a drag.
    if (SqrMagnitude(size - _lastContentSize) >= 1e-10f) {
        _checkToBottom = true;
        _lastContentSize = size;
    }
    glm::vec2 n = normalizedPosition();
    float p, threshold;
    if (_startAxis == Axis::Vertical) {
        p = n.x;
        threshold = _diffDistanceToBottom / size.x;
    } else {
        p = n.y;
        // Turns the distance of 10 units into a share of the content's height: 0.01 for a height
        // of 1000.
        threshold = _diffDistanceToBottom / size.y;
    }
    if (_checkToBottom && p <= threshold && position.y - _lastMoveVec1.y < 0) {
        _onScrollToBottom.Invoke();
        _checkToBottom = false;
    }
}

// Content shorter than the viewport counts as being at the bottom and, in IsStickTop, at the top
// as well.
bool UIGridView::IsStickBottom() const {
    engine::RectTransform* c = content.get();
    bool shorter = c && c->rect().height < ViewRect().rect().height;
    return normalizedPosition().y <= 0 || shorter;
}

bool UIGridView::IsStickTop() const {
    engine::RectTransform* c = content.get();
    bool shorter = c && c->rect().height < ViewRect().rect().height;
    return normalizedPosition().y >= 1 || shorter;
}
