/*
 * Shows the total and month star boards in one shared scrolling list, with the player's own row
 * pinned below it. The page root's Open hides both boards, points the scroll handler at the chosen
 * one and calls LoadData, which replays loaded rows or asks RankManager for a page. A reply passes
 * through RequestCallBack: the root's LoadCallback updates mask and tips, then the rows are
 * merged, ranked and handed to the list. The list reads rows back from whichever board is its
 * Controller, so a board must set itself there before refreshing. Both boards share this flow and
 * differ in their request and their local own row.
 */
#include "src/social/ranking/ranking_pages.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/shadow.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/util_helper.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_activity.h"
#include "src/data/records_progress.h"
#include "src/economy/global.h"
#include "src/economy/service_boxes.h"
#include "src/gameplay/game.h"
#include "src/service/log_event.h"
#include "src/service/own_server_login.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mesh_effects.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/word_filter.h"

using engine::GameObject;
using engine::Ref;

namespace Ranking {

namespace {

// Height kept free under the list for the pinned own row; RefreshContent lifts and shortens the
// list by it.
constexpr float kOwnRowInset = 145.0f;

// The three helpers fall back to an empty text or false while the records are not there, so an own
// row can be built at any time.
std::string OwnUserId() { return DB::Account ? DB::Account->Userid() : std::string(); }
std::string OwnName() { return DB::Account ? DB::Account->GetName() : std::string(); }
bool OwnBoughtBattlePass() { return DB::BattlePass && DB::BattlePass->IsBought(); }

// Highest score first. The sort is stable, so rows with equal scores keep the order they had and
// do not swap places between refreshes.
void SortByScore(std::vector<RankingData>& rows) {
    auto higher = [](const RankingData& a, const RankingData& b) { return a.score > b.score; };
    // Pages mostly arrive in order: a board that still is needs no moving of its rows.
    if (!std::is_sorted(rows.begin(), rows.end(), higher)) std::stable_sort(rows.begin(), rows.end(), higher);
}

}  // namespace

// ---- cells ----

void RankingCellItem::InitData(const RankingData& data) {
    _data = data;
    UpdateUI();
}

void RankingCellItem::UpdateUI() {
    const RankingData& d = _data;
    // Places from the limit on are shown as open-ended: with a limit of 100, place 42 reads "42"
    // while 100 and 250 both read "100+".
    if (engine::Text* t = rankText.get())
        t->text = d.ranking < d.limit ? std::to_string(d.ranking) : std::to_string(d.limit) + "+";
    // Another player's name is their own text: shown plain, blocked words masked.
    if (engine::Text* t = nameText.get()) {
        t->supportRichText = false;
        // With a filter present the name has to go through it, as setting the label directly would
        // skip the masking.
        if (auto* filter = nameFilter.get()) {
            filter->SetText(d.name);
        } else {
            t->text = d.name;
        }
    }
    if (engine::Text* t = scoreText.get()) t->text = std::to_string(d.score);
    if (engine::Image* bg = bgImage.get()) {
        bg->sprite = d.isOwn ? ownSprite : normalSprite;
        bg->color = d.isOwn ? ownSpriteTint : normalSpriteTint;
    }
    const glm::vec4 color = d.isOwn ? ownColor : normalColor;
    if (engine::Text* t = rankText.get()) t->color = color;
    if (engine::Text* t = scoreText.get()) t->color = color;
    if (engine::Text* t = nameText.get()) t->color = scoreText ? scoreText->color : color;
    if (engine::Outline* o = nameOutline.get()) o->effectColor = d.boughtBattlePass ? battlePassOutline : normalOutline;
    if (engine::Image* icon = rankIcon.get()) {
        // Place 1 takes entry 0. With three icons, place 4 gives index 3 and shows none. The node
        // is switched both ways because a cell is reused for other rows.
        const int index = d.ranking - 1;
        const bool shown = index >= 0 && index < static_cast<int>(rankIcons.size());
        icon->gameObject()->SetActive(shown);
        if (shown) {
            icon->sprite = rankIcons[static_cast<size_t>(index)].first;
            icon->color = rankIcons[static_cast<size_t>(index)].second;
        }
    }
}

void RankingPersonalCellItem::UpdateUI() {
    RankingCellItem::UpdateUI();
    // The component is looked up once, as soon as there is a name label. A label without a
    // gradient is remembered too and not searched again on later rows.
    if (!_gradientLooked && nameText) {
        _gradient = nameText->gameObject()->GetComponent<TextVerticalGradientTwoColor>();
        _gradientLooked = true;
    }
    // Set for both values, since a reused cell may still carry the gradient of its previous row.
    if (TextVerticalGradientTwoColor* g = _gradient.get()) g->SetEnabled(_data.boughtBattlePass);
}

// ---- list view ----

void RankingScrollView::Awake() {
    // kindOf returns 0 or 1, so there are two entries; both kinds are built from the same item.
    templates = {personalItem, personalItem};
    // A cell is handed on only to a row of the same kind.
    kindOf = [this](int i) {
        // The index is tested because CleanData can empty the board while the list still holds its
        // older, larger count; such a row falls back to kind 0.
        RankingControlBase* c = Controller.get();
        return c && i < c->DataCount() && c->GetData(i).rankingType == RankingType::PersonalMonth ? 1 : 0;
    };
    sizeOf = [](int) { return 150.0f; };
    onItemShown = [this](GameObject* item, int i) {
        RankingControlBase* c = Controller.get();
        // A row without data behind it any more is left as it is rather than read out of range.
        if (!c || i >= c->DataCount()) return;
        if (auto* cell = item->GetComponent<RankingCellItem>()) cell->InitData(c->GetData(i));
    };
}

// Releases a Refresh that was requested before the list had started.
void RankingScrollView::Start() { _started = true; }

void RankingScrollView::OnDisable() {
    // A refresh still waiting is dropped when the list is hidden; RefreshContent asks for a new
    // one when a board is shown again.
    if (_refresh) StopRoutine(_refresh);
    _refresh = {};
}

void RankingScrollView::RefreshItems(bool isInit) {
    RankingControlBase* c = Controller.get();
    const int count = c ? c->DataCount() : 0;
    engine::LogInfo(engine::text::Format("Controller.DataCount:{0}", count));
    // Only the newest request counts: a waiting refresh is replaced, so its isInit is replaced
    // along with it.
    if (_refresh) StopRoutine(_refresh);
    _refresh = StartRoutine(Refresh(isInit));
}

engine::Routine RankingScrollView::Refresh(bool isInit) {
    while (!_started) co_await engine::NextFrame{};
    // Controller and count are read after the wait, so a board switch or new rows in the meantime
    // are taken into account.
    RankingControlBase* c = Controller.get();
    const int count = c ? c->DataCount() : 0;
    // An opening board starts again from its first row. A further page or a changed name only
    // adjusts the count and makes no jump to the top.
    if (isInit) {
        Reset(count);
        if (count > 0) JumpTo(0);
    } else {
        SetCount(count);
    }
    _refresh = {};
}

// ---- boards ----

void RankingControlBase::Awake() {
    // The pinned row stays hidden until RefreshContent has data to put in it.
    if (RankingCellItem* own = pUserItem.get()) own->gameObject()->SetActive(false);
    _subscriber.Subscribe<Orvel::Tessarine::GamePlay::Game::ChangeUserName>(
        engine::Delegate<void(Orvel::Tessarine::GamePlay::Game::ChangeUserName*)>(
            this, &RankingControlBase::OnChangeNameEvent));
}

void RankingControlBase::OnChangeNameEvent(Orvel::Tessarine::GamePlay::Game::ChangeUserName*) { OnChangeName(); }

void RankingControlBase::OnDisable() {
    // Both boards use the pinned row, so the board being hidden takes its own content off the
    // screen before the other one fills it.
    if (RankingCellItem* own = pUserItem.get()) own->gameObject()->SetActive(false);
}

// Ends the name subscription made in Awake, whose delegate points at this board. Merely hiding the
// board does not end it.
void RankingControlBase::OnDestroy() { _subscriber.Dispose(); }

// The loaded row wins over the local one; the local row is built only when the player is not among
// the loaded rows.
RankingData RankingControlBase::GetUserData() {
    const std::string uid = OwnUserId();
    for (const RankingData& row : Data)
        if (row.userID == uid) return row;
    return GetLocalOwnRankingData();
}

void RankingControlBase::LoadData(const std::string& cls) {
    rankClass = cls;
    if (RankingScrollView* list = pScroll.get()) list->Controller = Ref<RankingControlBase>(this);
    if (RankingCellItem* own = pUserItem.get()) own->gameObject()->SetActive(false);
    // Marks an opening: RequestCallBack passes it to the page root, and RefreshContent uses it to
    // send the list to the top. It must be set before the request, because loaded rows are shown
    // at once.
    isInit = true;
    RequestRankingData();
}

void RankingControlBase::RequestRankingData() {
    // Loaded rows are shown again without asking the service. The callback still runs, since Open
    // has put up the mask and hidden the content, and only LoadCallback undoes that.
    if (Data.empty()) {
        RequestNextPageRankingData();
        return;
    }
    if (LoadCallback) LoadCallback(true, engine::HttpEndState::Success, false);
    RefreshContent();
}

void RankingControlBase::OnScrollPositionChanged(double position) {
    engine::LogInfo(engine::text::Format("{0} OnScrollPositionChanged position:{1}", rankClass, position));
    // Position 0 is the lower end of the list. The event can repeat while the list rests there;
    // isRequest in the request methods swallows the repeats.
    if (position <= 0 && page < MaxPage()) RequestNextPageRankingData();
}

RankManager::PageCallback RankingControlBase::PageCallback() {
    // The callback holds a Ref, so a reply that arrives after the board is destroyed is dropped.
    Ref<RankingControlBase> self(this);
    return [self](bool ok, engine::HttpEndState state, const std::vector<RankData>* rows) {
        if (RankingControlBase* board = self.get()) board->RequestCallBack(ok, state, rows);
    };
}

void RankingControlBase::RequestCallBack(bool loadSucceeded, engine::HttpEndState state,
                                         const std::vector<RankData>* rows) {
    // Read before the callback: the page root may reopen this board from it.
    const bool first = isInit;
    if (LoadCallback) LoadCallback(loadSucceeded, state, first);
    // A failed or aborted request leaves the rows and page untouched, so the next attempt asks for
    // the same page. A success without rows still refreshes, which can leave the player's row
    // alone in the list.
    if (loadSucceeded) {
        ProcessRespondData(rows ? *rows : std::vector<RankData>{});
        RefreshRankingData();
        RefreshContent();
        page += 1;
    }
    // Cleared after failures and aborts as well, or the board could never ask again. It comes
    // last, so a request attempted during the steps above is still turned away.
    isRequest = false;
}

void RankingControlBase::ProcessRespondData(std::vector<RankData> rows) {
    if (rows.empty()) return;
    // The rows come in by value, so sorting them leaves the caller's list alone.
    std::stable_sort(rows.begin(), rows.end(), [](const RankData& a, const RankData& b) { return a.weight > b.weight; });
    const std::string uid = OwnUserId();
    int i = 0;
    for (const RankData& row : rows) {
        RankAddition addition;
        std::string error;
        // A row without a readable addition is kept as not bought.
        if (!RankJson::ReadAddition(row.addition, addition, error))
            engine::LogWarning("deserialize starRankingData erro:" + error);
        RankingData data;
        data.userID = row.uid;
        data.isOwn = row.uid == uid;
        data.score = row.weight;
        data.name = row.name;
        data.head = row.head ? *row.head : std::string();
        data.rankingType = RankingType::PersonalSum;
        // Only a place within this page. RefreshRankingData renumbers all rows right after: the
        // first row of a second page is 1 here and becomes 21 when 20 rows rank above it.
        data.ranking = i + 1;
        data.limit = RequestCount;
        data.boughtBattlePass = addition.isBoughtBattlePass;
        // The user id decides: a player already loaded is replaced in place, which keeps one row
        // per player when pages overlap or the own row was added locally before.
        const int at = GetDataIndex(data);
        if (at >= 0) {
            Data[static_cast<size_t>(at)] = std::move(data);
        } else {
            Data.push_back(std::move(data));
        }
        ++i;
    }
}

// Brings the player's local values into the loaded rows, then sorts and renumbers. It also serves
// a changed name, with no request needed.
void RankingControlBase::RefreshRankingData() {
    const RankingData own = GetLocalOwnRankingData();
    const int mine = GetDataIndex(own);
    if (mine >= 0) {
        RankingData& row = Data[static_cast<size_t>(mine)];
        // The local sum can be ahead of the service's row, and a stale reply must not lower it: a
        // row of 120 with a local sum of 135 becomes 135.
        row.score = std::max(row.score, own.score);
        row.name = OwnName();
        row.boughtBattlePass = own.boughtBattlePass;
    } else if (Data.empty() || Data.back().score < own.score) {
        // With no rows loaded the list shows the player's row alone.
        if (static_cast<int32_t>(Data.size()) >= RequestCount) Data.pop_back();
        Data.push_back(own);
    }
    SortByScore(Data);
    // Places follow the sorted order, so this has to come after the sort.
    for (size_t k = 0; k < Data.size(); ++k) Data[k].ranking = static_cast<int32_t>(k) + 1;
}

void RankingControlBase::RefreshContent() {
    RankingScrollView* list = pScroll.get();
    // An early return leaves isInit as it was, so the opening jump to the top still happens when
    // the board is next refreshed in view.
    if (!list) return;
    // The boards share the list: a hidden board keeps its rows to itself.
    if (!gameObject()->activeInHierarchy()) return;
    list->Controller = Ref<RankingControlBase>(this);
    list->gameObject()->SetActive(true);
    // The player's own row is always there to pin.
    const RankingData own = GetLocalOwnRankingData();
    if (GameObject* line = ImageLine.get()) line->SetActive(true);
    if (RankingCellItem* cell = pUserItem.get()) cell->gameObject()->SetActive(true);
    const float inset = kOwnRowInset;
    auto& rt = list->gameObject()->UseTransform<engine::RectTransform>();
    GameObject* parent = list->gameObject()->parent();
    // Without a parent the list's own height is taken, read before the anchors below change what
    // the size means.
    const float parentHeight = parent ? parent->UseTransform<engine::RectTransform>().rect().height : rt.rect().height;
    // Both anchors sit on the parent's lower edge and span its width, so the size's x of 0 means
    // full width and its y is the plain height. In a parent 1000 high the list starts 145 up and
    // is 855 high.
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 0});
    rt.SetPivot({0.5f, 0});
    rt.SetAnchoredPosition({0, inset});
    rt.SetSizeDelta({0, parentHeight - inset});
    // The pinned row shows the stored place from DB::Tmp, which can differ from the place the same
    // player has in the loaded rows.
    if (RankingCellItem* cell = pUserItem.get()) cell->InitData(own);
    // Sent on each refresh that gets this far, so further pages and name changes count as well as
    // openings.
    LogEvent::I()
        .Track("Rank_Show")
        .Add("RankNum", own.ranking)
        .Add("RankClass", rankClass)
        .CommonAttr(true)
        .ResourceVersion()
        .Send(false);
    list->RefreshItems(isInit);
    // Cleared only after the list has been given the value, so refreshes up to the next LoadData
    // keep the scroll position.
    isInit = false;
}

