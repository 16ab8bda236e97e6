// The gift pop-up "Prefabs/UI/Gift/<PopPrefab>": one gift's title, item
// cells, price with the crossed-out old price, an optional countdown, buy
// and close. Every gift offer opens it through GiftPop::pop.
//
//   GiftPop::pop(true, gift, *storeInfo, true, [] { ... });   // onClose runs when it closes
//
// Closing emits "Popup_Closed" (the home pop-up queue goes on); destruction
// emits "Update_Account" (the home gift buttons refresh).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/economy/shop_services.h"
#include "src/economy/store_ref.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

class GiftPopItem : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Gift/GiftPopItem";
    engine::Ref<engine::Image> iconIma;
    engine::Ref<engine::Text> valueTex;
    void Init(int propId, int value);
};

class GiftPop : public DialogBase {
public:
    static constexpr const char* TemplateFolder = "Prefabs/UI/Gift/";
    // The prefab names the shipped gifts use; each is one registered template.
    static const char* const* PrefabNames();

    static engine::Ref<GiftPop>& ins();
    static void pop(bool isAutoPop, std::shared_ptr<const ::Gift> gift, const StoreInfo& storeInfo, bool isShowTime,
                    std::function<void()> onClose = {});
    // "HH:MM:SS" of whole hours (more than two digits when needed), minutes and seconds.
    static std::string CountdownText(double secondsLeft);

    void init(bool isAutoPop, std::shared_ptr<const ::Gift> gift, const StoreInfo& storeInfo, bool isShowTime);
    void closeClick(MButton* button);
    void buyClick(MButton* button);
    void close(bool isBuyClose);
    void ForceClose();

    engine::Ref<engine::GameObject> cellItem;
    engine::Ref<engine::Transform> pGridLayout;
    engine::Ref<engine::Text> titleTex;
    engine::Ref<engine::Text> priceTxt;
    engine::Ref<engine::Text> priceOldTxt;
    engine::Ref<engine::Text> timerTxt;
    engine::Ref<MButton> _closeBtn;
    engine::Ref<MButton> buyBtn;

    std::shared_ptr<const ::Gift> _gift;
    std::shared_ptr<StoreInfo> _storeInfo;
    bool _isAutoPop = false;
    bool _isShowTime = false;
    int64_t _timeLeftSeconds = 0;
    float _times = 0;
    bool _isForceClose = false;
    bool isBuyClose = false;
    std::function<void()> func_close;

protected:
    void Update() override;
    void OnClose() override;
    void OnDestroy() override;

private:
    bool Counting() const;
    bool _closed = false;
};

// IGiftPop over GiftPop::pop.
class GiftPopService : public IGiftPop {
public:
    void pop(bool isAutoPop, int giftId, const StoreInfo& storeInfo, bool isShowTime,
             std::function<void()> onClose = {}) override;
};
