/*
 * Pages and dialog through which a player finds a team and joins it. A page's request goes out
 * through TeamHttpMgr and its answer comes back through DispatcherMgr to an _On handler, which
 * takes the waiting mask down first and then fills the list. A successful join travels the other
 * way by callbacks, from the dialog to the row, the list, the page and whoever set the page's
 * onJoinSuccess. Handlers are registered in Awake and removed with the same key and method in
 * OnDestroy. Callbacks hold a Ref and test it when run, because the object behind it may be gone
 * by then.
 */
#include "src/social/team/team_pages.h"

#include "engine/core/game_object.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_progress.h"
#include "src/economy/global.h"
#include "src/service/log_event.h"
#include "src/social/team/team_create.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/tween_mgr.h"

using engine::GameObject;
using engine::Ref;

namespace {

void MaskShow() {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
}
void MaskHide() {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
}

// Cuts from the first to the last character that is not white space: for "  ab " these sit at 2
// and 3, so 3 - 2 + 1 = 2 characters are kept. Text of blanks only returns early, because
// find_first_not_of then gives npos, which substr cannot start from.
std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

namespace DedazAvodu {

// ---- team row ----

void TeamItem::Awake() {
    if (MButton* b = joinBtn.get()) b->onClick.Add(engine::Bind(this, &TeamItem::_ClickJoin));
}

void TeamItem::Init(bool isJoined, const TeamInfo& info) {
    teamInfo = info;
    if (engine::Text* t = nameTex.get()) {
        // The name arrives from the service, so markup inside it is displayed as plain characters
        // and cannot restyle the row.
        t->supportRichText = false;
        t->text = info.name;
    }
    if (engine::Text* t = membersTex.get())
        t->text = engine::text::Format("{0}/{1}", info.members, cf_const::teamMaxMembers);
    if (engine::Image* img = iconImg.get()) img->sprite = TeamUtils::SpriteOf(TeamUtils::BadgeSprite(info.badge));
    // Room alone decides whether the row can be opened; being in a team already only affects the
    // dialog, through isShowJoinBtn below.
    const bool room = info.members < cf_const::teamMaxMembers;
    if (MButton* b = joinBtn.get()) b->SetInteractable(room);
    if (engine::Text* t = textJoinBtn.get()) {
        LanguageExtend::SetLBaseKey(t, room ? "Language163" : "Language322");
        LanguageExtend::SetLBy(t);
    }
    isShowJoinBtn = room && !isJoined;
}

void TeamItem::_ClickJoin(MButton*) {
    auto* dialog = SceneMgr::AddTopNode<TeamJoinDialog>(TeamJoinDialog::TemplatePath);
    if (!dialog) return;
    // The dialog can outlive this row, so its callback goes through a Ref and does nothing once
    // the row is destroyed.
    Ref<TeamItem> self(this);
    dialog->onJoinSuccess = [self] {
        if (TeamItem* row = self.get(); row && row->onJoinSuccess) row->onJoinSuccess();
    };
    dialog->Show(teamInfo, isShowJoinBtn);
}

// ---- lists of teams ----

void TeamRowsView::Awake() {
    templates = {rowTemplate};
    // The height is copied here, so changing itemHeight after Awake has no effect on the rows.
    const float h = itemHeight;
    sizeOf = [h](int) { return h; };
    Ref<TeamRowsView> self(this);
    onItemShown = [self](GameObject* item, int i) {
        TeamRowsView* list = self.get();
        if (!list || i < 0 || i >= static_cast<int>(list->datas.size())) return;
        GameObject* root = item->Find("Root");
        auto* row = root ? root->GetComponent<TeamItem>() : nullptr;
        if (!row) return;
        // Assigned and not appended, so a row that is shown again for another team still reports a
        // join once.
        row->onJoinSuccess = [self] {
            if (TeamRowsView* l = self.get(); l && l->onJoinSuccess) l->onJoinSuccess();
        };
        row->Init(list->isJoined, list->datas[static_cast<size_t>(i)]);
    };
}

void TeamRowsView::RefreshItems(bool joined, std::vector<TeamInfo> list) {
    isJoined = joined;
    // The data must be in place before Reset, since onItemShown looks each team up in datas by
    // index.
    datas = std::move(list);
    Reset(static_cast<int>(datas.size()));
}

// ---- teams page ----

void TeamList::Awake() {
    Ref<TeamList> self(this);
    if (TeamListScrollView* list = pScroll.get()) {
        list->onJoinSuccess = [self] {
            if (TeamList* page = self.get(); page && page->onJoinSuccess) page->onJoinSuccess();
        };
    }
    EventOperation(false);
}

void TeamList::OnDestroy() { EventOperation(true); }

void TeamList::EventOperation(bool isOff) {
    if (isOff) DispatcherMgr::Off(TeamHttpMgr::GETTEAMSKEY, this, &TeamList::_OnGetTeams);
    else DispatcherMgr::On(TeamHttpMgr::GETTEAMSKEY, this, &TeamList::_OnGetTeams);
}

// The flag only decides whether the mask goes up; the request is sent either way, and _OnGetTeams
// lowers the mask on success and failure alike.
void TeamList::Show(bool isWait) {
    if (isWait) MaskShow();
    TeamHttpMgr::I()->GetTeams();
}

void TeamList::_OnGetTeams(TeamListRoot* root) {
    MaskHide();
    if (!root || root->code != 1) {
        if (TeamNetworkTip::I) TeamNetworkTip::I->Show();
        return;
    }
    if (TeamListScrollView* list = pScroll.get()) list->RefreshItems(false, root->data);
}

// ---- search page ----

void TeamSearch::Awake() {
    if (MButton* b = searchBtn.get()) b->onClick.Add(engine::Bind(this, &TeamSearch::_ClickSearch));
    Ref<TeamSearch> self(this);
    if (TeamSearchScrollView* list = pScroll.get()) {
        list->onJoinSuccess = [self] {
            if (TeamSearch* page = self.get(); page && page->onJoinSuccess) page->onJoinSuccess();
        };
    }
    EventOperation(false);
}

void TeamSearch::OnDestroy() { EventOperation(true); }

void TeamSearch::EventOperation(bool isOff) {
    if (isOff) DispatcherMgr::Off(TeamHttpMgr::SEARCHKEY, this, &TeamSearch::_OnSearch);
    else DispatcherMgr::On(TeamHttpMgr::SEARCHKEY, this, &TeamSearch::_OnSearch);
}

// Sends nothing, as a search starts with the button. The mask is shared by the pages, so one still
// up from another page's request is lowered here.
void TeamSearch::Show(bool) {
    MaskHide();
    if (engine::InputField* f = inputName.get()) f->SetTextWithoutNotify("");
}

void TeamSearch::_ClickSearch(MButton*) {
    const std::string name = inputName ? Trimmed(inputName->text()) : std::string();
    // Leaving before the mask goes up matters: without a request no answer would come to take it
    // down again.
    if (name.empty()) return;
    MaskShow();
    TeamHttpMgr::I()->VagueSearch(name);
}

void TeamSearch::_OnSearch(TeamListRoot* root) {
    MaskHide();
    if (!root || root->code != 1) {
        Global::ShowMsgTip("Language55");
        return;
    }
    // The list and the tip are shown in turn, never together. With no match the old rows are not
    // rebuilt, only hidden with their list.
    const bool found = !root->data.empty();
    if (TeamSearchScrollView* list = pScroll.get()) list->gameObject()->SetActive(found);
    if (engine::Text* t = textTip.get()) {
        t->gameObject()->SetActive(!found);
        if (!found) LanguageExtend::SetLKey(t, "Language241");
    }
    if (!found) return;
    if (TeamSearchScrollView* list = pScroll.get())
        list->RefreshItems(TeamDataMgr::I().MyTeamInfo().has_value(), root->data);
}

// ---- join dialog ----

void TeamJoinDialogScrollView::RefreshItems(std::vector<MemberInfo> list) {
    TweenMgr::OwnKill(_pending);
    // The lambda shares one vector through the pointer, so copying the lambda does not copy the
    // members, and the list can be moved out when the delay ends.
    auto held = std::make_shared<std::vector<MemberInfo>>(std::move(list));
    Ref<TeamJoinDialogScrollView> self(this);
    _pending = TweenMgr::DelayCall(RefreshDelay, [self, held] {
        if (TeamJoinDialogScrollView* view = self.get()) view->SetMembers(std::move(*held));
    });
    _pending.SetId(RefreshId);
}

void TeamJoinDialogScrollView::OnDisable() {
    // A rebuild still waiting is dropped, so it cannot run on a view that has been disabled.
    TweenMgr::OwnKill(_pending);
    MemberListView::OnDisable();
}

void TeamJoinDialogScrollView::OnDestroy() {
    TweenMgr::OwnKill(_pending);
    MemberListView::OnDestroy();
}

void TeamJoinDialog::Awake() {
    DialogBase::Awake();
    if (MButton* b = joinBtn.get()) b->onClick.Add(engine::Bind(this, &TeamJoinDialog::_ClickJoin));
    Ref<TeamJoinDialog> self(this);
    if (MButton* b = closeBtn.get()) b->onClick.Add([self](MButton*) {
        if (TeamJoinDialog* d = self.get()) d->_Close(nullptr);
    });
    DispatcherMgr::On(TeamHttpMgr::GETTEAMMEMBERSKEY, this, &TeamJoinDialog::_OnGetTeamMembers);
    DispatcherMgr::On(TeamHttpMgr::JOINTEAMKEY, this, &TeamJoinDialog::_OnJoinTeam);
}

void TeamJoinDialog::OnDestroy() {
    DispatcherMgr::Off(TeamHttpMgr::GETTEAMMEMBERSKEY, this, &TeamJoinDialog::_OnGetTeamMembers);
    DispatcherMgr::Off(TeamHttpMgr::JOINTEAMKEY, this, &TeamJoinDialog::_OnJoinTeam);
    DialogBase::OnDestroy();
}

void TeamJoinDialog::Show(const TeamInfo& info, bool isShowJoinBtn) {
    teamInfo = info;
    // The pointer refers to the dialog's own copy, since info belongs to the caller and may change
    // or vanish while the dialog is open.
    if (TeamBaseInfoUI* b = baseInfoUI.get()) b->Init(&teamInfo);
    if (MButton* b = joinBtn.get()) b->SetInteractable(isShowJoinBtn);
    _Open(nullptr);
    if (MaskCtl* m = maskCtl.get()) m->Show(1.0f, true);
    TeamHttpMgr::I()->GetTeamMembers(info.id, TeamHttpMgr::GETTEAMMEMBERSKEY, -1, 50);
}

void TeamJoinDialog::_OnGetTeamMembers(MemberListRoot* root) {
    if (MaskCtl* m = maskCtl.get()) m->Hide(true);
    // A failed member request gives no message: the dialog stays open with the base information
    // that Show filled in.
    if (!root || root->code != 1) return;
    // RefreshItems takes its list by value, so root->data is still whole for the figures on the
    // next line.
    if (TeamJoinDialogScrollView* list = pScroll.get()) list->RefreshItems(root->data);
    if (TeamDataInfoUI* d = dataInfoUI.get()) d->Init(&root->data, &teamInfo);
}

void TeamJoinDialog::_ClickJoin(MButton*) {
    if (MaskCtl* m = maskCtl.get()) m->Show(1.0f, true);
    TeamHttpMgr::I()->JoinTeam(teamInfo.id);
    // Records the attempt, whatever the answer; TeamJoin is logged in _OnJoinTeam, and only for an
    // "Open" team that was joined.
    LogEvent::I().ApplyAddTeam(teamInfo.id, teamInfo.type);
}

void TeamJoinDialog::_OnJoinTeam(ServerDataRootBase* root) {
    if (MaskCtl* m = maskCtl.get()) m->Hide(true);
    // A refusal leaves the dialog open. No answer and code -1 share one tip; for other codes msg
    // selects the tip, with Language247 for a reason not listed.
    if (!root || root->code != 1) {
        if (!root || root->code == -1) Global::ShowMsgTip("Language55");
        else if (root->msg == "RequiredLevel") Global::ShowMsgTip("Language248");
        else if (root->msg == "Full") Global::ShowMsgTip("Language219");
        else Global::ShowMsgTip("Language247");
        return;
    }
    if (teamInfo.type == "Open") {
        if (onJoinSuccess) onJoinSuccess();
        LogEvent::I().TeamJoin(teamInfo.id);
    } else {
        Global::ShowMsgTip("Language242");
    }
    // Reached after a join and after a filed application alike, so both add a time, in UTC
    // seconds.
    if (DB::Team) DB::Team->AddTeamTime(engine::Clock::UtcNowSeconds());
    _Close(nullptr);
}

}  // namespace DedazAvodu
