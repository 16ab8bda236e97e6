// What the start-up uses of the battle pass before its own issue builds
// it: the refresh of the cached unlocked level, and the two events the
// home page hears. The default has no battle
// pass to refresh; the battle pass installs the real one.
//
//   engine::Service<IBattlePassController>::Get().RefreshData();
#pragma once

#include "engine/core/service.h"
#include "src/core/event_system.h"

// The pass's data changed; the home entrance refreshes.
class UpdateBattlePassEvent : public Orvel::EventSystem::EventBase<> {};
// The home's guide entry opened: the guide starts on the entrance.
class GuidStartEvent : public Orvel::EventSystem::EventBase<> {};

class IBattlePassController {
public:
    virtual ~IBattlePassController() = default;
    virtual void RefreshData() {}
};
