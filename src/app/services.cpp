#include "src/app/services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"
#include "src/economy/global.h"
#include "src/config/user_label_getters.h"
#include "src/core/time_manager.h"
#include "src/data/data_neighbours.h"
#include "src/data/db.h"
#include "src/data/user_label_records.h"
#include "src/economy/analytics_screens.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_analytics.h"
#include "src/gameplay/level_start.h"
#include "src/level_ui/revive_controller.h"
#include "src/service/document_sender.h"
#include "src/service/label_analytics.h"
#include "src/service/log_event_neighbours.h"
#include "src/service/server_time_request.h"
#include "src/ui/ui_services.h"

namespace App {

namespace {

// Language files through the configuration reader, so a user segment's
// replacement files count.
class SegmentLanguageSource final : public ILanguageSource {
public:
    std::optional<std::string> LoadText(const std::string& path) override { return DataCfg::LoadText(path); }
};

class BagPropCounts final : public IPropCounts {
public:
    int GetProp(PropID id) const override { return DB::Bag ? DB::Bag->GetProp(id) : 0; }
};

// The start-up's "build the next level" through the game manager.
class GameManagerLevelStart final : public Orvel::Tessarine::GamePlay::ILevelStart {
public:
    void CreateLevel() override { Orvel::Tessarine::GamePlay::GameManager::Instance()->CreateLevel(); }
    void RestoreOrNewLevel() override { Orvel::Tessarine::GamePlay::GameManager::Instance()->RestoreOrNewLevel(); }
};

}  // namespace

void InstallServices() {
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<ServerTimeRequest>());
    engine::Service<Orvel::UserLabel::IUserLabelRecords>::Install(std::make_shared<DataCenter::UserLabelRecords>());
    engine::Service<Orvel::Tessarine::GamePlay::ILevelAnalytics>::Install(
        std::make_shared<Orvel::Tessarine::GamePlay::LevelAnalytics>());
    Orvel::UserLabel::UserLabelGetters::SetAnalytics(std::make_shared<LabelAnalytics>());
    engine::Service<IScreenFacts>::Install(std::make_shared<LayerScreenFacts>());
    engine::Service<ILanguageSource>::Install(std::make_shared<SegmentLanguageSource>());
    engine::Service<IPropCounts>::Install(std::make_shared<BagPropCounts>());
    engine::Service<DataCenter::IDocumentSender>::Install(std::make_shared<DocumentSender>());
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Install(std::make_shared<GameManagerLevelStart>());
    engine::Service<Orvel::Tessarine::GamePlay::IReviveController>::Install(ReviveController::Service());
}

}  // namespace App
