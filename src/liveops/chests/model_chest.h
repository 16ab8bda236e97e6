// The model chest (the star chest): fills with the stars the player holds.
// DB::Chest.Id names the current "ModelChest" row; once the star balance
// reaches its CompletedNum the chest can be claimed: the claim pays the
// row's rewards, spends the whole star balance and draws a new chest at
// random from the table.
//
//   std::shared_ptr<const ModelChest> row = ModelChestControl::GetNowModelChest();
//   chest->ClickBtnGet(button);
//
// The claim marks the chest received and spends the stars before the
// rewards dialog grants the goods, all in one step: a process killed while
// that dialog is open comes back to a new chest with the goods granted
// once.
#pragma once

#include <memory>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/ui/mbutton.h"

class ModelChestControl : public engine::Component {
public:
    static constexpr const char* HomeTemplatePath = "Prefabs/UI/Chests/ModelChestHome";

    engine::Ref<engine::SkeletonAnimation> anim;
    engine::Ref<engine::Text> valueTex;
    engine::Ref<engine::Image> imgProgress;
    bool isInGame = false;
    std::shared_ptr<const ModelChest> _modelChest;

    // The current row, drawing a new one when none is chosen, the chosen one
    // is gone from the table or was claimed; null for an empty table.
    static std::shared_ptr<const ModelChest> GetNowModelChest();

    void Refresh();
    void Add(int num);
    void SetSumStar(int value);
    void ClickBtnGet(MButton* button);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ShowValues();
    void ShowAnimation();
};
