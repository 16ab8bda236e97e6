// The team page a player without a team sees: an invitation to join one.
// The team list, search and create pages replace it as they come.
#pragma once

#include "src/social/team/team_layer.h"

class TeamNoTeamPage : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamList";

    // Nothing to load: a busy mask left by the layer goes.
    void Show(bool isWait) override;
};
