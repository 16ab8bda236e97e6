// ListView: a virtualising list on a ScrollRect. Only the entries that
// overlap the viewport exist as objects; an entry that scrolls out goes
// back to the pool of its kind and is handed out again for the next entry
// of that kind that scrolls in. Entries may differ in size along the axis.
//
//   auto* list = viewGo->AddComponent<engine::ListView>();   // beside a ScrollRect
//   list->templates = {rowTemplate, headerTemplate};         // one per kind
//   list->kindOf = [](int i) { return i % 10 == 0 ? 1 : 0; };
//   list->sizeOf = [](int i) { return i % 10 == 0 ? 60.0f : 120.0f; };
//   list->onItemShown = [](engine::GameObject* item, int i) { ... fill ... };
//   list->Reset(1000);                                        // back to the start
//   list->ScrollTo(250, 0.3f);                                // smooth; JumpTo(250) at once
//
// The content is laid out by the list: a vertical list stacks entries from
// the top (entry 0 at the top, the content as wide as the viewport), a
// horizontal one from the left. An entry's rect spans the content across
// the axis and has its size along it. onNormalizedPosition reports the
// scroll view's normalised position whenever the content moves.
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

class ListView : public Component {
public:
    enum class Axis { Vertical, Horizontal };

    // Null: the ScrollRect on the same object.
    Ref<ScrollRect> scroll;
    Axis axis = Axis::Vertical;
    float spacing = 0;
    float paddingStart = 0, paddingEnd = 0;
    // Entries drawn beyond each edge of the viewport, in units.
    float overscan = 0;

    std::vector<Template> templates;
    // Kind of an entry (an index into templates); null: every entry is kind 0.
    std::function<int(int index)> kindOf;
    // Extent along the axis; null: 100. Read at Reset and ResizeItem.
    std::function<float(int index)> sizeOf;
    // Fills an entry each time it comes into view (and on Refresh).
    std::function<void(GameObject* item, int index)> onItemShown;

    Event<glm::vec2> onNormalizedPosition;

    // N entries, sizes read afresh, scrolled to the start, visible ones shown.
    void Reset(int count);
    // The same, staying where it was scrolled (as far as the new content allows).
    void SetCount(int count);
    // Re-reads one entry's size and moves the ones after it.
    void ResizeItem(int index);
    // Shows every visible entry afresh.
    void Refresh();
    // Scrolls so that entry k's start is at the viewport's start, or as far
    // as the content allows; an index outside the list is clamped.
    void JumpTo(int index);
    // The same over seconds (ease in and out); 0 or less jumps.
    void ScrollTo(int index, float seconds);
    bool IsScrolling() const { return animating_; }

    int count() const { return count_; }
    // The object showing entry index, or null when it is not shown.
    GameObject* ItemAt(int index) const;
    int shownCount() const;
    int firstShown() const { return first_; }
    int lastShown() const { return last_; }
    // Entry index's start along the axis, from the content's start.
    float ItemOffset(int index) const;
    float contentSize() const { return offsets_.empty() ? 0.0f : offsets_.back() + paddingEnd; }
    // How many objects each kind has made so far (shown or pooled).
    int CreatedCount(int kind) const;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct Shown {
        Ref<GameObject> go;
        int kind = 0;
    };
    ScrollRect* Scroll() const;
    RectTransform* Content() const;
    void Hook();
    void Rebuild(int count, float scrollOffset);
    void OnScroll(glm::vec2 position);
    void LayoutContent();
    float ViewExtent() const;
    float ScrollOffset() const;
    void SetScrollOffset(float offset);
    float MaxScroll() const;
    void UpdateVisible(bool force);
    void Hide(int index);
    void Show(int index);
    void Place(GameObject* go, int index) const;
    int KindOf(int index) const;
    int IndexAt(float offset) const;

    int count_ = 0;
    std::vector<float> offsets_;  // count_ + 1 entries: the start of each, then the end of the last
    std::vector<Shown> shown_;    // one per entry
    std::vector<std::vector<Ref<GameObject>>> pools_;
    std::vector<int> created_;
    int first_ = 0, last_ = -1;
    Ref<ScrollRect> hooked_;
    bool animating_ = false;
    float animFrom_ = 0, animTo_ = 0, animTime_ = 0, animDuration_ = 0;
};

}  // namespace engine
