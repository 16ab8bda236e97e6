// The home strip "Prefabs/Gift/ButtonsBox": one button per current gift
// (high grade, low grade, level), each with the countdown of its time on
// offer; a tap opens the gift's pop-up.
//
//   GiftButtonsBox::Create(&page->transform());   // once; later calls keep the live box
//
// It refreshes on "Update_Account" (a pop-up closing, a gift bought) and
// each time it becomes active.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/economy/store_ref.h"
#include "src/ui/mbutton.h"

enum class GiftButtonType : int { HighGradeGift = 1, LowGradeGift = 2, LevelGift = 3 };

class GiftButton : public engine::Component {
public:
    GiftButtonType giftButtonType = GiftButtonType::HighGradeGift;
    engine::Ref<engine::Text> timerTxt;
    engine::Ref<MButton> openBtn;
    engine::Ref<engine::Image> icon;
    std::shared_ptr<const ::Gift> _gift;
    std::shared_ptr<StoreInfo> _storeInfo;
    int64_t _timeLeftSeconds = 0;
    float _times = 0;

    void init(std::shared_ptr<const ::Gift> gift);
    void openClick(MButton* button);

protected:
    void Awake() override;
    void Update() override;
};

class GiftButtonsBox : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/Gift/ButtonsBox";
    static engine::Ref<GiftButtonsBox>& ins();
    static GiftButtonsBox* Create(engine::Transform* tfRoot);
    static void BuyCallBack(const StoreInfo& storeInfo);

    engine::Ref<engine::Transform> tfContent;
    engine::Ref<engine::GameObject> cellGift;
    engine::Ref<GiftButton> _highGift;
    engine::Ref<GiftButton> _lowGift;
    engine::Ref<GiftButton> _levelGift;

    void RefreshButton();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
};
