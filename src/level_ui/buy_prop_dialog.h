// The dialogs that sell a prop in the middle of a level.
//
// BuyPropDialog ("Prefabs/UI/GeneralPopBox/BuyPropDialog"): opened by the
// game manager when the hint or back prop is wanted with an empty bag and
// no free use. It sells a fixed bundle for gold and, while the daily ad
// allowance lasts, one prop for a rewarded video, used at once through the
// face's RewardedAdCallback. The face's CloseCallback runs when the player
// closes it.
//
// PropNotEnoughDialog ("Prefabs/UI/PropNotEnoughDialog"): opened right after
// a paid use emptied the bag; it offers the prop's first direct-purchase
// bundle for real money.
//
// Both pause the level's stopwatches with "GamePause" (sources "BuyProp",
// "PropNotEnough") and may hide the banner while open.
//
//   auto* d = SceneMgr::AddTopNode<BuyPropDialog>(kBuyPropDialogPath);
//   d->Show(PropID::Hint, REWARD_PLACE::AdHint, true, true);
#pragma once

#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/core/prop_id.h"
#include "src/economy/shop_services.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/ui/dialog_base.h"
#include "src/ui/layer_manager.h"

class MButton;

class BuyPropDialog : public Orvel::UI::Layer::LayerContent, public Orvel::Tessarine::GamePlay::IBuyPropDialog {
public:
    static constexpr float HeightWithAd = 764;
    static constexpr float HeightWithoutAd = 674;

    engine::Ref<MButton> closeBtn;
    engine::Ref<engine::Image> imgIco;
    engine::Ref<engine::Image> imgBuyIcon;
    engine::Ref<engine::Image> imgAdIcon;
    engine::Ref<engine::Text> goldTex;
    engine::Ref<engine::Text> goldPropNumTex;
    engine::Ref<engine::Text> adPropNumTex;
    engine::Ref<MButton> btnAdv;
    engine::Ref<MButton> buyBtn;
    engine::Ref<engine::Transform> tfRoot;
    engine::Ref<engine::Text> _getPropCount;

    void Show(PropID prop, REWARD_PLACE place, bool isPause, bool isHideBanner) override;
    void Init(PropID prop, REWARD_PLACE place);
    void ClickBuy(MButton* button);
    void ClickAdv(MButton* button);
    void ClickClose(MButton* button);

    REWARD_PLACE kPlace = REWARD_PLACE::None;
    PropID kPropId = PropID::Hint;
    int nCount = 0;
    int nPrice = 0;
    bool isPauseGame = false;
    bool isHideBanner = false;

protected:
    void Awake() override;
    void Start() override;

private:
    void _close();
    void OnAdResult(const std::string& result);
};

class PropNotEnoughDialog : public DialogBase, public Orvel::Tessarine::GamePlay::IPropNotEnoughDialog {
public:
    engine::Ref<engine::Image> iconImg;
    engine::Ref<engine::Text> numTex;
    engine::Ref<MButton> buyBtn;
    engine::Ref<MButton> closeBtn;
    engine::Ref<engine::Text> priceTex;
    PropID propId = PropID::Hint;
    std::shared_ptr<const DirectPurchase> _directPurchase;
    bool isPauseGame = false;
    bool isHideBanner = false;
    std::function<void(bool)> cback;

    void Show(PropID prop, bool isPause, bool isHideBanner) override;
    void ClickFull(MButton* button);
    void ClickClose(MButton* button);
    void CloseSelf(bool isBuySuccess);
    void _iAPBuySuc(const StoreInfo& info);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