void RankingControlBase::CleanData() { Data.clear(); }

int RankingControlBase::GetDataIndex(const RankingData& data) const {
    // A linear search by user id alone, so name and score may differ between the two rows; -1
    // means not loaded.
    for (size_t k = 0; k < Data.size(); ++k)
        if (Data[k].userID == data.userID) return static_cast<int>(k);
    return -1;
}

void RankingControlBase::OnChangeName() {
    // A hidden board takes the new name into its rows as well; RefreshContent then returns early
    // and the name shows at the next opening.
    RefreshRankingData();
    RefreshContent();
}

void RankingControlBase::OnRequestSucceeded() {
    RefreshRankingData();
    RefreshContent();
}

RankingData StarRankingControl::GetLocalOwnRankingData() {
    // Built from local records alone, so it is available before any reply and without a
    // connection.
    RankingData own;
    own.userID = OwnUserId();
    own.name = OwnName();
    own.isOwn = true;
    own.limit = RequestCount;
    own.boughtBattlePass = OwnBoughtBattlePass();
    const int stored = DB::Tmp ? DB::Tmp->TotalRank() : 0;
    // A place of 0 or less means none is known. It becomes RequestCount, which equals the limit,
    // so the cell shows it as the limit with a "+".
    own.ranking = stored > 0 ? stored : RequestCount;
    own.score = DB::User ? DB::User->SumStar() : 0;
    own.rankingType = RankingType::PersonalSum;
    return own;
}

