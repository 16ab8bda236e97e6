// The home top bar: energy, gold, the star total, the settings button
// with its red dot (shown while the player has no social sign-in) and the
// store button, which presses the shop tab when there is one to press.
// OpenStoreDialog is the one store pop-up the game reuses while it exists.
//
//   IStoreDialog* store = SceneMainTop::OpenStoreDialog("NoGold", "Home", true);
//
// Main thread only.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "src/economy/shop_services.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"

class UpdateEnergy;
class UpdateProp;
class SceneMainBottom;

class SceneMainTop : public engine::Component {
public:
    static constexpr const char* StorePopDialogPath = "Prefabs/UI/Store/StorePopDialog";

    engine::Ref<UpdateEnergy> pEnergy;
    engine::Ref<UpdateProp> pPropGold;
    engine::Ref<SceneMainBottom> sceneMainBottom;
    engine::Ref<engine::Text> _allStarCount;
    engine::Ref<engine::GameObject> _redDot;
    engine::Ref<MButton> btnSetting;
    engine::Ref<MButton> btnStore;
    int _nPlatformID = -1;
    static engine::Ref<Orvel::UI::Layer::LayerContent>& _storeDialog();

    // 0 Facebook, 1 Google, 2 Apple, -1 a guest.
    static int GetPlatformID();

    void ClickSettings();
    void OpenStoreBox();
    void OnStoreButtonClick(MButton* button);
    // Null when the store pop-up cannot be built.
    static IStoreDialog* OpenStoreDialog(const std::string& openType, const std::string& openWay, bool isMaxLevel);
    void UpdateData();
    void UpdateRedDot();
    void ShowStarCount();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
