/*
 * Lists the lives that team mates sent and lets the player take them one at a time. A good login
 * leads to the team request, its reply to the gift request, and that reply to either the tip or
 * the rows. A tapped row starts a claim kept in one shared slot; the reply credits the life,
 * starts the icon's flight and tells the list, which drops the row and has the page ask again.
 * Replies arrive through DispatcherMgr keys, so a handler has to be registered before its request
 * goes out.
 */
#include "src/social/team/get_energy_layer.h"

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/service/data_center_login_mgr.h"
#include "src/service/log_event.h"
#include "src/service/own_server_login.h"
#include "src/social/team/team_home.h"
#include "src/social/team/team_layer.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using engine::GameObject;
using engine::Ref;

// Set in Awake and cleared in OnDestroy, so it is null while no mask is alive. The helpers below
// test it for that reason.
GetEnergyMaskCtl* GetEnergyMaskCtl::I = nullptr;

void GetEnergyMaskCtl::Awake() {
    MaskCtl::Awake();
    I = this;
}

void GetEnergyMaskCtl::OnDestroy() {
    // A newer instance may already have taken I; the older one leaving must not clear it.
    if (I == this) I = nullptr;
    MaskCtl::OnDestroy();
}

GetEnergyNetworkTip* GetEnergyNetworkTip::I = nullptr;

void GetEnergyNetworkTip::Awake() {
    NetworkTips::Awake();
    I = this;
}

void GetEnergyNetworkTip::OnDestroy() {
    if (I == this) I = nullptr;
}

namespace {

// The key goes out with the request and the page listens under the same string, so both uses have
// to match.
constexpr const char* kMyTeamKey = "GetEnergyLayer_MyTeam";
constexpr const char* kGetEnergyKey = "GetEnergyLayer_GetEnergy";

void MaskShow() {
    if (GetEnergyMaskCtl::I) GetEnergyMaskCtl::I->Show(1.0f, true);
}
void MaskHide() {
    if (GetEnergyMaskCtl::I) GetEnergyMaskCtl::I->Hide(true);
}
void TipShow() {
    if (GetEnergyNetworkTip::I) GetEnergyNetworkTip::I->Show();
}

}  // namespace

