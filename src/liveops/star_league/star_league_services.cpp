/*
 * Puts the star league behind the IStarActivityManager service slot, through a stateless forwarder
 * that hands each call on to the StarActivityManager singleton.
 */
#include "src/liveops/star_league/star_league_services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/liveops/star_league/star_activity_manager.h"

namespace StarLeague {

namespace {

class Services final : public Orvel::Tessarine::GamePlay::IStarActivityManager {
public:
    void AddPoint(int starCount) override { StarActivityManager::Instance().AddPoint(starCount); }
    void UpdateRankConfig() override { StarActivityManager::Instance().UpdateRankConfig(); }
    void RefreshActivity(bool showEnding) override { StarActivityManager::Instance().RefreshActivity(showEnding); }
    void ChangePlayerInfo() override { StarActivityManager::Instance().ChangePlayerInfo(); }
};

}  // namespace

void InstallServices() {
    // The forwarder has no members of its own, so replacing it in the slot would lose no league
    // state; that stays with the singleton.
    engine::Service<Orvel::Tessarine::GamePlay::IStarActivityManager>::Install(std::make_shared<Services>());
}

}  // namespace StarLeague
