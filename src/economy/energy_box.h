// The two pieces of UI around energy.
//
// UpdateEnergy, the energy widget: the count, the time to the next energy
// (or the unlimited time left), an infinity mark when energy is free, and a
// button that opens the get-energy box. It follows the bag's energy changes,
// redraws on "ForceUpdate" + "Energy" and "EnergyUnlimitedTimeEnded", when
// first shown and when the application regains focus; every redraw applies
// the recovery earned meanwhile.
//
//   UpdateEnergy* widget = UpdateEnergy::Build(topBar, {-300, 0});   // on any screen
//
// EnergyBox, the get-energy box ("Prefabs/UI/GeneralPopBox/GetEnergyBox",
// layer 3): energy for gold or for a rewarded ad; after either it closes
// and runs the opener's CallBack. Too little gold closes it and opens the
// store on the "NoGold" page instead, without CallBack.
//
//   auto* box = SceneMgr::AddNode<EnergyBox>(EnergyBox::TemplatePath, 3);
//   if (box) box->CallBack = [] { GameManager::Instance()->CreateLevel(); };
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_consts.h"
#include "src/ui/dialog_base.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"

class UpdateEnergy : public engine::Component {
public:
    static constexpr const char* UnlimitedTweenId = "UpdateEnergy_Unlimited";
    static constexpr const char* NormalTweenId = "UpdateEnergy_Normal";
    // The PropID name the energy events are named after.
    static const std::string& EnergyPropName();

    engine::Ref<Language::LanguageText> _timeLeft;
    engine::Ref<engine::Text> ttNum;
    engine::Ref<engine::Text> ttTime;
    engine::Ref<engine::GameObject> infiniteIconObj;
    engine::Ref<MButton> mButton;
    engine::Tween unlimitedTw;
    engine::Tween normalTw;

    // The widget's nodes under parent, centred at pos: icon, count, time
    // line, infinity mark and the "+" button.
    static UpdateEnergy* Build(engine::GameObject* parent, glm::vec2 pos);

    // Both countdowns killed, then Refresh.
    void RefreshAll();
    void Refresh();
    void ShowUnlimitedTime(int seconds);
    void ShowNormalTime(int count);
    void UpdateText(int last, int count);
    void ClickBtn(MButton* button);

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

private:
    void KillCountdowns();
    void ShowFree(bool switchedOff);
    void ResetTimeLine();
    void SetTime(const std::string& text);
    void SetCountShown(bool shown);
};

class EnergyBox : public PopupContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GeneralPopBox/GetEnergyBox";

    engine::Ref<engine::Text> goldTex;
    engine::Ref<engine::Text> goldEnergyNumTex;
    engine::Ref<engine::Text> adEnergyNumTex;
    engine::Ref<engine::GameObject> _adButton;
    engine::Ref<engine::Image> _bg;
    engine::Ref<MButton> adBtn;
    engine::Ref<MButton> buyBtn;
    engine::Ref<MButton> closeBtn;
    // Set by the opener; runs after energy was obtained and the box closed.
    std::function<void()> CallBack;

    void ClickBtnAdv(MButton* button);
    void ClickBuy(MButton* button);
    void ClickClose(MButton* button);

protected:
    void Awake() override;
    void Start() override;

private:
    void OnAdResult(const std::string& result);
    void Granted();

    std::shared_ptr<const CommonConst> _commonconst;
};
