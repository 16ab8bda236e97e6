// Two small layouts screen templates carry. Both lay out one frame after
// they are asked to, so a template's children are all in place first.
//
// GridLayoutCenter: rows that wrap at its own width, each row centred, its
// own height sized to the rows. Items live under its child "Content" when
// it has one, else under itself.
//   layout->AddItem(&cell->transform());
//
// MHorizontalLayout: its active children in one centred row, by local x.
//   layout->Refresh();   // after children were shown or hidden
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"

class GridLayoutCenter : public engine::Component {
public:
    glm::vec2 spacing{0, 0};
    std::vector<engine::Ref<engine::Transform>> items;
    bool bRefresh = false;
    engine::Ref<engine::Transform> tfContent;

    void AddItem(engine::Transform* tf);
    void Clear();
    void SetWidth(int maxColumn);

protected:
    void Awake() override;

private:
    void StartLayout();
    engine::Routine LayoutPass();
};

class MHorizontalLayout : public engine::Component {
public:
    float spacing = 0;
    std::function<void()> func_refresh;
    bool bRefresh = false;
    std::vector<engine::Ref<engine::Transform>> items;

    void Refresh();

protected:
    void Awake() override;

private:
    engine::Routine RefreshPass();
};