void StarRankingControl::RequestNextPageRankingData() {
    // One request per board at a time; RequestCallBack clears the flag when the request ends.
    if (isRequest) return;
    isRequest = true;
    RankManager::Instance().GetStarTotalRank(page, size, PageCallback());
}

std::string MonthRankingControl::MonthKey() const { return DB::User ? DB::User->MonthIssue() : std::string(); }

RankingData MonthRankingControl::GetLocalOwnRankingData() {
    RankingData own;
    own.userID = OwnUserId();
    own.name = OwnName();
    own.isOwn = true;
    own.limit = RequestCount;
    own.boughtBattlePass = OwnBoughtBattlePass();
    const int stored = DB::Tmp ? DB::Tmp->MonthRank() : 0;
    own.ranking = stored > 0 ? stored : RequestCount;
    // Same row as on the total board, but the score is the star sum of the issue named by MonthKey
    // and the place is the stored month place.
    own.score = DB::User ? DB::User->GetMonthIssueSumStar(MonthKey()) : 0;
    own.rankingType = RankingType::PersonalMonth;
    return own;
}

void MonthRankingControl::RequestNextPageRankingData() {
    if (isRequest) return;
    isRequest = true;
    RankManager::Instance().GetStarMonthRank(page, size, recent, PageCallback());
}

}  // namespace Ranking

