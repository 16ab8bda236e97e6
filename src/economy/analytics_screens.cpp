/*
 * Answers which layer and content the player sees, and sends an event for a button's clicks; the
 * layer queries use the manager only if it exists, so asking never creates it.
 */
#include "src/economy/analytics_screens.h"

#include "engine/core/delegate.h"
#include "engine/core/game_object.h"
#include "src/service/log_event.h"
#include "src/ui/layer_manager.h"

using Orvel::UI::Layer::LayerManager;

bool LayerScreenFacts::IsLayerVisible(int layer) const {
    LayerManager* manager = LayerManager::Existing();
    return manager && manager->IsLayerVisible(layer);
}

std::string LayerScreenFacts::CurrentContentName(int layer) const {
    LayerManager* manager = LayerManager::Existing();
    if (!manager) return {};
    auto* controller = manager->GetLayerController(layer);
    // A missing manager, controller or content gives an empty name, so callers must accept one.
    auto* content = controller ? controller->CurrentContent() : nullptr;
    return content ? content->gameObject()->name() : std::string();
}

void LogEventButtonClick::Awake() {
    _mButton = gameObject()->GetComponent<MButton>();
    if (MButton* button = _mButton.get()) button->onClick.Add(engine::Bind(this, &LogEventButtonClick::SendEvent));
}

void LogEventButtonClick::SendEvent(MButton* /*button*/) {
    LogEvent::I().Track(_type).Add("Type", _position).CommonAttr(false).NowMoneyAndPropCount().Send(false);
}
