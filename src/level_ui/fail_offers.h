// The consecutive-failure offers: the box "Prefabs/UI/ConsecutiveFailBox"
// (the gear's pack with its items and price, buy, and a close that gives the
// level up) and the banner "Prefabs/UI/ConsecutiveFailBanner" (the same pack
// on a strip). Both sell through the store's purchase flow.
//
//   SceneMgr::AddTopNode<ConsecutiveFailBox>(ConsecutiveFailBox::TemplatePath);   // over a lost level
//
// A gear below 1 or a pack without a store entry shows no offer: the box
// closes itself and the banner hides. Every way out of the box latches.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/economy/shop_services.h"
#include "src/level_ui/prop_item.h"
#include "src/ui/dialog_base.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"

class ConsecutiveFailBox : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/ConsecutiveFailBox";

    engine::Ref<MButton> _buyButton;
    engine::Ref<MButton> _closeButton;
    engine::Ref<engine::Text> _price;
    engine::Ref<Language::LanguageText> _des;
    std::vector<engine::Ref<PropItem>> _propItems;
    engine::Ref<engine::GameObject> _itemPart1;
    std::vector<std::string> _bgSprites;
    engine::Ref<engine::Image> _bg;
    std::shared_ptr<const ::Gift> _giftInfo;
    std::shared_ptr<StoreInfo> _storeInfo;

    void BuyConsecutiveFailGift(MButton* button);
    void ClosePop(MButton* button);
    void BuySuccess(StoreInfo info);
    static bool SortCompare(int a, int b) { return a > b; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    bool _closing = false;
};

class ConsecutiveFailBanner : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/ConsecutiveFailBanner";

    engine::Ref<MButton> _buyButton;
    engine::Ref<engine::Text> _price;
    engine::Ref<DialogBase> _closeDialge;
    std::vector<engine::Ref<engine::GameObject>> _backgrounds;
    std::vector<engine::Ref<engine::Transform>> _showRoot;
    engine::Template _propItem;
    engine::Ref<engine::Transform> _root;
    std::shared_ptr<const ::Gift> _giftInfo;
    std::shared_ptr<StoreInfo> _storeInfo;

    void BuyConsecutiveFailGift(MButton* button);
    void BuySuccess();

protected:
    void Awake() override;
    void OnDestroy() override;
};
