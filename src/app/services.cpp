#include "src/app/services.h"

#include <memory>

#include "engine/core/service.h"
#include "src/config/data_cfg.h"
#include "src/core/time_manager.h"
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

}  // namespace

void InstallServices() {
    engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<ServerTimeRequest>());
    engine::Service<ILanguageSource>::Install(std::make_shared<SegmentLanguageSource>());
}

}  // namespace App
