// Automatic layout: groups that place their children in a row, a column or
// a grid, and a fitter that sizes its object to its content.
//
//   auto* list = content->AddComponent<engine::VerticalLayoutGroup>();
//   list->spacing = 8;
//   list->childControlHeight = true;   // children as tall as they prefer
//   content->AddComponent<engine::ContentSizeFitter>()->verticalFit =
//       engine::ContentSizeFitter::FitMode::PreferredSize;
//
// Layout is not applied as fields change: a layout is rebuilt when it is
// marked dirty, and that happens at the end of the frame (and before the
// next frame's pointer input), or at once with
// LayoutRebuilder::ForceRebuildLayoutImmediate. A layout marks itself dirty
// when it is enabled and whenever what it depends on differs from the last
// rebuild: its settings, its rect, and its children (which ones, whether
// active, their sizes and preferred sizes), so adding a cell, hiding one or
// changing a label's text is laid out by the frame's end without a call.
//
// Children are placed from the group's top-left corner: the group sets each
// child's anchors to its top-left, and its size and anchored position.
// Inactive children take no space. A preferred size is the largest any
// layout element on the object gives (a Text, a group); 0 without one.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class GameObject;

// Something with a size it would like to be.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float preferredWidth() const = 0;
    virtual float preferredHeight() const = 0;
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

class LayoutRebuilder;

// Base of the groups and the fitter.
class LayoutController : public Component {
public:
    RectTransform& rectTransform() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Appends every value its result depends on.
    virtual void AppendInputs(std::vector<double>& out) const = 0;

private:
    friend class LayoutRebuilder;
    std::vector<double> inputs_;  // as of its last rebuild
};

class LayoutGroup : public LayoutController, public ILayoutElement {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

protected:
    friend class LayoutRebuilder;
    virtual void PlaceChildren() = 0;
    void AppendInputs(std::vector<double>& out) const override;
    // The active UI children, in order; pointers valid for the call only.
    std::vector<RectTransform*> LayoutChildren() const;
    // x from the group's left edge, y down from its top edge.
    static void PlaceChild(RectTransform& child, float x, float y, float width, float height);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    // Size the children to their preferred size along the axis (across it:
    // to the group's inner size when force-expanded, else preferred).
    bool childControlWidth = false;
    bool childControlHeight = false;
    // Share out the room left over: controlled children grow into it, the
    // others are spread over it.
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    void PlaceChildren() override;
    void AppendInputs(std::vector<double>& out) const override;

private:
    // A child's size on axis (0 x, 1 y) as the group uses it.
    float ChildSize(const RectTransform& child, int axis) const;
    float Preferred(int axis) const;
    bool vertical_;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of one size, filled row by row from the top-left.
class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f};
    // Flexible: as many columns as fit the width.
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Flexible grids prefer a square block; their preferred height uses
    // the columns that fit the current width.
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void PlaceChildren() override;
    void AppendInputs(std::vector<double>& out) const override;

private:
    int Columns(int count, float innerWidth) const;
};

class ContentSizeFitter final : public LayoutController {
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

protected:
    void AppendInputs(std::vector<double>& out) const override;

private:
    friend class LayoutRebuilder;
    void Fit();
};

class LayoutRebuilder {
public:
    // Rebuilds the layout rt belongs to (rt and the ancestors that are laid
    // out with it) at the end of the frame.
    static void MarkLayoutForRebuild(RectTransform& rt);
    // Rebuilds the layout of rt and everything below it now.
    static void ForceRebuildLayoutImmediate(RectTransform& rt);
    // Rebuilds what is marked and every layout whose inputs changed; the
    // frame calls it (see engine/ui/ui_frame.h).
    static void RebuildMarked();
    // The largest preferred size of the layout elements on go; 0 without one.
    static float GetPreferredSize(const GameObject& go, RectTransform::Axis axis);

private:
    static void Rebuild(RectTransform& root);
    static void FitBottomUp(GameObject* go);
};

}  // namespace engine
