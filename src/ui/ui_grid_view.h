// UIGridView: a scroll view of equal-sized cells in a grid that makes only
// the cells near the visible area, recycles cells that scroll out, and fills
// them one at a time through the controller's routines.
//
//   struct Cells : engine::Component, UIGridViewController {
//       engine::Template GetItemPrefab() override { return cellTemplate; }
//       engine::Routine OnItemShown(engine::GameObject* item, int index) override;
//       int GetItemCount() override { return rows.size(); }
//   };
//   grid->SetController(cells);       // lays the grid out and starts loading
//   grid->ReloadContent(true);        // after the data changed, back to the start
//
// Lines are rows for _startAxis Horizontal (the list scrolls vertically) and
// columns for Vertical. A line always holds at least one cell.
#pragma once

#include <deque>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

class UIGridViewController {
public:
    virtual ~UIGridViewController() = default;
    virtual engine::Template GetItemPrefab() = 0;
    // Fills item for data index; the grid runs the routine to its end before
    // it loads the next cell.
    virtual engine::Routine OnItemShown(engine::GameObject* item, int index) = 0;
    virtual int GetItemCount() = 0;
};

class UIGridView : public engine::ScrollRect {
public:
    using ScrollEndedEvent = engine::Event<>;
    enum class ItemAdpter { FixedSize = 0, FixedCount = 1 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    struct Padding {
        int left = 0, right = 0, top = 0, bottom = 0;
    };

    ScrollEndedEvent _onScrollToBottom;
    ItemAdpter _itemAdapter = ItemAdpter::FixedSize;
    Axis _startAxis = Axis::Horizontal;
    int _constraintCount = 0;
    bool _flipY = false;
    glm::vec2 _itemSize{50, 50};
    glm::vec2 _spacing{0, 0};
    Padding _padding;

    float ContentWidth = 0;
    float ContentHeight = 0;

    ScrollEndedEvent& OnScrollToBottom() { return _onScrollToBottom; }
    glm::vec2 ItemSize() const { return _itemSize; }
    glm::vec2 Spacing() const { return _spacing; }
    const Padding& GetPadding() const { return _padding; }
    // Null once a controller that is an engine object has been destroyed.
    UIGridViewController* Controller() const;
    void SetController(UIGridViewController* controller);

    void ReloadContent(bool resetPosition);
    void DestroyAllItems();
    bool IsStickBottom() const;
    bool IsStickTop() const;

    void OnBeginDrag(engine::PointerEventData& e) override;

    // What tests and screens read of the current state.
    int startIndex() const { return _startIndex; }
    int endIndex() const { return _endIndex; }
    int maxLineCount() const { return _maxLineCount; }
    int maxVisibleLineCount() const { return _maxVisibleLineCount; }
    // The cell showing index, or null.
    engine::RectTransform* VisibleItem(int index) const;
    size_t pooledCount() const { return _itemQueue.size(); }
    glm::vec2 GetItemPosition(int index) const;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    void ParamCalculation();
    void UpdateContentSize();
    int GetCenterLineIndex() const;
    void UpdateItems(bool force);
    void RecycleAll();
    engine::Routine LoadItems();
    engine::Routine LoadItem(int index);
    void OnScrollChanged(glm::vec2 position);
    void CheckToBottom(glm::vec2 position);
    engine::RectTransform& ViewRect() const;

    UIGridViewController* _controller = nullptr;
    engine::Ref<engine::Object> _controllerGuard;
    bool _controllerIsObject = false;

    std::deque<engine::Ref<engine::RectTransform>> _itemQueue;
    std::vector<engine::Ref<engine::RectTransform>> _visibleItems;
    engine::Template _prefabCache;
    int _itemCountCache = 0;
    int _constraintCountCache = 0;
    glm::vec2 _itemSizeCache{0, 0};
    int _centerLineIndex = -1;
    int _maxVisibleLineCount = 0;
    int _maxLineCount = 0;
    bool _checkToBottom = false;
    glm::vec2 _lastMoveVec1{0, 0};
    float _diffDistanceToBottom = 10;
    glm::vec2 _lastContentSize{0, 0};
    glm::vec2 _pivot{0, 1};
    float _signY = -1;
    int _startIndex = -1;
    int _endIndex = -1;
    engine::RoutineHandle _loadCoroutine;
    bool _loadStarted = false;
    std::deque<int> _items2Load;
};
