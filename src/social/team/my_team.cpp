/*
 * Draws the player's own team and lets its leader remove members. Show uses TeamDataMgr when both
 * the team and its members are stored there; otherwise it asks for the team, and that reply asks
 * for the members. Each good member reply restarts the timer that asks for them again. A confirmed
 * kick is answered to the pop-up, which emits an event that makes the page pause the timer and
 * reload. Leaving clears both stored records before the caller's callback runs.
 */
#include "src/social/team/my_team.h"

#include <array>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/economy/global.h"
#include "src/service/log_event.h"
#include "src/social/team/team_create.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using engine::GameObject;
using engine::Ref;

namespace {

// The first two are reply keys handed to TeamHttpMgr. The third is a local event, emitted by the
// kick pop-up and heard by the page.
constexpr const char* kMyTeamKey = "MyTeam_MyTeam";
constexpr const char* kMembersKey = "MyTeam_MyTeamMembers";
constexpr const char* kKickEvent = "MyTeam_Kick";

// Empty without an account record, in which case no row with a real id counts as the player's own.
std::string OwnUserId() { return DB::Account ? DB::Account->Userid() : std::string(); }

void MaskShow() {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
}
void MaskHide() {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
}

// For text typed by players: rich text is off, so tags in a name show as plain characters.
void Plain(engine::Text* label, const std::string& text) {
    if (!label) return;
    label->supportRichText = false;
    label->text = text;
}

void Tint(engine::Text* label, const std::vector<glm::vec4>& colors, size_t i) {
    // A colour list that is too short leaves the label's colour as it was.
    if (label && i < colors.size()) label->color = colors[i];
}

}  // namespace

