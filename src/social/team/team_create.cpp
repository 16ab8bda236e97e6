/*
 * Collects a team's details for creating or editing it and sends them to the service. Two shared
 * blocks, one for badge, name and description and one for type and required level, keep the chosen
 * values in their own fields; the create page and the edit dialog fill the blocks through Init and
 * read those fields on a click. A null TeamInfo means a new team. The reply handlers store the
 * returned team in TeamDataMgr before telling their caller. The badge picker hands its choice back
 * through a chain of callbacks, from cell to picker to block.
 */
#include "src/social/team/team_create.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/economy/global.h"
#include "src/service/log_event.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/word_filter.h"

using DedazAvodu::TeamHttpMgr;
using DedazAvodu::TeamInfo;
using engine::GameObject;
using engine::Ref;

namespace {

// Text of nothing but white space becomes empty, which is what lets the create page refuse a blank
// name.
std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    // The last position is inclusive, hence the + 1: for "  Red " first is 2 and last is 4, so
    // three characters are kept.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

void Plain(engine::Text* label, const std::string& text) {
    if (!label) return;
    label->supportRichText = false;
    label->text = text;
}

void ShowBadge(engine::Image* image, const std::string& badge) {
    if (image) image->sprite = TeamUtils::SpriteOf(TeamUtils::BadgeSprite(badge));
}

}  // namespace

// ---- base block ----

void TeamBaseInfoUI::Awake() {
    if (MButton* b = SelectedBtn.get()) b->onClick.Add(engine::Bind(this, &TeamBaseInfoUI::_ClickSelected));
    if (engine::InputField* f = nameField.get())
        f->onEndEdit.Add(engine::Delegate<void(const std::string&)>(this, &TeamBaseInfoUI::_NameEndEdit));
    if (engine::InputField* f = descField.get())
        f->onEndEdit.Add(engine::Delegate<void(const std::string&)>(this, &TeamBaseInfoUI::_DescEndEdit));
}

void TeamBaseInfoUI::Init(const TeamInfo* info) {
    teamIconName = info ? info->badge : std::string(FirstBadge);
    ShowBadge(iconImg.get(), teamIconName);
    // For a new team only the badge is set; the steps below need an existing team to copy from.
    if (!info) return;
    if (engine::Text* t = memberTex.get())
        t->text = engine::text::Format("{0}/{1}", info->members, cf_const::teamMaxMembers);
    // The fields are set along with the inputs, because saving reads the fields: a value the
    // player leaves alone is sent back as it was.
    teamName = info->name;
    Plain(nameTex.get(), teamName);
    if (engine::InputField* f = nameField.get()) f->SetTextWithoutNotify(teamName);
    teamDesc = info->description;
    if (auto* d = descTex.get()) d->SetText(info->description);
    if (engine::InputField* f = descField.get()) f->SetTextWithoutNotify(info->description);
}

// Only the stored value is trimmed; the input keeps showing the text as typed.
void TeamBaseInfoUI::_NameEndEdit(const std::string& text) { teamName = Trimmed(text); }

void TeamBaseInfoUI::_DescEndEdit(const std::string& text) { teamDesc = Trimmed(text); }

void TeamBaseInfoUI::OnTeamNameValidation(bool valid) {
    if (valid) return;
    engine::InputField* f = nameField.get();
    if (!f) return;
    Global::ShowMsgTip("Language153");
    // The input is emptied without notifying, so teamName has to be cleared separately or the
    // refused name would still be sent.
    f->SetTextWithoutNotify("");
    teamName.clear();
}

void TeamBaseInfoUI::_ClickSelected(MButton*) {
    auto* picker = SceneMgr::AddTopNode<DedazAvodu::TeamSelectBadge>(DedazAvodu::TeamSelectBadge::TemplatePath);
    if (!picker) return;
    Ref<TeamBaseInfoUI> self(this);
    // The picker is a separate node that can outlast this block, so the callback holds a Ref and
    // does nothing once the block is gone.
    picker->cback = [self](int index) {
        if (TeamBaseInfoUI* ui = self.get()) ui->SelectBadge(index);
    };
}

