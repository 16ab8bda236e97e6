// The store promotion's announcement box "StoreMultipleComing": its text,
// from its own language key, shows the promotion's multiplier
// (cf_const::storeMultiple + 1), and its button leads to the shop. The
// promotion's record (DB::StoreMultipleActivity) only stores; the shop
// refreshes its list on "StoreMultipleActivityStatusUpdated".
//
//   SceneMgr::AddTopNode<StoreMultipleComing>(StoreMultipleComing::TemplatePath);
//
// The shop is opened through IStoreMultipleShop, installed by src/app (the
// home tab bar's shop tab).
#pragma once

#include "engine/core/service.h"
#include "engine/ui/text.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

class IStoreMultipleShop {
public:
    virtual ~IStoreMultipleShop() = default;
    virtual void ClickBtnShop() {}
};

class StoreMultipleComing : public PopupContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Store/StoreMultipleComing";
    static constexpr const char* EventStatusUpdated = "StoreMultipleActivityStatusUpdated";

    engine::Ref<engine::Text> _multiple;

    void JumpStore(MButton* button);
    void OnClickClose(MButton* button);

protected:
    void Start() override;
};
