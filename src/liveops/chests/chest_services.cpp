#include "src/liveops/chests/chest_services.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "src/level_ui/victory_dialog.h"
#include "src/liveops/chests/level_chest.h"
#include "src/liveops/chests/model_chest.h"

namespace Chests {

namespace {

// The victory dialog's level chest goes into its box row, in place of the
// row's plain chest picture; it then lays the dialog out itself.
class LevelChestInVictory final : public ILevelChest {
public:
    void OnVictoryStarted(VictoryControl& dialog) override {
        engine::RectTransform* box = dialog.BoxContentTf.get();
        engine::GameObject* element =
            box ? engine::Instantiate(LevelChestControl::VictoryTemplatePath, box->gameObject()) : nullptr;
        if (!element) {
            ILevelChest::OnVictoryStarted(dialog);
            return;
        }
        if (engine::GameObject* plain = box->gameObject()->Find("ChestIcon")) plain->SetActive(false);
    }
};

class ModelChestRow final : public IModelChestControl {
public:
    std::shared_ptr<const ::ModelChest> GetNowModelChest() const override { return ModelChestControl::GetNowModelChest(); }
};

}  // namespace

void InstallServices() {
    engine::Service<ILevelChest>::Install(std::make_shared<LevelChestInVictory>());
    engine::Service<IModelChestControl>::Install(std::make_shared<ModelChestRow>());
}

}  // namespace Chests
