// The store pop-up "Prefabs/UI/Store/StorePopDialog": everything sold for
// real money plus the free-gold cell paid by a rewarded video. Each product
// is a StoreItem cell bound to one catalogue row; the dialog decides which
// cells exist and show, and refreshes them when prices arrive or a shown
// product is bought. A cell shows price, name, discount, the goods and a
// gift's countdown, and starts the purchase.
//
//   IStoreDialog* store = SceneMainTop::OpenStoreDialog("NoGold", "Home", true);
//
// The gift cells come from the skin templates "StorePropGift1" and
// "StorePropGift2", the battle-pass cell from "StoreBattlePassPropGift",
// each in the current theme (IStoreCellSkins); a key without a registered
// template makes no cell. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/assets/asset_ref.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

// The store's themed cell templates, from the theme's owner. Without one,
// the normal template of each key.
class IStoreCellSkins {
public:
    virtual ~IStoreCellSkins() = default;
    // index 1 or 2.
    virtual engine::Template GetStorePropGiftItemPrefab(int index) const;
    virtual engine::Template GetBattlePassGiftItemPrefab() const;
};

class StoreItem : public engine::Component {
public:
    struct PropInfo {
        engine::Ref<engine::GameObject> obj;
        engine::Ref<engine::Image> icon;
        engine::Ref<engine::Text> numTex;
    };

    int storeIndex = -1;
    engine::Ref<engine::GameObject> discountObj;
    engine::Ref<engine::Text> discountValue;
    engine::Ref<engine::Text> nameTx, priceTex, originalPriceTex;
    engine::Ref<MButton> buyBtn;
    engine::Ref<engine::GameObject> ads, adsObj;
    engine::Ref<engine::RectTransform> itemsTran;
    std::vector<PropInfo> pInfos;
    PropInfo coinInfo, strengthInfo;
    engine::Ref<engine::Text> cdTex;
    engine::Ref<engine::Image> propsIcon;
    std::shared_ptr<StoreInfo> _storeInfo;
    int64_t _timeLeftSeconds = 0;
    float _times = 0;

    void Init(std::shared_ptr<StoreInfo> info);
    void Buy(MButton* button);

protected:
    void Update() override;
};

class StoreFreeGoldItem : public engine::Component {
public:
    engine::Ref<engine::Text> _numTex, _rewardTex, _timeLeftText;
    engine::Ref<engine::GameObject> _timeLeftRoot;
    engine::Ref<engine::Image> _buttonImage;
    float _times = 0;
    int64_t _leftTimesCache = 0;

    void InitData();
    void ClickAd(MButton* button);

protected:
    void Awake() override;
    void Update() override;

private:
    bool _open = false;
    int _reward = 0;
};

class StoreDialog : public DialogShow, public IStoreDialog {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Store/StorePopDialog";

    std::vector<engine::Ref<StoreItem>> items;
    engine::Ref<engine::GameObject> btns, content, _giftRoot, _battlePassRoot, directGiftRoot, directGoldGiftRoot;
    engine::Template directGiftPrefab, directGoldGiftPrefab;
    std::vector<int> _storeIds;
    std::vector<int> _adStoreIds;
    std::vector<engine::Ref<StoreItem>> _giftItemList;
    // One entry per icon load of a direct-purchase cell; released when the
    // dialog goes.
    std::vector<AssetRefPtr> _storeItemSpriteAssetRefs;

    StoreDialog() { isMainIconClick = true; }
    void SetCloseCallback(std::function<void()> callback) override { func_callback_close = std::move(callback); }

    void ClickClose(MButton* button) { DialogShow::ClickClose(button); }
    void ClickBtnResumePurchase(MButton* button);
    void _refresh();
    void ForceRefreshItemListUI();
    void ShowDirectItems();
    void RefreshPropGiftItems();
    void InitBattlePassItems();
    void InitGiftItems();
    void _buySucc(const StoreInfo& info);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ShowIcon(engine::Image& icon, const AssetRefPtr& ref);
    bool _collected = false;
    int _layoutAlert = 0;
};
