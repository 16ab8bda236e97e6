// The leader's join-requests page: the open applications to the team,
// polled every 10 to 15 s (drawn once per page, counted from each list
// reply), with accept and reject per row. No poll goes out while a
// decision waits for its reply. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/social/team/team_layer.h"

class MButton;

namespace DedazAvodu {

class TeamJoinRequestItem : public engine::Component {
public:
    engine::Ref<engine::Text> TextName;
    engine::Ref<MButton> BtnYes, BtnNo;
    std::optional<ApplyJoinTeamInfo> applyJoinTeamInfo;
    std::function<void(bool, const std::string&)> cback;

    void InitData(const ApplyJoinTeamInfo& info);
    void OnClickBtnYes(MButton* button);
    void OnClickBtnNo(MButton* button);

protected:
    void Awake() override;
};

class TeamJoinRequestScrollView : public engine::ListView {
public:
    engine::Template rowTemplate;
    float itemHeight = 170;
    std::vector<ApplyJoinTeamInfo> infos;
    std::function<void(bool, const std::string&)> cback;

    void SetInfos(std::vector<ApplyJoinTeamInfo> list);
    void RefreshItems();

protected:
    void Awake() override;
};

class TeamJoinRequest : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamJoinRequest";

    engine::Ref<TeamJoinRequestScrollView> pScroll;
    engine::Sequence delaySeq;

    void EventOperation(bool isOff) override;
    void _ReStart();
    void _Pause();
    void _OnGetJoinTeamApplies(AppliesRoot* root);
    void _OnDecision(ServerDataRootBase* root);
    void Decide(bool agree, const std::string& guid);

    float pollSeconds() const { return _pollSeconds; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    float _pollSeconds = 10;
};

}  // namespace DedazAvodu
