#include "src/app/star_league_home.h"

#include <memory>

#include "engine/core/service.h"
#include "src/home/home_neighbours.h"
#include "src/liveops/star_league/star_activity_http_manager.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "src/liveops/star_league/star_league_services.h"

namespace {

// The home page's refresh, join box and entrance, and the debug tools'
// commands. The tools' "AI add points", "clear" and "spawn" do nothing:
// the opponents score only by the run's time.
class HomeStarActivity final : public IHomeStarActivity {
public:
    void RefreshActivity(bool isHome) override { StarActivityManager::Instance().RefreshActivity(isHome); }
    void CheckIsOpenStarActivityView() override { StarActivityManager::Instance().CheckIsOpenStarActivityView(); }
    bool IsActivityOpen(bool isHome) const override { return StarActivityManager::Instance().IsActivityOpen(isHome); }
    void ApplyRandomName(int count) override { StarActivityHttpManager::Instance().ApplyRandomName(count); }
    void StartNewIssues() override { StarActivityManager::Instance().StartNewIssues(); }
};

}  // namespace

void InstallStarLeague() {
    StarLeague::InstallServices();
    engine::Service<IHomeStarActivity>::Install(std::make_shared<HomeStarActivity>());
}
