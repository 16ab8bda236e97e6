// The UI side of the analytics: which layer the player is looking at, for
// the reports that name it ("OpenUI", "OpenWay"), and the button component
// that reports its clicks. Both need the UI layers and the analytics facade,
// which meet first here.
//
//   engine::Service<IScreenFacts>::Install(std::make_shared<LayerScreenFacts>());   // start-up
//   auto* report = button->gameObject()->AddComponent<LogEventButtonClick>();
//   report->_type = "Items_Shop_Click"; report->_position = "Hint";             // template data
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "src/service/log_event_neighbours.h"
#include "src/ui/mbutton.h"

// The layer manager's layers, without creating the manager.
class LayerScreenFacts final : public IScreenFacts {
public:
    bool IsLayerVisible(int layer) const override;
    std::string CurrentContentName(int layer) const override;
};

// On a button of a screen template: each click sends the event _type with
// Type = _position, the level and the bag's gold and prop counts.
class LogEventButtonClick : public engine::Component {
public:
    std::string _type;
    std::string _position;

    void SendEvent(MButton* button);

protected:
    // Finds the button on the same object; without one it does nothing.
    void Awake() override;

private:
    engine::Ref<MButton> _mButton;
};
