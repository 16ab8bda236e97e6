/*
 * Drives the team tab as a chain of replies: a finished sign-in leads to the my-team request,
 * whose reply either opens the team list or asks for the members, and the member reply opens the
 * board. Each request names the dispatcher event that brings back its answer, so Awake registers
 * the listeners before Start begins the sign-in. A repeating request, held until the first answer
 * has arrived, then watches for changes. Page changes pass through _Execute, which drops the old
 * page before loading the next. The handlers compare each reply with the team record kept in
 * TeamDataMgr.
 */
#include "src/social/team/team_layer.h"

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/ui/graphic.h"
#include "src/assets/load_mgr.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event.h"
#include "src/service/own_server_login.h"
#include "src/social/ranking/rank_name_dialog.h"
#include "src/ui/fly_item.h"
#include "src/ui/mbutton.h"

using engine::GameObject;
using engine::Ref;

// ---- shared pieces ----

TeamMaskCtl* TeamMaskCtl::I = nullptr;

void TeamMaskCtl::Awake() {
    MaskCtl::Awake();
    I = this;
}

void TeamMaskCtl::OnDestroy() {
    // Clears the pointer only while it still names this mask; if a newer one woke before this one
    // was destroyed, the newer registration survives.
    if (I == this) I = nullptr;
    MaskCtl::OnDestroy();
}

TeamNetworkTip* TeamNetworkTip::I = nullptr;

void TeamNetworkTip::Awake() {
    NetworkTips::Awake();
    I = this;
}

void TeamNetworkTip::OnDestroy() {
    if (I == this) I = nullptr;
}

namespace {

// These helpers do nothing while no mask or tip object exists, so the reply handlers can call them
// without checking.
void MaskShow() {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
}
void MaskHide() {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
}
void TipShow() {
    if (TeamNetworkTip::I) TeamNetworkTip::I->Show();
}

}  // namespace

namespace TeamUtils {

// A sprite that fails to load yields the path itself, so the caller gets no other sign of the
// failure.
std::string SpriteOf(const std::string& path) {
    std::optional<LoadMgr::Asset> sprite = LoadMgr::LoadSprite(path);
    return sprite ? sprite->name : path;
}

void ShowFlayItemAnim(engine::Transform* root, engine::Transform* originTransform, engine::Transform* destTransform,
                      int propID, std::function<void()> cback) {
    // Nothing to fly between: what waits for the arrival happens now.
    if (!root || !originTransform || !destTransform) {
        if (cback) cback();
        return;
    }
    // Origin and target may hang under different parents, so both world positions are converted to
    // root's local space; the target keeps only x and y.
    const glm::vec3 start = root->InverseTransformPoint(originTransform->position());
    const glm::vec3 end = root->InverseTransformPoint(destTransform->position());
    GameObject* copy = LoadMgr::LoadRes("Effect/Prop", root->gameObject());
    FlyItem* item = copy ? copy->GetComponent<FlyItem>() : nullptr;
    // Covers a failed load as well as a prefab without FlyItem. In the second case the copy
    // already exists and has to be destroyed here, because no flight will end and do it.
    if (!item) {
        if (copy) engine::Destroy(copy);
        if (cback) cback();
        return;
    }
    if (auto* image = copy->GetComponent<engine::Image>()) image->sprite = SpriteOf("Sprites/Icon/prop" + std::to_string(propID));
    // The copy may be gone before the flight ends, for instance with its parent, so the lambda
    // holds a Ref and checks it before destroying.
    Ref<GameObject> flying(copy);
    item->Fly2D(root, start, glm::vec2(end.x, end.y), [flying, cback] {
        if (cback) cback();
        if (GameObject* f = flying.get()) engine::Destroy(f);
    });
}

}  // namespace TeamUtils

// ---- layer ----

