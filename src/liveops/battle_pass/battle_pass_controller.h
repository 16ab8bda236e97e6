// What the start-up uses of the battle pass before its own issue builds
// it: the refresh of the cached unlocked level. The default has no battle
// pass to refresh; the battle pass installs the real one.
//
//   engine::Service<IBattlePassController>::Get().RefreshData();
#pragma once

#include "engine/core/service.h"

class IBattlePassController {
public:
    virtual ~IBattlePassController() = default;
    virtual void RefreshData() {}
};