void TeamBaseInfoUI::SelectBadge(int index) {
    if (!iconImg) return;
    // The picker counts from 0 and the badge names from 1, so index 0 gives "team-icon-1".
    teamIconName = engine::text::Format("team-icon-{0}", index + 1);
    ShowBadge(iconImg.get(), teamIconName);
}

// ---- type and required level ----

void TeamLimitInfoUI::Awake() {
    // There are only two types, so both arrows do the same thing: switch to the other one.
    for (MButton* b : {typeLiftBtn.get(), typeRightBtn.get()})
        if (b) b->onClick.Add(engine::Bind(this, &TeamLimitInfoUI::_ClickTeamType));
    for (MButton* b : {requiredLvLiftBtn.get(), requiredLvRightBtn.get()})
        if (b) b->onClick.Add(engine::Bind(this, &TeamLimitInfoUI::_ClickRequiredLv));
}

int TeamLimitInfoUI::LevelCap() {
    const int passed = DB::User ? DB::User->MaxPassedLevel() : 0;
    // The result counts steps, not levels, and the division rounds down. If LevelStep were 10, 24
    // passed levels would give 25 / 10 = 2, so level 20 would be the highest requirement the
    // player could set.
    return (passed + 1) / LevelStep;
}

void TeamLimitInfoUI::Init(const TeamInfo* info) {
    if (!info) {
        _SetTeamType();
        _SetRequiredLv(0);
        return;
    }
    teamType = info->type;
    // The flag has to follow the loaded type, or the first arrow click could select the type
    // already shown.
    isOpen = info->type == teamTypes[0];
    Plain(teamTypeTex.get(), info->type);
    requiredLv = info->requiredLevel;
    // The exact level is kept for display and saving, while the arrows work from whole steps. If
    // LevelStep were 10, a level of 25 would stay 25 until a click to the right made it 30, within
    // the cap.
    lvMultiple = info->requiredLevel / LevelStep;
    if (engine::Text* t = requiredLvTex.get()) t->text = std::to_string(requiredLv);
}

void TeamLimitInfoUI::_SetTeamType() {
    teamType = isOpen ? teamTypes[0] : teamTypes[1];
    Plain(teamTypeTex.get(), teamType);
}

void TeamLimitInfoUI::_ClickTeamType(MButton*) {
    isOpen = !isOpen;
    _SetTeamType();
}

// The direction comes from the button's sMsg; anything but "Left" counts as a step up.
void TeamLimitInfoUI::_ClickRequiredLv(MButton* button) { _SetRequiredLv(button && button->sMsg == "Left" ? -1 : 1); }

// A step of 0 is the reset used for a new team; other values move the multiple and keep it between
// 0 and the cap.
void TeamLimitInfoUI::_SetRequiredLv(int step) {
    if (step == 0) {
        requiredLv = 0;
        lvMultiple = 0;
    } else {
        const int cap = LevelCap();
        lvMultiple = std::max(0, lvMultiple + step);
        // Tested before the value is limited, as afterwards the overshoot could not be seen. With
        // a cap of 3, a click up from 3 gives 4, shows the message and goes back to 3.
        if (lvMultiple > cap) Global::ShowMsgTip("Language220");
        lvMultiple = std::min(cap, lvMultiple);
        requiredLv = lvMultiple * LevelStep;
    }
    if (engine::Text* t = requiredLvTex.get()) t->text = std::to_string(requiredLv);
}

// ---- figures ----

void TeamDataInfoUI::Init(const std::vector<DedazAvodu::MemberInfo>* members, const TeamInfo* info) {
    // The two arguments are independent: a null one leaves its labels as they are, so they can be
    // filled at different times.
    if (info) {
        if (engine::Text* t = requiredLvTex.get()) t->text = std::to_string(info->requiredLevel);
        Plain(teamTypeTex.get(), info->type);
    }
    if (!members) return;
    int64_t levels = 0, helps = 0;
    for (const auto& m : *members) {
        // The level figure is the sum of the members' highest levels, not an average: members at
        // 10 and 20 show 30.
        levels += m.projection.User.maxlv;
        helps += m.projection.Team.Helps;
    }
    if (engine::Text* t = lvTex.get()) t->text = std::to_string(levels);
    if (engine::Text* t = helpsTex.get()) t->text = std::to_string(helps);
}