namespace DedazAvodu {

// ---- member row ----

void MyTeamMemberItem::Awake() {
    if (MButton* b = button.get()) b->onClick.Add(engine::Bind(this, &MyTeamMemberItem::OnClick));
}

std::string MyTeamMemberItem::ShownName(const MemberInfo& info) {
    if (!info.projection.Account.name.empty()) return info.projection.Account.name;
    // substr stops at the end of a shorter id, so nothing is thrown: "1234567890" gives
    // "Player12345678" and "abc" gives "Playerabc".
    return "Player" + info.userId.substr(0, 8);
}

void MyTeamMemberItem::InitData(int i, const MemberInfo& info) {
    index = i;
    // Keeps a copy, because a later tap needs the member even if the list has been replaced
    // meanwhile.
    memberInfo = info;
    UpdateInfo();
}

void MyTeamMemberItem::UpdateInfo() {
    if (!memberInfo) return;
    const MemberInfo& m = *memberInfo;
    // The index counts from zero: 0 to 2 show a place icon, while index 3 shows the text "4".
    const bool top = index >= 0 && index < 3;
    if (engine::Image* icon = imageIndex.get()) {
        icon->gameObject()->SetActive(top);
        if (top && static_cast<size_t>(index) < indexIcons.size()) icon->sprite = indexIcons[static_cast<size_t>(index)];
    }
    if (engine::Text* t = textIndex.get()) {
        t->gameObject()->SetActive(!top);
        t->text = std::to_string(index + 1);
    }
    const bool own = m.userId == OwnUserId();
    const bool leader = m.projection.Team.IsLeader;
    if (engine::Text* t = textLeader.get()) t->gameObject()->SetActive(leader);
    if (engine::Text* t = textName.get()) {
        const glm::vec3 p = t->transform().localPosition();
        // Only y changes. Setting it back to 0 for ordinary members matters because a reused row
        // may have shown the leader before.
        t->transform().SetLocalPosition({p.x, leader ? LeaderNameY : 0.0f, p.z});
    }
    const size_t bg = own ? 1 : 0;
    if (engine::Image* img = itemBg.get(); img && bg < itemBgs.size()) {
        img->sprite = itemBgs[bg];
        if (bg < itemBgTints.size()) img->color = itemBgTints[bg];
    }
    // Colour slots: the name and captions use 0, or 1 in the player's own row; the counts use 0 or
    // 2; the leader label uses 3 or 4.
    Tint(textLeader.get(), _textColors, own ? 4 : 3);
    for (engine::Text* t : {textName.get(), _textHelp.get(), _textLevel.get()}) Tint(t, _textColors, own ? 1 : 0);
    for (engine::Text* t : {textHelpCnt.get(), textLevelCnt.get()}) Tint(t, _textColors, own ? 2 : 0);
    for (engine::Image* img : {_helpBg.get(), _levelBg.get()})
        if (img && bg < _itemTextBgs.size()) {
            img->sprite = _itemTextBgs[bg];
            if (bg < _itemTextBgTints.size()) img->color = _itemTextBgTints[bg];
        }
    if (engine::Text* t = textHelpCnt.get()) t->text = std::to_string(m.projection.Team.Helps);
    if (engine::Text* t = textLevelCnt.get()) t->text = std::to_string(m.projection.User.maxlv);
    Plain(textName.get(), ShownName(m));
}

void MyTeamMemberItem::OnClick(MButton*) {
    // Only the leader can open the pop-up, and not on the leader's own row.
    if (!memberInfo || !TeamDataMgr::I().IsLeader() || memberInfo->projection.Team.IsLeader) return;
    auto* kick = SceneMgr::AddTopNode<TeamMemberKick>(TeamMemberKick::TemplatePath);
    // The row's transform only serves to place the pop-up; Show does not keep it.
    if (kick) kick->Show(memberInfo->userId, memberInfo->projection.Account.name, &transform());
}

// ---- member lists ----

void MemberListView::Awake() {
    templates = {rowTemplate};
    // Copied into the lambda, so itemHeight has to be right before Awake.
    const float h = itemHeight;
    sizeOf = [h](int) { return h; };
    Ref<MemberListView> self(this);
    onItemShown = [self](GameObject* item, int i) {
        MemberListView* list = self.get();
        // The index is checked against the current members, and a cell outside them is left as it
        // is.
        if (!list || i < 0 || i >= static_cast<int>(list->members.size())) return;
        GameObject* root = item->Find("Root");
        if (auto* row = root ? root->GetComponent<MyTeamMemberItem>() : nullptr)
            row->InitData(i, list->members[static_cast<size_t>(i)]);
    };
}

void MemberListView::SetMembers(std::vector<MemberInfo> list) {
    // Has to come before Reset, since onItemShown reads members while filling rows.
    members = std::move(list);
    Reset(static_cast<int>(members.size()));
}

void MyTeamScrollView::RefreshItems() {
    const auto& cached = TeamDataMgr::I().MyTeamMemberInfos();
    // Without a stored list the rows are emptied. The copy keeps the rows apart from the store
    // until the next refresh.
    SetMembers(cached ? *cached : std::vector<MemberInfo>{});
}

// ---- page ----

void MyTeam::Awake() {
    if (MButton* b = BtnInfo.get()) b->onClick.Add(engine::Bind(this, &MyTeam::OnClickBtnInfo));
    EventOperation(false);
    // Drawn once per page: 10 to 15 whole seconds.
    _pollSeconds = static_cast<float>(engine::Random::Range(10, 16));
    Ref<MyTeam> self(this);
    delaySeq = engine::Sequence::Create();
    // The wait comes before the callback, so a restart never polls at once but after a full
    // interval.
    delaySeq.AppendInterval(_pollSeconds);
    delaySeq.AppendCallback([self] {
        MyTeam* page = self.get();
        if (!page) return;
        // Marks this request as a background poll, so that a failure shows no network tip.
        page->isDirectCall = false;
        page->_GetTeamMembersInterface(false);
    });
    delaySeq.SetLoops(-1).SetId("MyTeam_Delay");
    // Held until Show finds stored data or a good member reply arrives; both call Restart.
    delaySeq.Pause();
}

void MyTeam::OnDestroy() {
    // Ends the timer with the page. Its callback also tests the Ref before touching the page.
    delaySeq.Kill(false);
    EventOperation(true);
}

void MyTeam::EventOperation(bool isOff) {
    if (isOff) {
        DispatcherMgr::Off(kMyTeamKey, this, &MyTeam::_OnMyTeam);
        DispatcherMgr::Off(kMembersKey, this, &MyTeam::_OnMyTeamMembers);
        DispatcherMgr::Off(kKickEvent, this, &MyTeam::_OnKick);
    } else {
        DispatcherMgr::On(kMyTeamKey, this, &MyTeam::_OnMyTeam);
        DispatcherMgr::On(kMembersKey, this, &MyTeam::_OnMyTeamMembers);
        DispatcherMgr::On(kKickEvent, this, &MyTeam::_OnKick);
    }
}

void MyTeam::Show(bool) {
    // Draws what is stored right away, so a known team is visible while the request runs.
    RefreshTeamUI();
    TeamDataMgr& data = TeamDataMgr::I();
    // Both records are needed. With the team alone stored, the whole chain is requested again.
    if (data.MyTeamInfo() && data.MyTeamMemberInfos()) {
        MaskHide();
        delaySeq.Restart();
        _RefreshMembersUI();
        return;
    }
    _MyTeamInterface();
}

void MyTeam::_MyTeamInterface() {
    MaskShow();
    TeamHttpMgr::I()->GetMyTeam(kMyTeamKey);
}

void MyTeam::RefreshTeamUI() {
    const auto& team = TeamDataMgr::I().MyTeamInfo();
    if (GameObject* g = teamObj.get()) g->SetActive(team.has_value());
    // Without a team the block above is hidden and its old labels are left untouched.
    if (!team) return;
    Plain(teamName.get(), team->name);
    if (engine::Image* icon = teamIcon.get()) icon->sprite = TeamUtils::SpriteOf(TeamUtils::BadgeSprite(team->badge));
    if (engine::Text* t = memberCount.get())
        t->text = engine::text::Format("{0}/{1}", team->members, cf_const::teamMaxMembers);
}

void MyTeam::_GetTeamMembersInterface(bool isWait) {
    const auto& team = TeamDataMgr::I().MyTeamInfo();
    // Tested before the mask is raised, because without a request no reply would come to hide it.
    if (!team) return;
    if (isWait) MaskShow();
    TeamHttpMgr::I()->GetTeamMembers(team->id, kMembersKey, -1, 50);
}

void MyTeam::_OnMyTeam(TeamRoot* root) {
    if (!root || root->code != 1) {
        MaskHide();
        if (TeamNetworkTip::I) TeamNetworkTip::I->Show();
        return;
    }
    // Stored before RefreshTeamUI and the member request, which both read the team from
    // TeamDataMgr. A reply without data clears the stored team.
    TeamDataMgr::I().MyTeamInfo(root->hasData ? std::optional<TeamInfo>(root->data) : std::nullopt);
    if (!root->hasData) {
        MaskHide();
        return;
    }
    RefreshTeamUI();
    // The player is waiting for this request, so its failure shows the network tip. The mask is
    // still up from _MyTeamInterface, hence the false below.
    isDirectCall = true;
    _GetTeamMembersInterface(false);
}

void MyTeam::_OnMyTeamMembers(MemberListRoot* root) {
    MaskHide();
    if (!root || root->code != 1) {
        // A failed poll passes silently and leaves the rows and the timer as they are.
        if (isDirectCall && TeamNetworkTip::I) TeamNetworkTip::I->Show();
        return;
    }
    isDirectCall = false;
    // The next wait is measured from this reply, not from the moment the request was sent.
    delaySeq.Restart();
    TeamDataMgr::I().MyTeamMemberInfos(root->data);
    // The team may have been cleared while the request was under way; the rows are then not
    // redrawn.
    if (TeamDataMgr::I().MyTeamInfo()) _RefreshMembersUI();
}

void MyTeam::_RefreshMembersUI() {
    if (MyTeamScrollView* list = pScroll.get()) list->RefreshItems();
}

void MyTeam::_OnKick() {
    // Keeps polls from running during the reload. _OnMyTeamMembers restarts the timer once the new
    // list is in.
    delaySeq.Pause();
    _MyTeamInterface();
}

void MyTeam::OnClickBtnInfo(MButton*) {
    auto* dialog = SceneMgr::AddTopNode<MyTeamInfoDialog>(MyTeamInfoDialog::TemplatePath);
    if (!dialog) return;
    // The callbacks are set before Show. This one does nothing here and is passed on to the edit
    // dialog; the next runs after the team was left.
    dialog->onUpdateCallback = [] {};
    dialog->onLevelCallback = onLevelCallback;
    dialog->Show();
}

// ---- kick pop-up ----

void TeamMemberKick::Awake() {
    if (MButton* b = kickBtn.get()) b->onClick.Add(engine::Bind(this, &TeamMemberKick::OnClickKick));
    // Heard for the pop-up's whole life, including the time it is hidden behind the message box.
    DispatcherMgr::On(TeamHttpMgr::KICKTEAMKEY, this, &TeamMemberKick::_OnKickTeam);
}

void TeamMemberKick::OnDestroy() { DispatcherMgr::Off(TeamHttpMgr::KICKTEAMKEY, this, &TeamMemberKick::_OnKickTeam); }

void TeamMemberKick::Show(const std::string& id, const std::string& name, engine::Transform* row) {
    userId = id;
    userName = name;
    GameObject* panel = ImaggeBg.get();
    if (!panel || !row) return;
    engine::Transform* parent = panel->transform().parent();
    // The row sits under another parent, so its world position is turned into the panel parent's
    // space, as SetLocalPosition expects. A row at y 300 there puts the panel at y 220.
    glm::vec3 p = parent ? parent->InverseTransformPoint(row->position()) : row->position();
    p.y -= 80;
    panel->transform().SetLocalPosition(p);
}

void TeamMemberKick::OnClickKick(MButton*) {
    // Hidden rather than closed, because the object still holds the member's id for the answer and
    // listens for the reply. It closes on a "no" or in _OnKickTeam.
    gameObject()->SetActive(false);
    std::string msg;
    // If the language entry is missing, the box still opens, with an empty message.
    if (Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language157")) {
        const std::array<LanguageExtend::Arg, 1> args{engine::text::detail::MakeArg(userName)};
        msg = LanguageExtend::FormatEntry(entry->value, args);
    }
    Ref<TeamMemberKick> self(this);
    Global::CreateMsgBoxDialog(
        msg,
        [self](bool yes) {
            TeamMemberKick* kick = self.get();
            if (!kick) return;
            if (!yes) {
                kick->Close();
                return;
            }
            // Stays up until _OnKickTeam hides it.
            MaskShow();
            TeamDataMgr::I().CurKickUserId(kick->userId);
            TeamHttpMgr::I()->KickTeam(kick->userId, kick->userName, -1);
        },
        true, "Language202");
}

void TeamMemberKick::_OnKickTeam(ServerDataRootBase* root) {
    MaskHide();
    // Closes on failure too, so another attempt starts from the member row.
    Close();
    if (root && root->code == 1) {
        // Reaches MyTeam::_OnKick, which reloads the team and then its members.
        DispatcherMgr::Emit(kKickEvent);
    } else {
        Global::ShowMsgTip("Language55");
    }
}

// ---- kick confirmation ----

void KickTipsDialog::Awake() {
    DialogBase::Awake();
    if (MButton* b = yesBtn.get()) b->onClick.Add(engine::Bind(this, &KickTipsDialog::OnClickYes));
    if (MButton* b = noBtn.get()) b->onClick.Add(engine::Bind(this, &KickTipsDialog::OnClickNo));
}

void KickTipsDialog::InitData(const std::string& userName, std::function<void()> cback) {
    if (engine::Text* t = textMsg.get()) {
        // The name is another player's own text: shown as typed, no markup.
        t->supportRichText = false;
        LanguageExtend::SetLBy(t, userName);
    }
    callback = std::move(cback);
}

void KickTipsDialog::OnClickYes(MButton*) {
    // A second tap while the dialog is closing is ignored, so the callback cannot run twice.
    if (Closing()) return;
    // The lambda holds its own copy and so needs nothing from the dialog once it has closed.
    std::function<void()> then = callback;
    _Close([then] {
        engine::LogInfo("Kick");
        if (then) then();
    });
}

void KickTipsDialog::OnClickNo(MButton*) {
    if (Closing()) return;
    // The stored callback is not run on a refusal.
    _Close(nullptr);
}

}  // namespace DedazAvodu

