// The home's team tab ("Prefabs/UI/Team/TeamLayer"): it makes sure a login
// exists, asks whether the player is in a team, shows the page buttons that
// fit (no team: teams, create, search; member: search, my team, board;
// leader: my team, join requests, board), keeps one team page loaded at a
// time under tfLayerRoot and polls the player's team every 10 s, so an
// accepted application or a removal is noticed while the tab is open. On
// "Change_Module_Event" it drops its own and its page's reply listeners.
//
// A page is a TeamPage component on the root of the template its button
// names (sMsg); the layer reaches it only through these virtuals and the
// callbacks it sets. A button whose template is not registered does nothing.
//
// Also here: the shared team busy mask TeamMaskCtl::I, the team network tip
// TeamNetworkTip::I and TeamUtils::ShowFlayItemAnim. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "src/economy/service_boxes.h"
#include "src/social/team/team_http_mgr.h"
#include "src/ui/common_boxes.h"

class MButton;
class GuestLoginControl;
enum class GuestLoginState;

// The full-screen busy mask of the team pages; every page shows it as
// Show(1.0f, true).
class TeamMaskCtl : public MaskCtl {
public:
    static TeamMaskCtl* I;

protected:
    void Awake() override;
    void OnDestroy() override;
};

class TeamNetworkTip : public NetworkTips {
public:
    static TeamNetworkTip* I;

protected:
    void Awake() override;
    void OnDestroy() override;
};

namespace TeamUtils {

// The loaded sprite of a resource path ("Sprites/TeamIcon/team-icon-3").
std::string SpriteOf(const std::string& path);

// Flies a copy of "Effect/Prop" with the prop's icon from origin to dest in
// root's local plane; at the end cback (if any) runs and the copy goes.
// Without the three transforms cback runs at once.
void ShowFlayItemAnim(engine::Transform* root, engine::Transform* originTransform, engine::Transform* destTransform,
                      int propID, std::function<void()> cback);

}  // namespace TeamUtils

// What the layer needs of a team page.
class TeamPage : public engine::Component {
public:
    // The list and search pages: a join of an open team succeeded.
    std::function<void()> onJoinSuccess;
    // The create page: the team is made.
    std::function<void()> onCreateSucc;
    // The my-team page: the player left the team.
    std::function<void()> onLevelCallback;

    // Shown by the layer; isWait: the busy mask while the first request runs.
    virtual void Show(bool /*isWait*/) {}
    // A fresh team record arrived.
    virtual void RefreshTeamUI() {}
    // Adds (false) or removes (true) the page's reply listeners.
    virtual void EventOperation(bool /*isOff*/) {}
};

namespace DedazAvodu {

class TeamLayer : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamLayer";
    static constexpr float LoopSeconds = 10.0f;

    enum class functionType { Team = 0, CreateTeam = 1, search = 2, MyTeam = 3, JoinRequest = 4, Board = 5 };

    engine::Ref<engine::GameObject> tfLayerRoot;
    engine::Ref<engine::GameObject> unlockTipObj;
    engine::Ref<GuestLoginControl> loginControl;
    engine::Ref<MButton> teamsBtn, createTeamBtn, searchBtn, myTeamBtn, joinRequestBtn, boardBtn;

    engine::Ref<engine::GameObject> lastPage;
    engine::Ref<MButton> lastBtn;
    engine::Sequence delaySeq;
    // The page shown, by its function; at most one is set.
    std::array<engine::Ref<TeamPage>, 6> pages;

    TeamPage* Page(functionType f) const { return pages[static_cast<size_t>(f)].get(); }
    bool locked() const { return _locked; }

    void _MyTeamInterface();
    void _GetTeamMembersInterface(bool isWait, const std::string& teamId);
    void _ImmediatelyExecuteLoopMyTeamInterface();
    engine::GameObject* _Execute(MButton* btn);
    void _ShowBtns(bool isJoined, bool isLeader);
    void _EnterTeamsPage(bool isWait, MButton* btn);
    void _EnterCreateTeamPage(MButton* btn);
    void _EnterSearchPage(MButton* btn);
    void _EnterBoardPage(bool isWait, MButton* btn);
    void _EnterMyTeamPage(MButton* btn);
    void _EnterJoinRequestPage(MButton* btn);
    void _OnMyTeamOwn(TeamRoot* envelope);
    void _OnMyTeam(TeamRoot* envelope);
    void _OnMyTeamMembers(MemberListRoot* envelope);
    void _EventOperation(bool isOff);
    void _ClearAllEvent();
    void OnLoginState(GuestLoginState state);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Opens the page of btn as function f; null when nothing changed.
    TeamPage* Enter(functionType f, MButton* btn);
    void RestartLoop();
    void ShowFailure();
    void JoinedFromList();
    void Created();
    void Left();
    bool _locked = false;
    bool _listening = false;
};

}  // namespace DedazAvodu
