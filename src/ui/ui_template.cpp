/*
 * Builds UI nodes in code by setting anchors, offsets and sizes on their RectTransforms. The
 * helpers stack: StretchInset adjusts Stretch, MakeScrollView creates its content through Node,
 * and MakeVerticalScroll adds automatic row layout to that content.
 */
#include "src/ui/ui_template.h"

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace UITemplate {

engine::RectTransform& Stretch(engine::GameObject& go) {
    engine::RectTransform& rt = go.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    return rt;
}

engine::RectTransform& StretchInset(engine::GameObject& go, glm::vec2 min, glm::vec2 max) {
    engine::RectTransform& rt = Stretch(go);
    // Both vectors are passed on as they are; max is not negated here.
    rt.SetOffsetMin(min);
    rt.SetOffsetMax(max);
    return rt;
}

engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    engine::RectTransform& rt = go->UseTransform<engine::RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
}

VerticalScroll MakeScrollView(engine::GameObject& view) {
    view.AddComponent<engine::RectMask2D>();
    auto* scroll = view.AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    engine::GameObject* content = Node("Content", &view, {0, 0}, {0, 0});
    auto& crt = content->UseTransform<engine::RectTransform>();
    // Replaces the anchoring Node left: the content spans the view's width and hangs from its top
    // edge, so added height extends downwards.
    crt.SetAnchorMin({0, 1});
    crt.SetAnchorMax({1, 1});
    crt.SetPivot({0.5f, 1});
    crt.SetSizeDelta({0, 0});
    scroll->content = &crt;
    return {scroll, content};
}

VerticalScroll MakeVerticalScroll(engine::GameObject& view, float spacing) {
    VerticalScroll v = MakeScrollView(view);
    engine::GameObject* content = v.content;
    auto* layout = content->AddComponent<engine::VerticalLayoutGroup>();
    layout->spacing = spacing;
    // Without forced expansion, rows are not stretched to fill spare space.
    layout->childForceExpandHeight = false;
    layout->childForceExpandWidth = false;
    // Sets the content's height from the layout group's preferred height, which gives the scroll
    // view its range.
    content->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    return v;
}

}  // namespace UITemplate
