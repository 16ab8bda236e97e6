// Level-wide typed events that the level builder, the game manager and the
// failure dialog raise around a running level (the model's own events are
// nested in Game, Collector and ShelfBase).
//
//   EventDispatcher::DispatchEvent(builder, Witness<LevelDoorOpenEndEvent>::_, true);
//   subs.Subscribe<GameLoseEvent>([](GameLoseEvent*) { HideGuide(); });
#pragma once

#include "src/core/event_system.h"

namespace Orvel::Tessarine::GamePlay {

// The views of a new level have loaded and the level is playing.
class GameLoadedEvent : public Orvel::EventSystem::EventBase<> {};

// The loading door has opened.
class LevelDoorOpenEndEvent : public Orvel::EventSystem::EventBase<bool> {
public:
    // The level is entered for the first time.
    bool NewLevel() const { return Field1(); }
};

// A revive has finished; NewLevel is always false.
class LevelReviveEvent : public Orvel::EventSystem::EventBase<bool> {
public:
    bool NewLevel() const { return Field1(); }
};

// The game manager has stopped a lost level.
class GameLoseEvent : public Orvel::EventSystem::EventBase<> {};

}  // namespace Orvel::Tessarine::GamePlay
