// Finding a team: the teams page (the service's list, fetched each time
// the page is shown), the search page (teams whose name holds the typed
// text) and the join dialog with the team's figures and members. A full
// team's row cannot be opened; a player already in a team may look but not
// join. Joining an "Open" team makes the player a member at once and
// reaches the team layer through the pages' onJoinSuccess; a "Close" team
// only files an application for its leader. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/social/team/my_team.h"
#include "src/social/team/team_layer.h"
#include "src/ui/common_boxes.h"
#include "src/ui/dialog_base.h"

class MButton;
class TeamBaseInfoUI;
class TeamDataInfoUI;

namespace DedazAvodu {

class TeamItem : public engine::Component {
public:
    engine::Ref<engine::Image> iconImg;
    engine::Ref<engine::Text> nameTex, membersTex;
    engine::Ref<MButton> joinBtn;
    engine::Ref<engine::Text> textJoinBtn;

    TeamInfo teamInfo;
    bool isShowJoinBtn = false;
    std::function<void()> onJoinSuccess;

    void Init(bool isJoined, const TeamInfo& info);
    void _ClickJoin(MButton* button);

protected:
    void Awake() override;
};

// The rows of teams of both pages.
class TeamRowsView : public engine::ListView {
public:
    engine::Template rowTemplate;
    float itemHeight = 200;
    std::vector<TeamInfo> datas;
    bool isJoined = false;
    std::function<void()> onJoinSuccess;

    void RefreshItems(bool joined, std::vector<TeamInfo> list);

protected:
    void Awake() override;
};

class TeamListScrollView : public TeamRowsView {};
class TeamSearchScrollView : public TeamRowsView {};

class TeamList : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamList";

    engine::Ref<TeamListScrollView> pScroll;

    void Show(bool isWait) override;
    void EventOperation(bool isOff) override;
    void _OnGetTeams(TeamListRoot* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};

class TeamSearch : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamSearch";

    engine::Ref<engine::Text> textTip;
    engine::Ref<engine::InputField> inputName;
    engine::Ref<MButton> searchBtn;
    engine::Ref<TeamSearchScrollView> pScroll;

    void Show(bool isWait) override;
    void EventOperation(bool isOff) override;
    void _ClickSearch(MButton* button);
    void _OnSearch(TeamListRoot* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};

class TeamJoinDialogScrollView : public MemberListView {
public:
    static constexpr const char* RefreshId = "DelayCall_RefreshItems_TeamJoinDialog";
    static constexpr float RefreshDelay = 0.1f;

    // Rebuilt 0.1 s later; a newer list in the meantime wins.
    void RefreshItems(std::vector<MemberInfo> list);

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Tween _pending;
};

class TeamJoinDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/DedazAvodu/TeamJoinDialog";

    engine::Ref<TeamBaseInfoUI> baseInfoUI;
    engine::Ref<TeamDataInfoUI> dataInfoUI;
    engine::Ref<TeamJoinDialogScrollView> pScroll;
    engine::Ref<MButton> joinBtn, closeBtn;
    engine::Ref<MaskCtl> maskCtl;
    TeamInfo teamInfo;
    std::function<void()> onJoinSuccess;

    void Show(const TeamInfo& info, bool isShowJoinBtn);
    void _ClickJoin(MButton* button);
    void _OnGetTeamMembers(MemberListRoot* root);
    void _OnJoinTeam(ServerDataRootBase* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace DedazAvodu