// ---- mask ----

RankMaskCtl* RankMaskCtl::I = nullptr;

void RankMaskCtl::Awake() {
    I = this;
    MaskCtl::Awake();
}

void RankMaskCtl::OnDestroy() {
    // Clears the pointer only if it is still this mask; a newer one may have registered before the
    // old one is destroyed.
    if (I == this) I = nullptr;
    MaskCtl::OnDestroy();
}

// ---- page root ----

RankingRootControl* RankingRootControl::Create(GameObject* parent) {
    // Returns null when the template gives no node; otherwise the page is stretched over its
    // parent.
    GameObject* go = engine::Instantiate(TemplatePath, parent);
    if (!go) return nullptr;
    UITemplate::Stretch(*go);
    return go->GetComponent<RankingRootControl>();
}

void RankingRootControl::Awake() {
    DispatcherMgr::On("Change_Module_Event", this, &RankingRootControl::ClearAllEvent);
    DispatcherMgr::On("Guest_Login", this, &RankingRootControl::OnGuestLogin);
}

void RankingRootControl::Start() {
    Ref<RankingRootControl> self(this);
    // Both boards report through the same function, which holds a Ref so that a reply outliving
    // the page is ignored.
    auto load = [self](bool ok, engine::HttpEndState state, bool isInit) {
        if (RankingRootControl* root = self.get()) root->LoadCallback(ok, state, isInit);
    };
    if (auto* b = pRControlStarCtrl.get()) b->LoadCallback = load;
    if (auto* b = pRControlStarMonthCtrl.get()) b->LoadCallback = load;
    if (auto* list = pScroll.get())
        list->onNormalizedPosition.Add(engine::Bind(this, &RankingRootControl::OnScrollPositionChanged));
    // Opens the total board first. It comes after the wiring, because LoadData may call
    // LoadCallback straight away.
    OnToggleAllPersonalRank();
}

