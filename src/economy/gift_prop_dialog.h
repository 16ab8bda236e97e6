// The prop-gift panel "Prefabs/Gift/GiftPropDialog": one gift as a set of
// purchasable rows, each listing the gift's items with its dollar price and
// a buy button; a locked row shows the tip bubble "Prefabs/Gift/GiftTipsDialog"
// below its buy button instead of buying.
//
//   auto* panel = SceneMgr::AddTopNode<GiftPropDialog>(GiftPropDialog::TemplatePath);
//   panel->_gift = gift;                        // before its first frame
//   panel->func_close = [] { ... };
//
// A purchase of the panel's store row rebuilds every row.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/economy/store_ref.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

class GiftTipsDialog : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/Gift/GiftTipsDialog";
    engine::Ref<engine::RectTransform> ImaggeBg;
    engine::Ref<engine::Text> TextTips;

    // The bubble 60 units below tf, in the tip's own space.
    void Show(engine::Transform* tf);
    void OnClickClose(MButton* button);
};

class GiftPropDialogItem : public engine::Component {
public:
    engine::Ref<engine::GameObject> ImageMore, ImageLock, ImageBuy;
    engine::Ref<engine::Text> priceTxt;
    engine::Ref<engine::GameObject> cellItem;
    engine::Ref<engine::Transform> tfItemsRoot;
    engine::Ref<MButton> BtnBuy;

    std::shared_ptr<const ::Gift> _gift;
    std::shared_ptr<StoreInfo> _storeInfo;
    // true while a purchase is being started, false when it did not start
    // or the wait timed out; called only when set.
    std::function<void(bool)> stopCloseCallback;
    bool bIsUnlock = true;

    void Init(std::shared_ptr<const ::Gift> gift, int stroreIndex);
    void UpdateItems();
    void ClearItems();
    void UpdateStatus();
    void Buy(MButton* btn);

protected:
    void Awake() override;
};

class GiftPropDialog : public DialogShow {
public:
    static constexpr const char* TemplatePath = "Prefabs/Gift/GiftPropDialog";
    static engine::Ref<GiftPropDialog>& ins();

    std::vector<engine::Ref<GiftPropDialogItem>> items;
    engine::Ref<engine::Text> timerTxt;
    engine::Ref<engine::Text> titleTex;
    std::shared_ptr<const ::Gift> _gift;
    int _storeId = 0;
    engine::Tween tw;
    std::function<void()> func_close;

    void UpdateItems();
    void OnBuySuccess(StoreInfo storeInfo);
    void ClickClose(MButton* button);
    void Close();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
