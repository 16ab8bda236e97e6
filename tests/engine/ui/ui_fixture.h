// Small builders for UI tests: a canvas that fills the screen and boxes
// placed by their lower-left corner in their parent's rect, so at scale 1 a
// box's numbers are its screen pixels. Recorders log the events they get as
// "tag.kind".
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_data.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace uitest {

using Log = std::vector<std::string>;

inline engine::GameObject* MakeCanvas(const std::string& name, int order = 0) {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<engine::Canvas>()->sortingOrder = order;
    go->AddComponent<engine::CanvasScaler>();  // 1080 x 1920 reference
    return go;
}

// A rect child; with an Image when image is true.
inline engine::GameObject* MakeBox(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                   float h, bool image = true) {
    auto* go = engine::GameObject::Create(name, parent);
    auto& rt = go->UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetSizeDelta({w, h});
    rt.SetAnchoredPosition({x, y});
    if (image) go->AddComponent<engine::Image>();
    return go;
}

inline engine::RectTransform& RT(engine::GameObject* go) { return go->UseTransform<engine::RectTransform>(); }

struct Recorder : engine::Component,
                  engine::IPointerDownHandler,
                  engine::IPointerUpHandler,
                  engine::IPointerClickHandler {
    Recorder(Log* out, std::string name) : log(out), tag(std::move(name)) {}
    void OnPointerDown(engine::PointerEventData&) override { log->push_back(tag + ".down"); }
    void OnPointerUp(engine::PointerEventData&) override { log->push_back(tag + ".up"); }
    void OnPointerClick(engine::PointerEventData&) override { log->push_back(tag + ".click"); }
    Log* log;
    std::string tag;
};

struct DragRecorder : engine::Component,
                      engine::IBeginDragHandler,
                      engine::IDragHandler,
                      engine::IEndDragHandler,
                      engine::IDropHandler {
    DragRecorder(Log* out, std::string name) : log(out), tag(std::move(name)) {}
    void OnBeginDrag(engine::PointerEventData&) override { log->push_back(tag + ".begin"); }
    void OnDrag(engine::PointerEventData&) override { log->push_back(tag + ".drag"); }
    void OnEndDrag(engine::PointerEventData&) override { log->push_back(tag + ".end"); }
    void OnDrop(engine::PointerEventData&) override { log->push_back(tag + ".drop"); }
    Log* log;
    std::string tag;
};

inline std::string Join(const Log& log) {
    std::string out;
    for (auto& s : log) out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace uitest