void RankingRootControl::OnDestroy() { ClearAllEvent(); }

// Runs on a module change as well as on destruction; from then on guest login states no longer
// reach this page.
void RankingRootControl::ClearAllEvent() {
    DispatcherMgr::Off("Change_Module_Event", engine::Delegate<void()>(this, &RankingRootControl::ClearAllEvent));
    DispatcherMgr::Off("Guest_Login",
                       engine::Delegate<void(GuestLoginState)>(this, &RankingRootControl::OnGuestLogin));
}

void RankingRootControl::OnScrollPositionChanged(glm::vec2 position) {
    // Only the vertical part matters. The target is replaced by each Open, so a hidden board gets
    // no scroll events.
    if (scrollPositionChanged) scrollPositionChanged(position.y);
}

void RankingRootControl::Open(Ranking::RankingControlBase* board, Ranking::RankingControlBase* other,
                              const char* rankClass) {
    // Both boards go off first, even the one to be opened, so that their OnDisable hides the
    // shared own row before anything new is shown.
    if (board) board->gameObject()->SetActive(false);
    if (other) other->gameObject()->SetActive(false);
    if (NetworkTips* tips = networkTips.get()) tips->Hide();
    // Mask up and content hidden until LoadCallback reports; this must precede LoadData, which can
    // report before it returns.
    if (RankMaskCtl::I) RankMaskCtl::I->Show(0, false);
    if (GameObject* content = contentObject.get()) content->SetActive(false);
    if (!board) return;
    board->gameObject()->SetActive(true);
    Ref<Ranking::RankingControlBase> shown(board);
    scrollPositionChanged = [shown](double position) {
        if (auto* b = shown.get()) b->OnScrollPositionChanged(position);
    };
    board->LoadData(rankClass);
}

