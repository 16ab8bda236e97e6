#include "src/app/services.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/host/host.h"
#include "engine/ui/text.h"
#include "src/assets/asset_bundle_manager.h"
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

class BundleFaultToPlayer final : public Orvel::AssetBundles::IBundleFaultReport {
public:
    void BundleFailed(const std::string& bundleName, const std::string& message) override {
        TellBundleFault(bundleName, message, engine::host::HasWindow());
    }
};

}  // namespace

void TellBundleFault(const std::string& bundleName, const std::string& message, bool window) {
    if (!window) {
        std::fprintf(stderr, "shelfgame: %s\n", message.c_str());
        std::fflush(stderr);
        return;
    }
    const std::string text = "The game's files are damaged (\"" + bundleName + "\"). Reinstall the game to repair them.";
    // The box's body is 780 wide and fits its text down to size 28.
    Global::CreateMsgBoxDialog(engine::Text::Wrap(text, 36, 780), nullptr, false, "");
}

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
    engine::Service<Orvel::AssetBundles::IBundleFaultReport>::Install(std::make_shared<BundleFaultToPlayer>());
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Install(std::make_shared<GameManagerLevelStart>());
    engine::Service<Orvel::Tessarine::GamePlay::IReviveController>::Install(ReviveController::Service());
}

}  // namespace App
