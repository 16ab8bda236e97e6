#include "src/ui/ui_template.h"

namespace UITemplate {

engine::RectTransform& Stretch(engine::GameObject& go) {
    engine::RectTransform& rt = go.UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    return rt;
}

engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size, glm::vec2 pos) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    engine::RectTransform& rt = go->UseTransform<engine::RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return go;
}

}  // namespace UITemplate