namespace DedazAvodu {

void TeamLayer::Awake() {
    const int level = DB::User ? DB::User->GetCurrentLevel() : 1;
    // Decided once: a player at exactly teamUnlockLv gets in, and a level gained while the tab
    // exists does not unlock it. OnDestroy relies on the same flag to know whether there is
    // anything to undo.
    _locked = level < cf_const::teamUnlockLv;
    if (GameObject* tip = unlockTipObj.get()) tip->SetActive(_locked);
    if (_locked) return;

    _EventOperation(false);
    DispatcherMgr::On("Change_Module_Event", this, &TeamLayer::_ClearAllEvent);

    // The interval stands before the callback, so a started loop sends its first request after 10
    // s, then at 20 s, 30 s and so on.
    delaySeq = engine::Sequence::Create();
    delaySeq.AppendInterval(LoopSeconds);
    delaySeq.AppendCallback([] { TeamHttpMgr::I()->GetMyTeam("TeamLayer_Loop_MyTeam"); });
    delaySeq.SetLoops(-1).SetId("TeamLayer_Delay");
    // Held here until a good my-team or member reply calls RestartLoop.
    delaySeq.Pause();

    // The callbacks below can fire after the layer is destroyed, so they capture this Ref and test
    // it instead of using a raw pointer.
    Ref<TeamLayer> self(this);
    if (GuestLoginControl* login = loginControl.get()) {
        login->onLogin = [self](GuestLoginState state) {
            if (TeamLayer* layer = self.get()) layer->OnLoginState(state);
        };
    }
    // Skips a missing button, so a template without one of the six still works for the rest.
    auto bind = [self](MButton* button, std::function<void(TeamLayer&, MButton*)> enter) {
        if (!button) return;
        button->onClick.Add([self, enter](MButton* b) {
            if (TeamLayer* layer = self.get()) enter(*layer, b);
        });
    };
    bind(teamsBtn.get(), [](TeamLayer& l, MButton* b) { l._EnterTeamsPage(true, b); });
    bind(createTeamBtn.get(), [](TeamLayer& l, MButton* b) { l._EnterCreateTeamPage(b); });
    bind(searchBtn.get(), [](TeamLayer& l, MButton* b) { l._EnterSearchPage(b); });
    bind(myTeamBtn.get(), [](TeamLayer& l, MButton* b) { l._EnterMyTeamPage(b); });
    bind(joinRequestBtn.get(), [](TeamLayer& l, MButton* b) { l._EnterJoinRequestPage(b); });
    bind(boardBtn.get(), [](TeamLayer& l, MButton* b) { l._EnterBoardPage(true, b); });
}

void TeamLayer::Start() {
    // Also below the unlock level: the guest sign-in still starts.
    if (GuestLoginControl* login = loginControl.get()) login->Login();
}

void TeamLayer::OnDestroy() {
    if (_locked) return;
    DispatcherMgr::Off("Change_Module_Event", this, &TeamLayer::_ClearAllEvent);
    delaySeq.Kill(false);
    delaySeq = {};
    _EventOperation(true);
}

// Start raises the mask and Success leaves it up while the follow-up requests run; Fail lowers it
// and shows the network tip.
void TeamLayer::OnLoginState(GuestLoginState state) {
    switch (state) {
        case GuestLoginState::Start:
            MaskShow();
            break;
        case GuestLoginState::Fail:
            MaskHide();
            TipShow();
            break;
        case GuestLoginState::Success: {
            // Without an account record, or when IsEditorName is false, the name dialog comes
            // first. Both of its callbacks end in the same my-team request, so the chain goes on
            // however the dialog is left.
            if (DB::Account && DB::Account->IsEditorName()) {
                _MyTeamInterface();
                break;
            }
            Ref<TeamLayer> self(this);
            RankNameDialog::Show(
                [self] {
                    // Closing keeps the name shown so far as the player's own.
                    if (DB::Account) DB::Account->Name(DB::Account->GetName());
                    if (TeamLayer* layer = self.get()) layer->_MyTeamInterface();
                },
                [self] {
                    if (TeamLayer* layer = self.get()) layer->_MyTeamInterface();
                });
            break;
        }
    }
}

// The two branches must list the same events and handlers. After a module change, OnDestroy runs
// the removal a second time.
void TeamLayer::_EventOperation(bool isOff) {
    if (isOff) {
        _listening = false;
        DispatcherMgr::Off("TeamLayer_Loop_MyTeam", this, &TeamLayer::_OnMyTeamOwn);
        DispatcherMgr::Off("TeamLayer_MyTeam", this, &TeamLayer::_OnMyTeam);
        DispatcherMgr::Off("TeamLayer_MyTeamMembers", this, &TeamLayer::_OnMyTeamMembers);
    } else {
        _listening = true;
        DispatcherMgr::On("TeamLayer_Loop_MyTeam", this, &TeamLayer::_OnMyTeamOwn);
        DispatcherMgr::On("TeamLayer_MyTeam", this, &TeamLayer::_OnMyTeam);
        DispatcherMgr::On("TeamLayer_MyTeamMembers", this, &TeamLayer::_OnMyTeamMembers);
    }
}

void TeamLayer::_ClearAllEvent() {
    _EventOperation(true);
    if (GuestLoginControl* login = loginControl.get()) login->EventOperation(true);
    for (const Ref<TeamPage>& page : pages)
        if (TeamPage* p = page.get()) p->EventOperation(true);
    Authentication::OwnServerLogin::Instance()->AbortGuestSignIn();
}

void TeamLayer::_MyTeamInterface() { TeamHttpMgr::I()->GetMyTeam("TeamLayer_MyTeam"); }

// An empty teamId falls back to the stored team; with neither, no request goes out.
void TeamLayer::_GetTeamMembersInterface(bool /*isWait*/, const std::string& teamId) {
    std::string id = teamId;
    if (id.empty() && TeamDataMgr::I().MyTeamInfo()) id = TeamDataMgr::I().MyTeamInfo()->id;
    if (id.empty()) return;
    TeamHttpMgr::I()->GetTeamMembers(id, "TeamLayer_MyTeamMembers", -1, 50);
}

void TeamLayer::_ImmediatelyExecuteLoopMyTeamInterface() {
    // Starts the interval over, so with 3 s left the loop's next request comes 10 s after this one
    // and not 3 s after it. A paused loop stays paused.
    if (delaySeq.IsPlaying()) delaySeq.Restart();
    TeamHttpMgr::I()->GetMyTeam("TeamLayer_Loop_MyTeam");
}

void TeamLayer::RestartLoop() {
    // Tests IsActive and not IsPlaying, because it also has to start the sequence that Awake left
    // paused.
    if (delaySeq.IsActive()) delaySeq.Restart();
}

void TeamLayer::ShowFailure() {
    MaskHide();
    TipShow();
}

void TeamLayer::_OnMyTeam(TeamRoot* root) {
    if (!root || root->code != 1) return ShowFailure();
    TeamDataMgr::I().MyTeamInfo(root->hasData ? std::optional<TeamInfo>(root->data) : std::nullopt);
    // With a team, the buttons and the page wait for the member reply, where the leader check is
    // made. Without one, no second request is needed and the teams page opens here.
    if (root->hasData) {
        _GetTeamMembersInterface(false, root->data.id);
        return;
    }
    RestartLoop();
    _ShowBtns(false, false);
    _EnterTeamsPage(false, teamsBtn.get());
}

// Reached from the first my-team reply and also from the loop, when a team has newly appeared. The
// list is stored before IsLeader is read, and the result picks the buttons and the logged status.
void TeamLayer::_OnMyTeamMembers(MemberListRoot* root) {
    if (!root || root->code != 1) return ShowFailure();
    RestartLoop();
    TeamDataMgr::I().MyTeamMemberInfos(root->data);
    const bool isLeader = TeamDataMgr::I().IsLeader();
    _ShowBtns(true, isLeader);
    _EnterBoardPage(false, boardBtn.get());
    LogEvent::I().setTeamStatus(isLeader ? LogEvent::TeamStatus::Leader : LogEvent::TeamStatus::Member);
}

void TeamLayer::_OnMyTeamOwn(TeamRoot* root) {
    // A failed poll is dropped without mask or tip; the loop simply asks again.
    if (!root || root->code != 1) return;
    TeamDataMgr& data = TeamDataMgr::I();
    if (root->hasData) {
        // Has to stand before the record is stored on the next line. In the other order a newly
        // accepted player would look like an old member, and the buttons would not change.
        if (!data.MyTeamInfo()) _GetTeamMembersInterface(false, root->data.id);
        data.MyTeamInfo(root->data);
        if (TeamPage* p = Page(functionType::MyTeam)) p->RefreshTeamUI();
        if (TeamPage* p = Page(functionType::Board)) p->RefreshTeamUI();
        return;
    }
    // No team before and none now, so the open page is left alone. Past this line the player has
    // lost the team since the last reply, and both stored records are cleared before the teams
    // page opens.
    if (!data.MyTeamInfo()) return;
    data.MyTeamInfo(std::nullopt);
    data.MyTeamMemberInfos(std::nullopt);
    _ShowBtns(false, false);
    _EnterTeamsPage(true, teamsBtn.get());
    LogEvent::I().setTeamStatus(LogEvent::TeamStatus::Player);
}

void TeamLayer::_ShowBtns(bool isJoined, bool isLeader) {
    auto show = [](const Ref<MButton>& b, bool on) {
        if (MButton* button = b.get()) button->gameObject()->SetActive(on);
    };
    show(teamsBtn, !isJoined);
    show(createTeamBtn, !isJoined);
    show(searchBtn, !isLeader);
    show(myTeamBtn, isJoined);
    show(joinRequestBtn, isJoined && isLeader);
    show(boardBtn, isJoined);
}

GameObject* TeamLayer::_Execute(MButton* btn) {
    // Entering the page already open changes nothing, so a reply handler that asks for the current
    // page does not reload it.
    if (!btn || btn == lastBtn.get()) return nullptr;
    // A page not built yet: nothing changes.
    if (btn->sMsg.empty() || !engine::Template::Find(btn->sMsg)) {
        engine::LogInfo("TeamLayer: no page at " + btn->sMsg);
        return nullptr;
    }
    // The whole array is emptied before the old page is destroyed, so Page() cannot return it and
    // at most one entry is set afterwards.
    for (Ref<TeamPage>& page : pages) page = nullptr;
    if (GameObject* last = lastPage.get()) engine::Destroy(last);
    if (MButton* last = lastBtn.get()) last->SetInteractable(true);
    btn->SetInteractable(false);
    lastBtn = btn;
    GameObject* page = LoadMgr::LoadRes(btn->sMsg, tfLayerRoot ? tfLayerRoot.get() : gameObject());
    lastPage = page;
    return page;
}

TeamPage* TeamLayer::Enter(functionType f, MButton* btn) {
    GameObject* go = _Execute(btn);
    if (!go) return nullptr;
    TeamPage* page = go->GetComponent<TeamPage>();
    // Stores null when the loaded object has no TeamPage; the object stays loaded, and the callers
    // skip their set-up.
    pages[static_cast<size_t>(f)] = page;
    return page;
}

// Someone who joins from a list is a plain member, hence false for the leader flag. The poll sent
// right away then checks this against the server's record.
void TeamLayer::JoinedFromList() {
    _ShowBtns(true, false);
    _EnterBoardPage(true, boardBtn.get());
    _ImmediatelyExecuteLoopMyTeamInterface();
}

void TeamLayer::Created() {
    // Needs the new team's record to be stored before the callback runs; otherwise buttons and
    // page stay as they are.
    if (!TeamDataMgr::I().MyTeamInfo()) return;
    _ShowBtns(true, true);
    _EnterBoardPage(true, boardBtn.get());
    _ImmediatelyExecuteLoopMyTeamInterface();
}

void TeamLayer::Left() {
    _ShowBtns(false, false);
    _EnterTeamsPage(true, teamsBtn.get());
}

void TeamLayer::_EnterTeamsPage(bool isWait, MButton* btn) {
    TeamPage* page = Enter(functionType::Team, btn);
    if (!page) return;
    Ref<TeamLayer> self(this);
    // Set before Show, so the callback is in place when the page starts its work.
    page->onJoinSuccess = [self] {
        if (TeamLayer* l = self.get()) l->JoinedFromList();
    };
    page->Show(isWait);
}

void TeamLayer::_EnterCreateTeamPage(MButton* btn) {
    TeamPage* page = Enter(functionType::CreateTeam, btn);
    if (!page) return;
    Ref<TeamLayer> self(this);
    page->onCreateSucc = [self] {
        if (TeamLayer* l = self.get()) l->Created();
    };
    page->Show(false);
}

void TeamLayer::_EnterSearchPage(MButton* btn) {
    TeamPage* page = Enter(functionType::search, btn);
    if (!page) return;
    Ref<TeamLayer> self(this);
    page->onJoinSuccess = [self] {
        if (TeamLayer* l = self.get()) l->JoinedFromList();
    };
    page->Show(false);
}

void TeamLayer::_EnterMyTeamPage(MButton* btn) {
    TeamPage* page = Enter(functionType::MyTeam, btn);
    if (!page) return;
    Ref<TeamLayer> self(this);
    page->onLevelCallback = [self] {
        if (TeamLayer* l = self.get()) l->Left();
    };
    page->Show(false);
}

// Uses _Execute directly and calls SetActive in place of Show, since TeamJoinRequest does not
// override Show and starts through its own component methods.
void TeamLayer::_EnterJoinRequestPage(MButton* btn) {
    GameObject* go = _Execute(btn);
    if (!go) return;
    pages[static_cast<size_t>(functionType::JoinRequest)] = go->GetComponent<TeamPage>();
    go->SetActive(true);
}

void TeamLayer::_EnterBoardPage(bool isWait, MButton* btn) {
    TeamPage* page = Enter(functionType::Board, btn);
    if (page) page->Show(isWait);
}

}  // namespace DedazAvodu
