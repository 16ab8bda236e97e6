// What the start-up uses of the star activity before its own issue builds
// it: the rank-table selection after each configuration load. The default
// has no activity to update; the activity installs the real one.
//
//   engine::Service<IStarActivityManager>::Get().UpdateRankConfig();
#pragma once

#include "engine/core/service.h"

class IStarActivityManager {
public:
    virtual ~IStarActivityManager() = default;
    virtual void UpdateRankConfig() {}
};
