// The get-energy tab of the home ("Prefabs/UI/Team/GetEnergyLayer"): the
// lives team mates sent the player, one row each, taken one per tap into
// the energy count. Below the team unlock level, without a team or without
// gifts it shows a tip whose button switches to the team tab. The gifts are
// never stored here: every visit (and every gift taken) asks the service.
//
// A gift is refused on the device while the energy count is at the
// recovery cap or unlimited energy runs. A taken gift adds its life at once
// and announces it when its flying icon reaches the home's energy icon.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/economy/service_boxes.h"
#include "src/social/team/team_http_mgr.h"
#include "src/ui/common_boxes.h"

class MButton;
class GuestLoginControl;
enum class GuestLoginState;

class GetEnergyMaskCtl : public MaskCtl {
public:
    static GetEnergyMaskCtl* I;

protected:
    void Awake() override;
    void OnDestroy() override;
};

class GetEnergyNetworkTip : public NetworkTips {
public:
    static GetEnergyNetworkTip* I;

protected:
    void Awake() override;
    void OnDestroy() override;
};

namespace DedazAvodu {

class GetEnergyCellItem : public engine::Component {
public:
    engine::Ref<engine::Image> ImageIcon;
    engine::Ref<engine::Text> TextName;
    engine::Ref<MButton> BtnGet;
    std::string guid;
    std::function<void(const std::string&)> onReceiveSuccess;

    void InitData(const EnergysInfo::EnergyInfo& info);
    // The reply is heard beside the row: a life the service handed over
    // counts also when the row is gone by then.
    void ClickGet(MButton* button);

protected:
    void Awake() override;
};

class GetEnergyScrollView : public engine::ListView {
public:
    engine::Template cellTemplate;
    // The cell template's height.
    float itemHeight = 180;
    std::vector<EnergysInfo::EnergyInfo> infos;
    std::function<void()> onReceiveSuccess;

    void SetInfos(std::vector<EnergysInfo::EnergyInfo> list);
    // A gift was taken: its row goes, then the list is asked for again.
    void Removed(const std::string& guid);

protected:
    void Awake() override;
};

class GetEnergyLayer : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/GetEnergyLayer";

    engine::Ref<GetEnergyScrollView> pScroll;
    engine::Ref<engine::GameObject> objTips, _tips2;
    engine::Ref<MButton> BtnJoin;
    engine::Ref<engine::Text> textTips, textBtnWord;
    engine::Ref<GuestLoginControl> loginControl;

    void _EventOperation(bool isOff);
    void _MyTeamInterface();
    void _GetEnergyInterface(bool isWait);
    void _OnGetMyTeam(TeamRoot* root);
    void OnGetEnergy(EnergysRoot* root);
    void _RefreshUI(bool bIsNoTeam, bool bIsNoEnergyInfos);
    void SetTipsText(bool bIsNoEnergyInfos);
    void ClickBtnJoin(MButton* button);
    void _ClearAllEvent();
    void OnLoginState(GuestLoginState state);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace DedazAvodu
