// What the team pages use of the home screen, which sits above them: the
// currency icons that rewards fly to and the switch to the team tab. The
// app installs the real one; the default has no icons (a reward then lands
// without its flight) and switches nothing.
//
//   engine::Service<ITeamHome>::Get().ClickBtnTeam();
#pragma once

#include "engine/core/service.h"
#include "engine/core/transform.h"

class ITeamHome {
public:
    virtual ~ITeamHome() = default;
    virtual engine::Transform* GoldIcon() { return nullptr; }
    virtual engine::Transform* EnergyIcon() { return nullptr; }
    virtual void ClickBtnTeam() {}
};