// ---- create page ----

void TeamCreate::Awake() {
    if (MButton* b = createBtn.get()) b->onClick.Add(engine::Bind(this, &TeamCreate::_ClickCreate));
    // The argument is isOff, so false subscribes here and true unsubscribes in OnDestroy.
    EventOperation(false);
}

void TeamCreate::OnDestroy() { EventOperation(true); }

void TeamCreate::EventOperation(bool isOff) {
    if (isOff) DispatcherMgr::Off(TeamHttpMgr::CREATETEAMKEY, this, &TeamCreate::_OnCreateTeam);
    else DispatcherMgr::On(TeamHttpMgr::CREATETEAMKEY, this, &TeamCreate::_OnCreateTeam);
}

void TeamCreate::Show(bool) {
    // Clears a busy mask that may still be up from another page before the form is reset.
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    if (TeamBaseInfoUI* b = baseInfoUI.get()) b->Init(nullptr);
    if (TeamLimitInfoUI* l = limitInfoUI.get()) l->Init(nullptr);
}

void TeamCreate::_ClickCreate(MButton*) {
    TeamBaseInfoUI* base = baseInfoUI.get();
    TeamLimitInfoUI* limit = limitInfoUI.get();
    if (!base || !limit) return;
    // Reads the block's trimmed value, so a name made only of spaces is refused as well.
    if (base->teamName.empty()) {
        Global::ShowMsgTip("Language240");
        return;
    }
    // A missing bag counts as not being able to pay. Nothing is taken yet; the cost is only
    // compared with the balance.
    if (!DB::Bag || DB::Bag->GetProp(PropID::Money) < cf_const::costOfCreateTeam) {
        Global::ShowMsgTip("Language53");
        return;
    }
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
    TeamHttpMgr::I()->CreateTeam(base->teamName, base->teamIconName, base->teamDesc, limit->teamType,
                                 limit->requiredLv);
}

void TeamCreate::_OnCreateTeam(DedazAvodu::TeamRoot* root) {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    // Success needs code 1 and team data together, since the steps below read the team from the
    // reply.
    if (!root || root->code != 1 || !root->hasData) {
        Global::ShowMsgTip(root && root->code != -1 ? "Language245" : "Language55");
        return;
    }
    // Stored first, so whatever onCreateSucc opens finds the new team in TeamDataMgr.
    TeamDataMgr::I().MyTeamInfo(root->data);
    LogEvent::I().TeamCreate(root->data.id);
    // Paid only now that the team exists.
    if (DB::Bag) DB::Bag->Modify(PropID::Money, -cf_const::costOfCreateTeam, "CreateTeam", true, "");
    // Overwrites any earlier joining time, because membership of the new team starts now.
    if (DB::Team) DB::Team->AddTeamTime(engine::Clock::UtcNowSeconds());
    if (onCreateSucc) onCreateSucc();
}

// ---- edit dialog ----

void ModifyTeamDialog::Awake() {
    // The base class is set up before the dialog's own handlers are added, and OnDestroy undoes
    // this in the reverse order.
    DialogBase::Awake();
    if (MButton* b = closeBtn.get()) b->onClick.Add(engine::Bind(this, &ModifyTeamDialog::_ClickClose));
    if (MButton* b = saveBtn.get()) b->onClick.Add(engine::Bind(this, &ModifyTeamDialog::_ClickSave));
    DispatcherMgr::On(TeamHttpMgr::EDITTEAMKEY, this, &ModifyTeamDialog::_OnEditTeam);
}

void ModifyTeamDialog::OnDestroy() {
    DispatcherMgr::Off(TeamHttpMgr::EDITTEAMKEY, this, &ModifyTeamDialog::_OnEditTeam);
    DialogBase::OnDestroy();
}

