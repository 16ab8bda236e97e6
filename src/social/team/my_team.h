// The member's own team: the my-team page (badge, name, member count, the
// member list polled every 10 to 15 s, drawn once per page), its member
// rows (also used by the join dialog), the info dialog with leave and, for
// the leader, edit, and the leader's kick pop-up over a member row,
// confirmed through the common message box, and a kick confirmation dialog
// of its own. The team and its members live
// in TeamDataMgr; every reply is stored there. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/social/team/team_layer.h"
#include "src/ui/common_boxes.h"
#include "src/ui/dialog_base.h"

class MButton;
class TeamBaseInfoUI;
class TeamDataInfoUI;

namespace DedazAvodu {

class MyTeamMemberItem : public engine::Component {
public:
    static constexpr float LeaderNameY = 28;

    // 0 the others, 1 the player's own row.
    std::vector<std::string> itemBgs, _itemTextBgs;
    // Tints of the same two backgrounds (white when missing).
    std::vector<glm::vec4> itemBgTints, _itemTextBgTints;
    std::vector<std::string> indexIcons;  // places 1 to 3
    std::vector<glm::vec4> _textColors;   // at least five
    engine::Ref<engine::Text> textIndex, textName, textLeader, _textHelp, _textLevel, textHelpCnt, textLevelCnt;
    engine::Ref<engine::Image> itemBg, imageIndex, _helpBg, _levelBg;
    engine::Ref<MButton> button;

    int index = 0;
    std::optional<MemberInfo> memberInfo;

    void InitData(int i, const MemberInfo& info);
    void UpdateInfo();
    void OnClick(MButton* b);
    // "Player" and the id's first eight characters without an account name.
    static std::string ShownName(const MemberInfo& info);

protected:
    void Awake() override;
};

// A recycling list of member rows over members (the cell's "Root" holds
// the row).
class MemberListView : public engine::ListView {
public:
    engine::Template rowTemplate;
    float itemHeight = 170;
    std::vector<MemberInfo> members;

    void SetMembers(std::vector<MemberInfo> list);

protected:
    void Awake() override;
};

class MyTeamScrollView : public MemberListView {
public:
    // From TeamDataMgr's member list.
    void RefreshItems();
};

class MyTeam : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/MyTeam";

    engine::Ref<engine::GameObject> teamObj;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::Text> teamName, memberCount;
    engine::Ref<MButton> BtnInfo;
    engine::Ref<MyTeamScrollView> pScroll;
    engine::Sequence delaySeq;
    bool isDirectCall = false;

    void Show(bool isWait) override;
    void RefreshTeamUI() override;
    void EventOperation(bool isOff) override;
    void _MyTeamInterface();
    void _GetTeamMembersInterface(bool isWait);
    void _RefreshMembersUI();
    void OnClickBtnInfo(MButton* button);
    void _OnMyTeam(TeamRoot* root);
    void _OnMyTeamMembers(MemberListRoot* root);
    void _OnKick();

    float pollSeconds() const { return _pollSeconds; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    float _pollSeconds = 10;
};

class TeamMemberKick : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/DedazAvodu/TeamMemberKick";

    engine::Ref<engine::GameObject> ImaggeBg;
    engine::Ref<MButton> kickBtn;
    std::string userId, userName;

    void Show(const std::string& id, const std::string& name, engine::Transform* row);
    void OnClickKick(MButton* button);
    void _OnKickTeam(ServerDataRootBase* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};

// A kick confirmation of its own: the message's key is bound in the
// template and filled with the member's name. The kick itself confirms
// through the common message box; this dialog is kept for the layouts that
// want a dedicated one.
class KickTipsDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/DedazAvodu/KickTipsDialog";

    engine::Ref<engine::Text> textTitle, textMsg;
    engine::Ref<MButton> yesBtn, noBtn;
    std::function<void()> callback;

    void InitData(const std::string& userName, std::function<void()> cback);
    void OnClickYes(MButton* button);
    void OnClickNo(MButton* button);

protected:
    void Awake() override;
};

}  // namespace DedazAvodu

class MyTeamInfoDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/DedazAvodu/MyTeamInfoDialog";

    engine::Ref<TeamBaseInfoUI> baseInfoUI;
    engine::Ref<TeamDataInfoUI> dataInfoUI;
    engine::Ref<MButton> leaveBtn, updateBtn, closeBtn;
    engine::Ref<MaskCtl> maskCtl;
    std::function<void()> onUpdateCallback, onLevelCallback;

    void Show();
    void _ClickLeave(MButton* button);
    void _ClickUpdate(MButton* button);
    void _ClickClose(MButton* button);
    void _OnLeaveTeam(DedazAvodu::ServerDataRootBase* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};