void RankingRootControl::OnToggleAllPersonalRank() {
    Open(pRControlStarCtrl.get(), pRControlStarMonthCtrl.get(), "All");
}

void RankingRootControl::OnToggleMonthPersonalRank() {
    Open(pRControlStarMonthCtrl.get(), pRControlStarCtrl.get(), "Monthly");
}

void RankingRootControl::OnShowAllToggle(bool isOn) {
    auto* board = pRControlStarCtrl.get();
    // Ignores the toggle being switched off, and a board that is already open, which would
    // otherwise be reset and jump to its top.
    if (isOn && board && !board->gameObject()->activeSelf()) OnToggleAllPersonalRank();
}

void RankingRootControl::OnShowMonthToggle(bool isOn) {
    auto* board = pRControlStarMonthCtrl.get();
    if (isOn && board && !board->gameObject()->activeSelf()) OnToggleMonthPersonalRank();
}

bool RankingRootControl::IsNetworkReachability() {
    if (Util::Helper::IsNetworkReachability()) return true;
    // The answer is false at once; the message box comes from the callback given to OpenWaiting.
    SceneMgr::OpenWaiting(3, 0, [] { Global::CreateMsgBoxDialog("Language124", nullptr, false, ""); });
    return false;
}

void RankingRootControl::LoadCallback(bool loadSucceeded, engine::HttpEndState state, bool isInit) {
    const bool aborted = state == engine::HttpEndState::Aborted;
    // An abort usually means the other board's request has taken over, so the mask it is waiting
    // behind must stay up.
    if (!aborted && RankMaskCtl::I) RankMaskCtl::I->Hide(true);
    if (loadSucceeded) {
        if (GameObject* top = tfTop.get(); top && !top->activeSelf()) top->SetActive(true);
        // The content hidden by Open comes back only on success.
        if (GameObject* content = contentObject.get(); content && !content->activeSelf()) content->SetActive(true);
    } else if (!aborted && isInit) {
        if (NetworkTips* tips = networkTips.get()) tips->Show();
    }
}

void RankingRootControl::OnGuestLogin(GuestLoginState state) {
    switch (state) {
        case GuestLoginState::Start:
            if (RankMaskCtl::I) RankMaskCtl::I->Show(0, true);
            break;
        case GuestLoginState::Fail:
            if (RankMaskCtl::I) RankMaskCtl::I->Hide(true);
            if (NetworkTips* tips = networkTips.get()) tips->Show();
            break;
        case GuestLoginState::Success: {
            // The mask stops taking input here; if a board is active, the Open below sets the mask
            // up afresh.
            if (RankMaskCtl::I) RankMaskCtl::I->SetMaskRaycast(false);
            auto* all = pRControlStarCtrl.get();
            auto* month = pRControlStarMonthCtrl.get();
            // The rows carry isOwn marks made for the previous account, so both boards are
            // emptied, the hidden one too.
            if (all) all->CleanData();
            if (month) month->CleanData();
            // Reopened directly, since the toggle handlers would ignore a board that is already
            // active.
            if (all && all->gameObject()->activeSelf()) {
                OnToggleAllPersonalRank();
            } else if (month && month->gameObject()->activeSelf()) {
                OnToggleMonthPersonalRank();
            }
            break;
        }
    }
}