void ModifyTeamDialog::Show(std::function<void()> onSave) {
    onSaveCallback = std::move(onSave);
    const auto& team = TeamDataMgr::I().MyTeamInfo();
    // Points into the stored team and is null when there is none, in which case the blocks fall
    // back to a new team's defaults. It is used only during the two Init calls.
    const TeamInfo* info = team ? &*team : nullptr;
    if (TeamBaseInfoUI* b = baseInfoUI.get()) b->Init(info);
    if (TeamLimitInfoUI* l = limitInfoUI.get()) l->Init(info);
    // Opened last, so the dialog appears with its values already filled in.
    _Open(nullptr);
}

void ModifyTeamDialog::_ClickClose(MButton*) { _Close(nullptr); }

void ModifyTeamDialog::_ClickSave(MButton*) {
    TeamBaseInfoUI* base = baseInfoUI.get();
    TeamLimitInfoUI* limit = limitInfoUI.get();
    if (!base || !limit) return;
    if (MaskCtl* m = maskCtl.get()) m->Show(1.0f, true);
    // The description is optional: the log prints an unset one as empty, while the request below
    // passes the optional itself.
    engine::LogInfo(engine::text::Format("ModifyTeam  desc:{0}、type:{1}、lv:{2}", base->teamDesc.value_or(""),
                                         limit->teamType, limit->requiredLv));
    TeamHttpMgr::I()->EditTeam(base->teamName, base->teamIconName, base->teamDesc, limit->teamType,
                               limit->requiredLv);
}

void ModifyTeamDialog::_OnEditTeam(DedazAvodu::TeamRoot* root) {
    if (MaskCtl* m = maskCtl.get()) m->Hide(true);
    // On failure the dialog stays open with the entered values, so the player can change them and
    // save again.
    if (!root || root->code != 1 || !root->hasData) {
        Global::ShowMsgTip(root && root->code != -1 ? "Language246" : "Language55");
        return;
    }
    TeamDataMgr::I().MyTeamInfo(root->data);
    // Runs after the store is updated and before the dialog closes, so the caller can redraw from
    // the new team.
    if (onSaveCallback) onSaveCallback();
    _Close(nullptr);
}

// ---- badge picker ----

namespace DedazAvodu {

// Keeps the index from 0 for the callback and uses i + 1 for the sprite name, matching what
// SelectBadge later builds from the same index.
void TeamBadgeCellItem::InitData(int i) {
    index = i;
    if (engine::Image* img = ImageIcon.get())
        img->sprite = TeamUtils::SpriteOf(engine::text::Format("Sprites/TeamIcon/team-icon-{0}", i + 1));
}

void TeamBadgeCellItem::OnClickSelect(MButton*) {
    engine::LogInfo("Select");
    if (cback) cback(index);
}

// Builds one cell per badge from the template; without a root or a template the picker stays
// empty.
void TeamSelectBadge::Start() {
    GameObject* root = tfItemRoot.get();
    if (!root || !cellItem) return;
    Ref<TeamSelectBadge> self(this);
    for (int i = 0; i < BadgeCount; ++i) {
        GameObject* go = engine::Instantiate(cellItem, root);
        if (!go) continue;
        // Activated explicitly, so the template itself may be kept inactive.
        go->SetActive(true);
        auto* cell = go->GetComponent<TeamBadgeCellItem>();
        if (!cell) continue;
        cell->InitData(i);
        // The cell refers back to the picker through a Ref, so a click that arrives after the
        // picker has gone is ignored.
        cell->cback = [self](int index) {
            if (TeamSelectBadge* picker = self.get()) picker->SetSelectItem(index);
        };
    }
}

void TeamSelectBadge::SetSelectItem(int index) {
    engine::LogInfo(engine::text::Format("SetSelectItem : {0}", index));
    // The choice is passed on before the picker closes, while its callback still exists.
    if (cback) cback(index);
    Close();
}

}  // namespace DedazAvodu