namespace DedazAvodu {

// ---- row ----

void GetEnergyCellItem::Awake() {
    if (MButton* b = BtnGet.get()) b->onClick.Add(engine::Bind(this, &GetEnergyCellItem::ClickGet));
}

void GetEnergyCellItem::InitData(const EnergysInfo::EnergyInfo& info) {
    // Names the gift in the claim request and later in GetEnergyScrollView::Removed.
    guid = info.GUID;
    if (engine::Text* t = TextName.get()) {
        // The sender's name is another player's text, so any markup in it has to show as typed.
        t->supportRichText = false;
        t->text = info.SendUserName;
    }
}

namespace {

// One gift at a time (the busy mask blocks the rest). Its reply is heard
// here, not by the row, so a life the service has handed over reaches the
// bag even when the row (or its page) went meanwhile.
struct PendingGift {
    // True from the tap until OnGiftReply runs; ClickGet drops further taps in between.
    bool pending = false;
    Ref<GetEnergyCellItem> cell;
};

// One slot serves every row, so a claim from one row also blocks the others.
PendingGift& Pending() {
    static engine::ResetSlot<PendingGift> slot;
    return *slot;
}

void OnGiftReply(ServerDataRootBase* root) {
    // ClickGet registers the handler anew for each claim, so it is removed here first. The slot is
    // emptied before any branch, which lets the player tap again after a failure.
    DispatcherMgr::Off(EnergyHttpMgr::RECEIVEENERGYKEY, &OnGiftReply);
    PendingGift& p = Pending();
    p.pending = false;
    Ref<GetEnergyCellItem> cell = p.cell;
    p.cell = nullptr;
    if (!root || root->code != 1) {
        MaskHide();
        // With a reply at hand its own message is shown; without one there is only the fixed key.
        Global::ShowMsgTip(root ? root->msg : std::string("Language55"));
        return;
    }
    const auto& team = TeamDataMgr::I().MyTeamInfo();
    LogEvent::I().TeamLifeReceive(team ? team->id : std::string());
    // The life counts now; the counters move when its icon arrives.
    const int before = DB::Bag ? DB::Bag->ModifyEnergy(1, "Team", false, "") : 0;
    // Holds the count by value because it can run after this function has returned. The bag is
    // tested again for the same reason.
    auto announce = [before] {
        if (DB::Bag) DB::Bag->ModifyShow(PropID::Energy, before, 1);
    };
    GetEnergyCellItem* row = cell.get();
    // Without a row the icon has no starting point, so the gain is announced at once. The mask
    // must come down here because no new gift request follows to do it.
    if (!row) {
        MaskHide();
        announce();
        return;
    }
    ITeamHome& home = engine::Service<ITeamHome>::Get();
    TeamUtils::ShowFlayItemAnim(home.GoldIcon(), &row->transform(), home.EnergyIcon(),
                                static_cast<int>(PropID::Energy), announce);
    // Copied first, since the callback resets the list and that can rebind this very row. The mask
    // stays up on this path until the new gift request is answered in OnGetEnergy.
    const std::string taken = row->guid;
    if (row->onReceiveSuccess) row->onReceiveSuccess(taken);
}

}  // namespace

void GetEnergyCellItem::ClickGet(MButton*) {
    EnergyManager& energy = EnergyManager::Instance();
    // A count equal to the cap is already refused; one below it still passes.
    if (energy.EnergyCount() >= cf_const::maxEnergyRecover || energy.HasUnlimitedEnergy()) {
        Global::ShowMsgTip("Language238");
        return;
    }
    PendingGift& p = Pending();
    if (p.pending) return;
    p.pending = true;
    p.cell = this;
    MaskShow();
    // Registered before the request is sent, so even an immediate reply finds its handler.
    DispatcherMgr::On(EnergyHttpMgr::RECEIVEENERGYKEY, &OnGiftReply);
    EnergyHttpMgr::I()->ReceiveEnergy(guid);
}

// ---- list ----

void GetEnergyScrollView::Awake() {
    templates = {cellTemplate};
    // The height is copied into the lambda; changing itemHeight after Awake does not alter the
    // rows.
    const float h = itemHeight;
    sizeOf = [h](int) { return h; };
    Ref<GetEnergyScrollView> self(this);
    onItemShown = [self](GameObject* item, int i) {
        GetEnergyScrollView* list = self.get();
        if (!list || i < 0 || i >= static_cast<int>(list->infos.size())) return;
        GameObject* root = item->Find("Root");
        auto* cell = root ? root->GetComponent<GetEnergyCellItem>() : nullptr;
        if (!cell) return;
        // The row reports its guid rather than its index, because indexes shift once a gift is
        // removed.
        cell->onReceiveSuccess = [self](const std::string& guid) {
            if (GetEnergyScrollView* l = self.get()) l->Removed(guid);
        };
        cell->InitData(list->infos[static_cast<size_t>(i)]);
    };
}

void GetEnergyScrollView::SetInfos(std::vector<EnergysInfo::EnergyInfo> list) {
    // Must be replaced before Reset, as onItemShown reads infos when it fills the rows.
    infos = std::move(list);
    Reset(static_cast<int>(infos.size()));
}

// Drops the first match only. The callback runs even when the guid is no longer listed, so the
// page asks again in both cases.
void GetEnergyScrollView::Removed(const std::string& guid) {
    for (auto it = infos.begin(); it != infos.end(); ++it) {
        if (it->GUID != guid) continue;
        // Erasing invalidates the iterator, so the loop has to end after this match.
        infos.erase(it);
        Reset(static_cast<int>(infos.size()));
        break;
    }
    if (onReceiveSuccess) onReceiveSuccess();
}

// ---- page ----

void GetEnergyLayer::Awake() {
    // Handlers go in before Start can begin the login whose success sends the first request.
    _EventOperation(false);
    DispatcherMgr::On("Change_Module_Event", this, &GetEnergyLayer::_ClearAllEvent);
    if (GameObject* t = objTips.get()) t->SetActive(false);
    if (GameObject* t = _tips2.get()) t->SetActive(false);
    if (MButton* b = BtnJoin.get()) b->onClick.Add(engine::Bind(this, &GetEnergyLayer::ClickBtnJoin));
    Ref<GetEnergyLayer> self(this);
    if (GetEnergyScrollView* list = pScroll.get()) {
        list->onReceiveSuccess = [self] {
            // No new mask is needed: the one raised by the claim is still up.
            if (GetEnergyLayer* page = self.get()) page->_GetEnergyInterface(false);
        };
    }
    if (GuestLoginControl* login = loginControl.get()) {
        login->onLogin = [self](GuestLoginState state) {
            if (GetEnergyLayer* page = self.get()) page->OnLoginState(state);
        };
    }
}

void GetEnergyLayer::Start() {
    // Without a user record the level counts as 1. Below the unlock level the login is not
    // started, so neither the team nor the gifts are requested.
    const int level = DB::User ? DB::User->GetCurrentLevel() : 1;
    if (level < cf_const::teamUnlockLv) {
        _RefreshUI(true, false);
        return;
    }
    if (GuestLoginControl* login = loginControl.get()) login->Login();
}

void GetEnergyLayer::OnDestroy() {
    // May run after _ClearAllEvent has already removed the same handlers.
    _EventOperation(true);
    DispatcherMgr::Off("Change_Module_Event", this, &GetEnergyLayer::_ClearAllEvent);
}

void GetEnergyLayer::OnLoginState(GuestLoginState state) {
    switch (state) {
        case GuestLoginState::Start:
            MaskShow();
            break;
        case GuestLoginState::Success:
            // The mask stays up through the team and gift requests; the reply handlers take it
            // down.
            _MyTeamInterface();
            break;
        case GuestLoginState::Fail:
            MaskHide();
            TipShow();
            break;
    }
}

void GetEnergyLayer::_EventOperation(bool isOff) {
    if (isOff) {
        DispatcherMgr::Off(kMyTeamKey, this, &GetEnergyLayer::_OnGetMyTeam);
        DispatcherMgr::Off(kGetEnergyKey, this, &GetEnergyLayer::OnGetEnergy);
    } else {
        DispatcherMgr::On(kMyTeamKey, this, &GetEnergyLayer::_OnGetMyTeam);
        DispatcherMgr::On(kGetEnergyKey, this, &GetEnergyLayer::OnGetEnergy);
    }
}

void GetEnergyLayer::_MyTeamInterface() {
    MaskShow();
    EnergyHttpMgr::I()->GetMyTeam(kMyTeamKey);
}

void GetEnergyLayer::_GetEnergyInterface(bool isWait) {
    // Decides only whether the mask is raised here; OnGetEnergy hides it either way.
    if (isWait) MaskShow();
    EnergyHttpMgr::I()->GetEnergy(kGetEnergyKey);
}

void GetEnergyLayer::_OnGetMyTeam(TeamRoot* root) {
    if (!root || root->code != 1) {
        MaskHide();
        TipShow();
        return;
    }
    // A good reply without data means no team, and storing nullopt clears a team kept from before.
    TeamDataMgr::I().MyTeamInfo(root->hasData ? std::optional<TeamInfo>(root->data) : std::nullopt);
    if (root->hasData) {
        _GetEnergyInterface(false);
        return;
    }
    MaskHide();
    _RefreshUI(true, false);
}

void GetEnergyLayer::OnGetEnergy(EnergysRoot* root) {
    MaskHide();
    if (!root || root->code != 1) {
        auto* box = SceneMgr::AddNode<NoWifiBox>(NoWifiBox::TemplatePath, 3);
        if (!box) return;
        Ref<GetEnergyLayer> self(this);
        box->CallBack = [self](bool retry) {
            if (!retry) {
                DispatcherMgr::Emit("ActiveHomeBtn");
                return;
            }
            // The mask was hidden when the failed reply came in, so a retry raises it again.
            if (GetEnergyLayer* page = self.get()) page->_GetEnergyInterface(true);
        };
        return;
    }
    std::vector<EnergysInfo::EnergyInfo> gifts;
    // Only the first element of data is read. Empty data or missing Lives counts as no gifts.
    if (!root->data.empty() && root->data.front().Lives) {
        const auto& lives = *root->data.front().Lives;
        for (auto it = lives.begin(); it != lives.end(); ++it) gifts.push_back(it->second);
    }
    if (gifts.empty()) {
        _RefreshUI(true, true);
        return;
    }
    // The list lays out only once shown.
    _RefreshUI(false, false);
    if (GetEnergyScrollView* list = pScroll.get()) list->SetInfos(std::move(gifts));
}

// Either flag shows objTips and hides _tips2. The calls use (true, false) for no team, (true,
// true) for no gifts and (false, false) for the list.
void GetEnergyLayer::_RefreshUI(bool bIsNoTeam, bool bIsNoEnergyInfos) {
    const bool shown = bIsNoTeam || bIsNoEnergyInfos;
    if (GameObject* t = objTips.get()) t->SetActive(shown);
    if (GameObject* t = _tips2.get()) t->SetActive(!shown);
    if (shown) SetTipsText(bIsNoEnergyInfos);
}

// The second flag alone picks the pair of keys, so (true, true) gives the no-gifts wording and not
// the no-team one.
void GetEnergyLayer::SetTipsText(bool bIsNoEnergyInfos) {
    if (engine::Text* t = textTips.get()) {
        LanguageExtend::SetLBaseKey(t, bIsNoEnergyInfos ? "Language250" : "Language249");
        LanguageExtend::SetLBy(t);
    }
    if (engine::Text* t = textBtnWord.get()) {
        LanguageExtend::SetLBaseKey(t, bIsNoEnergyInfos ? "Language210" : "Language167");
        LanguageExtend::SetLBy(t);
    }
}

void GetEnergyLayer::ClickBtnJoin(MButton*) { engine::Service<ITeamHome>::Get().ClickBtnTeam(); }

// Stops a guest sign-in under way and drops the page's handlers, so later replies no longer reach
// it. OnGiftReply is registered apart from these, so a claim already sent still credits its life.
void GetEnergyLayer::_ClearAllEvent() {
    Authentication::OwnServerLogin::Instance()->AbortGuestSignIn();
    _EventOperation(true);
    if (GuestLoginControl* login = loginControl.get()) login->EventOperation(true);
}

}  // namespace DedazAvodu