// ---- info dialog ----

void MyTeamInfoDialog::Awake() {
    DialogBase::Awake();
    if (MButton* b = leaveBtn.get()) b->onClick.Add(engine::Bind(this, &MyTeamInfoDialog::_ClickLeave));
    if (MButton* b = updateBtn.get()) b->onClick.Add(engine::Bind(this, &MyTeamInfoDialog::_ClickUpdate));
    if (MButton* b = closeBtn.get()) b->onClick.Add(engine::Bind(this, &MyTeamInfoDialog::_ClickClose));
    DispatcherMgr::On(DedazAvodu::TeamHttpMgr::LEAVETEAMKEY, this, &MyTeamInfoDialog::_OnLeaveTeam);
}

void MyTeamInfoDialog::OnDestroy() {
    // Removed before the base clean-up, so no reply can reach a half-destroyed dialog.
    DispatcherMgr::Off(DedazAvodu::TeamHttpMgr::LEAVETEAMKEY, this, &MyTeamInfoDialog::_OnLeaveTeam);
    DialogBase::OnDestroy();
}

void MyTeamInfoDialog::Show() {
    TeamDataMgr& data = TeamDataMgr::I();
    // Points into TeamDataMgr's own record, or is null without a team; the members are passed the
    // same way below. Both Init calls therefore have to cope with null.
    const DedazAvodu::TeamInfo* team = data.MyTeamInfo() ? &*data.MyTeamInfo() : nullptr;
    if (TeamBaseInfoUI* b = baseInfoUI.get()) b->Init(team);
    if (TeamDataInfoUI* d = dataInfoUI.get())
        d->Init(data.MyTeamMemberInfos() ? &*data.MyTeamMemberInfos() : nullptr, team);
    // Only the leader gets the edit button.
    if (MButton* b = updateBtn.get()) b->gameObject()->SetActive(data.IsLeader());
    _Open(nullptr);
}

