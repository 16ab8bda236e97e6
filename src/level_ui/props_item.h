// UIPropsItem: the level HUD's button of one prop (hint or back). It shows
// one of four looks — locked (lock badge and "Level N"), free (free badge
// with the free uses left), count (bag count) or empty (add badge) — greys
// out while the game does not allow the prop, and lays the back prop's
// cool-down fill over the icon. A click asks the game manager to use the
// prop; a successful use raises UIPropsItem::UsePropEvent.
//
//   UIPropsItem* hint = UIPropsItem::Build(hudRoot, PropID::Hint, "HintProp", {-160, 120});
//   subs.Subscribe<UIPropsItem::UsePropEvent>([](UIPropsItem::UsePropEvent* e) { ... e->PropID() ... });
//
// The HUD is built once and reused, so the buttons live as long as it.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/core/event_system.h"
#include "src/core/prop_id.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/game.h"

class MButton;

class UIPropsItem : public engine::Component, public Orvel::EventSystem::IEventSender {
public:
    class UsePropEvent : public Orvel::EventSystem::EventBase<::PropID> {
    public:
        ::PropID PropID() const { return Field1(); }
    };

    // The button as the HUD template places it: a 190 x 190 rect under
    // parent at pos (anchored at the parent's centre), clicks bound.
    static UIPropsItem* Build(engine::GameObject* parent, ::PropID id, const std::string& name, glm::vec2 pos);

    ::PropID _propID = ::PropID::Hint;
    engine::Ref<engine::Image> _icon;
    engine::Ref<engine::Image> _iconMask;
    engine::Ref<engine::Text> _count;
    engine::Ref<engine::Image> _lock;
    engine::Ref<engine::Text> _levelLimit;
    engine::Ref<engine::Image> _addIcon;
    engine::Ref<engine::Image> _ratioMask;
    engine::Ref<engine::Image> _free;
    engine::Ref<engine::Text> _freeCountText;

    bool IsUnlock() const { return _isUnlocked; }
    int GetUnlockLevel() const;
    void UpdateStatus(int newCount);
    void UpdatePropCount(Orvel::Tessarine::GamePlay::AddFreeProp kind);
    void OnClick();
    void OnUsed();
    void OnUsableUpdate(bool usable);
    void UpdatePropInfo(Orvel::Tessarine::GamePlay::GameLoadedEvent* e);
    void UpdateFreePropInfo(Orvel::Tessarine::GamePlay::Game::FreePropNumberChange* e);
    void OnPropChange(int oldCount, int newCount);

    bool Usable() const { return _usable; }
    float CdTime() const { return _cdTime; }
    int FreeCount() const { return _freeCount; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnButton(MButton* button);
    std::string Key(const char* prefix, const char* suffix) const;

    bool _usable = false;
    float _cdTime = 0;
    int _unlockLevel = 0;
    int _freeCount = 0;
    bool _isUnlocked = false;
    Orvel::EventSystem::EventSubscriber _subscriber;
};
