/*
 * Shows the pending applications to join a team and lets the player accept or refuse them. The
 * page fetches the list in Start, and each answer refills the scroll view and restarts a looping
 * timer that fetches again. A click travels from the row through the list's callback to Decide,
 * which stops the timer and raises the mask until an answer comes. A successful decision leads to
 * a new fetch, whose answer lowers the mask and resumes the polling.
 */
#include "src/social/team/team_join_request.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/global.h"
#include "src/ui/mbutton.h"

using engine::GameObject;
using engine::Ref;

namespace DedazAvodu {

// ---- row ----

void TeamJoinRequestItem::Awake() {
    if (MButton* b = BtnYes.get()) b->onClick.Add(engine::Bind(this, &TeamJoinRequestItem::OnClickBtnYes));
    if (MButton* b = BtnNo.get()) b->onClick.Add(engine::Bind(this, &TeamJoinRequestItem::OnClickBtnNo));
}

void TeamJoinRequestItem::InitData(const ApplyJoinTeamInfo& info) {
    // The row keeps its own copy, so a click still has its GUID after the list's infos are
    // replaced.
    applyJoinTeamInfo = info;
    if (engine::Text* t = TextName.get()) {
        // An applicant chooses this name, so markup in it is shown as plain characters.
        t->supportRichText = false;
        t->text = info.JoinTeamApply.UserName;
    }
}

void TeamJoinRequestItem::OnClickBtnYes(MButton*) {
    if (applyJoinTeamInfo && cback) cback(true, applyJoinTeamInfo->JoinTeamApply.GUID);
}

void TeamJoinRequestItem::OnClickBtnNo(MButton*) {
    if (applyJoinTeamInfo && cback) cback(false, applyJoinTeamInfo->JoinTeamApply.GUID);
}

// ---- list ----

void TeamJoinRequestScrollView::Awake() {
    templates = {rowTemplate};
    const float h = itemHeight;
    // The height is captured by value; changing itemHeight later does not alter the row size.
    sizeOf = [h](int) { return h; };
    Ref<TeamJoinRequestScrollView> self(this);
    onItemShown = [self](GameObject* item, int i) {
        TeamJoinRequestScrollView* list = self.get();
        if (!list || i < 0 || i >= static_cast<int>(list->infos.size())) return;
        GameObject* root = item->Find("Root");
        auto* row = root ? root->GetComponent<TeamJoinRequestItem>() : nullptr;
        if (!row) return;
        // Each row copies the callback when it is shown, so the list's cback must be set before
        // its infos are.
        row->cback = list->cback;
        row->InitData(list->infos[static_cast<size_t>(i)]);
    };
}

void TeamJoinRequestScrollView::SetInfos(std::vector<ApplyJoinTeamInfo> list) {
    // The reply's data was copied into the parameter and is moved on from there, leaving the
    // envelope whole for other listeners.
    infos = std::move(list);
    RefreshItems();
}

void TeamJoinRequestScrollView::RefreshItems() { Reset(static_cast<int>(infos.size())); }

// ---- page ----

void TeamJoinRequest::Awake() {
    EventOperation(false);
    // Drawn once per page: 10 to 15 whole seconds.
    _pollSeconds = static_cast<float>(engine::Random::Range(10, 16));
    delaySeq = engine::Sequence::Create();
    delaySeq.AppendInterval(_pollSeconds);
    delaySeq.AppendCallback([] { TeamHttpMgr::I()->GetJoinTeamApplies(); });
    delaySeq.SetLoops(-1).SetId("TeamJoinRequest_Delay");
    // Held until the first answer restarts it, so the timer does not run alongside the fetch made
    // in Start.
    delaySeq.Pause();
}

void TeamJoinRequest::Start() {
    TeamHttpMgr::I()->GetJoinTeamApplies();
    Ref<TeamJoinRequest> self(this);
    if (TeamJoinRequestScrollView* list = pScroll.get()) {
        list->cback = [self](bool agree, const std::string& guid) {
            if (TeamJoinRequest* page = self.get()) page->Decide(agree, guid);
        };
    }
}

void TeamJoinRequest::OnDestroy() {
    // The sequence loops without end and its callback does not depend on the page, so it would
    // keep fetching after the page is gone.
    delaySeq.Kill(false);
    EventOperation(true);
}

void TeamJoinRequest::EventOperation(bool isOff) {
    if (isOff) {
        DispatcherMgr::Off(TeamHttpMgr::GETJOINTEAMAPPLIESKEY, this, &TeamJoinRequest::_OnGetJoinTeamApplies);
        DispatcherMgr::Off(TeamHttpMgr::AGREEJOINTEAMAPPLYKEY, this, &TeamJoinRequest::_OnDecision);
        DispatcherMgr::Off(TeamHttpMgr::REJECTJOINTEAMAPPLYKEY, this, &TeamJoinRequest::_OnDecision);
    } else {
        DispatcherMgr::On(TeamHttpMgr::GETJOINTEAMAPPLIESKEY, this, &TeamJoinRequest::_OnGetJoinTeamApplies);
        DispatcherMgr::On(TeamHttpMgr::AGREEJOINTEAMAPPLYKEY, this, &TeamJoinRequest::_OnDecision);
        DispatcherMgr::On(TeamHttpMgr::REJECTJOINTEAMAPPLYKEY, this, &TeamJoinRequest::_OnDecision);
    }
}

void TeamJoinRequest::_ReStart() { delaySeq.Restart(); }

void TeamJoinRequest::_Pause() { delaySeq.Pause(); }

void TeamJoinRequest::_OnGetJoinTeamApplies(AppliesRoot* root) {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    // Done before the code is checked, so a failed fetch also lowers the mask and is tried again,
    // while the old rows stay. With a draw of 12, an answer at second 3 puts the next fetch at
    // second 15.
    _ReStart();
    if (!root || root->code != 1) return;
    if (TeamJoinRequestScrollView* list = pScroll.get()) list->SetInfos(root->data);
}

void TeamJoinRequest::Decide(bool agree, const std::string& guid) {
    _Pause();
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
    if (agree) TeamHttpMgr::I()->AgreeJoinTeamApply(guid);
    else TeamHttpMgr::I()->RejectJoinTeamApply(guid);
}

void TeamJoinRequest::_OnDecision(ServerDataRootBase* root) {
    if (root && root->code == 1) {
        // The mask stays up and the timer paused here; the answer to this fetch takes care of
        // both.
        TeamHttpMgr::I()->GetJoinTeamApplies();
        return;
    }
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    _ReStart();
    // A missing envelope or code -1 shows Language55, any other failing code, such as 0,
    // Language321.
    Global::ShowMsgTip(root && root->code != -1 ? "Language321" : "Language55");
}

}  // namespace DedazAvodu