void MyTeamInfoDialog::_ClickClose(MButton*) { Close(); }

void MyTeamInfoDialog::_ClickUpdate(MButton*) {
    if (auto* edit = SceneMgr::AddTopNode<ModifyTeamDialog>(ModifyTeamDialog::TemplatePath)) edit->Show(onUpdateCallback);
    Close();
}

void MyTeamInfoDialog::_ClickLeave(MButton*) {
    // Blocks the dialog while the request runs; _OnLeaveTeam hides the mask on success and failure
    // alike.
    if (MaskCtl* m = maskCtl.get()) m->Show(1.0f, true);
    DedazAvodu::TeamHttpMgr::I()->LeaveTeam(-1);
}

void MyTeamInfoDialog::_OnLeaveTeam(DedazAvodu::ServerDataRootBase* root) {
    if (MaskCtl* m = maskCtl.get()) m->Hide(true);
    if (!root || root->code != 1) {
        // No reply or code -1 shows "Language55"; another failing code, such as 0, shows
        // "Language246".
        Global::ShowMsgTip(root && root->code != -1 ? "Language246" : "Language55");
        return;
    }
    TeamDataMgr& data = TeamDataMgr::I();
    // The id has to be read before the records are cleared below.
    LogEvent::I().TeamLeave(data.MyTeamInfo() ? data.MyTeamInfo()->id : std::string());
    // Both records go before the callback, so code it runs finds no team in TeamDataMgr.
    data.MyTeamInfo(std::nullopt);
    data.MyTeamMemberInfos(std::nullopt);
    // Called through a local copy, which stays valid even if the callback replaces the member.
    std::function<void()> left = onLevelCallback;
    if (left) left();
    Close();
    if (DB::Team) DB::Team->AddTeamTime(0);
    LogEvent::I().setTeamStatus(LogEvent::TeamStatus::Player);
}
