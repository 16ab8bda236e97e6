/*
 * Keeps the board page in step with the service. A fetch goes out through TeamHttpMgr, its reply
 * comes back as a dispatcher event, the handler stores the boards in TeamDataMgr, and the list is
 * rebuilt from that store. The list copies the entries, measures them with hidden cells and then
 * lets visible cells paint themselves through Init. The ask button runs a separate chain of
 * queries that ends in either a countdown or a usable button. Handlers added in Awake come off in
 * OnDestroy, and delayed callbacks hold a Ref that they test before use.
 */
#include "src/social/team/team_board.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"
#include "engine/ui/rect_transform.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "src/config/cf_const.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/economy/global.h"
#include "src/service/log_event.h"
#include "src/social/team/team_home.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/word_filter.h"

using DedazAvodu::BoardInfoType;
using DedazAvodu::BoardsInfo;
using engine::GameObject;
using engine::Ref;

namespace {

// Gives an empty id while there is no account record, so callers can compare ids without a null
// check.
std::string OwnUserId() { return DB::Account ? DB::Account->Userid() : std::string(); }

// The service's "yyyy-MM-ddTHH:mm:ss" (with "Z": UTC, shown in local time)
// as "yyyy-MM-dd HH:mm:ss"; other texts as they are.
std::string ShownTime(const std::string& text) {
    engine::CivilTime t{};
    char zone = 0;
    // The return value tells the forms apart: 6 fields means no zone was given, 7 means a
    // character followed the seconds.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                              &t.minute, &t.second, &zone);
    // Fewer than six fields means the text is not a full date and time, so it is shown untouched.
    if (n < 6) return text;
    // "2024-05-01T10:00:00Z" gives n = 7 and 'Z' and is moved to local time; without the "Z" n is
    // 6 and the hour stays 10.
    if (n == 7 && zone == 'Z') t = engine::Clock::ToLocal(engine::Clock::FromUtc(t));
    return engine::text::Format("{0:yyyy-MM-dd HH:mm:ss}", t);
}

// "yyyy-MM-ddTHH:mm:ss", the form the service's times take (without a zone: local).
std::string IsoText(const engine::CivilTime& t) {
    return engine::text::Format("{0:yyyy-MM-dd}", t) + "T" + engine::text::Format("{0:HH:mm:ss}", t);
}

// Another player's own text with its blocked words masked.
std::string Masked(const std::string& text) {
    return Orvel::WordBlocker::TextFilterCenter::Default().AlterWord(text, U'*');
}

// Plain text: no markup of another player's reaches the label.
void Plain(engine::Text* label, const std::string& text) {
    if (!label) return;
    label->supportRichText = false;
    label->text = text;
}

// Does nothing when the reference is unset, so cells may leave optional objects out.
void ShowObject(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

}  // namespace

// ---- cells ----

void ItemInBoard::Init(const BoardsInfo::BoardInfo* info) {
    if (!info) return;
    // The entry is copied because the list clears and refills its own vector on a refresh, while
    // the cell still needs the data later, for instance the GUID when help is clicked.
    boardInfo = *info;
    infoType = info->GetInfoType();
}

void ChatItemInBoard::Init(const BoardsInfo::BoardInfo* info) {
    if (!info) return;
    ItemInBoard::Init(info);
    // Exactly two blocks are expected, own at 0 and others at 1; with any other count nothing is
    // painted and height is left as it was.
    if (itemsUI.size() != 2) return;
    const bool own = info->UserId == OwnUserId();
    ShowObject(ownItem, own);
    ShowObject(otherItem, !own);
    ChatItemUI& ui = itemsUI[own ? 0 : 1];
    // The player's own name comes from the account record rather than the entry, and is not
    // masked; only other members' names go through the word filter.
    const std::string name = own ? (DB::Account ? DB::Account->Name() : std::string()) : Masked(info->UserName);
    std::string content = info->Content;
    // Unlike the name, the content is filtered for the player's own messages too, provided the
    // block has a filter component.
    if (auto* filter = ui.contentFilteredTex.get()) content = filter->FilterContent(content);
    Plain(ui.contentTex.get(), content);
    Plain(ui.timeTex.get(), ShownTime(info->Created));
    // An entry with an Extension shows its name in the battle-pass label and hides the normal one.
    // Both labels are switched each time, because a cell is reused for different entries.
    const bool pass = info->Extension.has_value();
    if (engine::Text* t = ui._battlePassName.get()) {
        t->gameObject()->SetActive(pass);
        if (pass) Plain(t, name);
    }
    if (engine::Text* t = ui.nameTex.get()) {
        t->gameObject()->SetActive(!pass);
        if (!pass) Plain(t, name);
    }
    // Must come after the content is set, since the preferred height depends on the text. The 100
    // is added for the rest of the cell: text 36 high gives a cell of 136.
    height = (ui.contentTex ? ui.contentTex->preferredHeight() : 0.0f) + 100.0f;
}

void JoinOrLeaveItemInBoard::Init(const BoardsInfo::BoardInfo* info) {
    if (!info) return;
    ItemInBoard::Init(info);
    // One index picks the phrase, the colour and the background together: 0 for joining, 1 for
    // leaving. It relies on ItemInBoard::Init having set infoType just before.
    const size_t i = infoType == BoardInfoType::Leave ? 1 : 0;
    if (engine::Text* t = msgTex.get()) {
        t->supportRichText = false;
        LanguageExtend::SetLKey(t, i == 0 ? "Language208" : "Language209", Masked(info->UserName));
        // A missing colour or sprite leaves the current one in place instead of reading past the
        // end of the vector.
        if (i < textColors.size()) t->color = textColors[i];
    }
    if (engine::Image* bg = imageBg.get(); bg && i < spriteBgs.size()) bg->sprite = spriteBgs[i];
}

void RequestItemInBoard::Awake() {
    if (MButton* b = helpBtn.get()) b->onClick.Add(engine::Bind(this, &RequestItemInBoard::_ClickHelp));
}

// The fill is a share of the maximum, so 2 of 5 gives 0.4 and the label "2/5". A maximum of zero
// gives an empty bar rather than a division by zero.
void RequestItemInBoard::UpdateHeartItem(int receivedEnergy, int maxEnergy) {
    if (engine::Image* fill = _cellHeartProgress.get())
        fill->SetFillAmount(maxEnergy > 0 ? static_cast<float>(receivedEnergy) / static_cast<float>(maxEnergy) : 0.0f);
    Plain(_cellHeartProgressText.get(), engine::text::Format("{0}/{1}", receivedEnergy, maxEnergy));
}

// Tells whether the player may still help: not if already among the senders, and not once the
// request is full. With 3 of 5 received and the player not listed it is true; at 5 of 5 it is
// false.
bool RequestItemInBoard::_IsSend(const BoardsInfo::BoardInfo& info) const {
    const std::string me = OwnUserId();
    for (const std::string& sender : info.LifeSenders)
        if (sender == me) return false;
    return info.LifeReceived != info.LifeMax;
}

// Also run by _OnEnergyHelp to repaint the cell after a help, so it has to work on a cell that is
// already showing an entry.
void RequestItemInBoard::Init(const BoardsInfo::BoardInfo* info) {
    if (!info) return;
    ItemInBoard::Init(info);
    UpdateHeartItem(info->LifeReceived, info->LifeMax);
    const bool own = info->UserId == OwnUserId();
    const bool pass = info->Extension.has_value();
    // The two speech images exclude each other by ownership, while the sprite of the visible one
    // depends on whether the entry has an Extension.
    if (engine::Image* he = _imageHeSay.get()) {
        he->SetEnabled(!own);
        if (!own) he->sprite = pass ? _battlePassSprite : _normalSprite;
    }
    if (engine::Image* me = _imageMeSay.get()) {
        me->SetEnabled(own);
        if (own) me->sprite = pass ? _battlePassSprite : _normalSprite;
    }
    // The name the request was made under (a guest's generated one too);
    // another member's with its blocked words masked.
    const std::string name = own ? info->UserName : Masked(info->UserName);
    if (engine::Text* t = _battlePassName.get()) {
        t->gameObject()->SetActive(pass);
        if (pass) Plain(t, name);
    }
    if (engine::Text* t = _normalName.get()) {
        t->gameObject()->SetActive(!pass);
        if (!pass) Plain(t, name);
    }
    MButton* help = helpBtn.get();
    if (!help) return;
    // Nobody helps their own request, so the button is hidden altogether; for others it stays and
    // is only made unclickable when a help is not possible.
    if (own) {
        help->gameObject()->SetActive(false);
    } else if (info->LifeReceived == info->LifeMax) {
        help->SetInteractable(false);
    } else {
        help->gameObject()->SetActive(true);
        help->SetInteractable(_IsSend(*info));
    }
}

// Added when the icon lands, when the cell that flies it goes, or when the
// flight is dropped before it lands: whichever comes first, and only once.
struct RequestItemInBoard::Gold {
    bool granted = false;
    void Grant() {
        // Landing, cell destruction and the destructor may each call this for the same help; the
        // flag lets just the first one through.
        if (granted) return;
        granted = true;
        if (DB::Bag) DB::Bag->Modify(PropID::Money, 1, "DedazAvodu", true, "");
    }
    // Covers a flight that is dropped without its callback running: releasing the last owner of
    // the Gold still pays it.
    ~Gold() { Grant(); }
};

void RequestItemInBoard::OnDestroy() {
    // A flight may outlive the cell, so its gold is paid here and the later landing finds granted
    // already set. A lock that fails means that Gold is gone and its destructor has paid.
    for (const auto& g : _flyingGold)
        if (auto gold = g.lock()) gold->Grant();
    _flyingGold.clear();
}

namespace {

// One help at a time (the busy mask blocks the rest). Its reply is heard
// here, not by the cell, so the gold the service counted reaches the bag
// even when the cell went with its page meanwhile.
struct PendingHelp {
    bool pending = false;
    Ref<RequestItemInBoard> cell;
};

// One record serves all request cells, which is what limits helping to a single request at a time
// across the board.
PendingHelp& Pending() {
    static engine::ResetSlot<PendingHelp> slot;
    return *slot;
}

// A free function rather than a member, so it runs whether or not the cell still exists. It
// removes itself first, because _ClickHelp adds it again for each request and a leftover
// registration would handle the next reply twice.
void OnHelpReply(DedazAvodu::ServerDataRootBase* root) {
    DispatcherMgr::Off(DedazAvodu::TeamHttpMgr::ENERGYHELPKEY, &OnHelpReply);
    PendingHelp& p = Pending();
    p.pending = false;
    // The cell is taken out and the record cleared before the reply is judged, so a failed help
    // also leaves the way open for another click.
    Ref<RequestItemInBoard> cell = p.cell;
    p.cell = nullptr;
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    // On failure neither the entry nor the gold changes; the player just sees a message and can
    // try again.
    if (!root || root->code != 1) {
        Global::ShowMsgTip("Language55");
        return;
    }
    if (const auto& team = TeamDataMgr::I().MyTeamInfo()) {
        // The stored Helps is not raised here, so the logged figure adds the help just given: 7
        // stored is logged as 8.
        if (const DedazAvodu::MemberInfo* mine = TeamDataMgr::I().GetMyMemberInfo())
            LogEvent::I().TeamLifeHelp(team->id, mine->projection.Team.Helps + 1);
    }
    if (RequestItemInBoard* c = cell.get()) {
        c->_OnEnergyHelp();
    } else {
        // The cell went with its page: nothing flies, the gold comes now.
        RequestItemInBoard::Gold{}.Grant();
    }
}

}  // namespace

void RequestItemInBoard::_ClickHelp(MButton*) {
    // The pending flag, the cell and the listener are all in place before the request is sent, so
    // the reply finds them whenever it comes.
    PendingHelp& p = Pending();
    if (p.pending) return;
    p.pending = true;
    p.cell = this;
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
    DispatcherMgr::On(DedazAvodu::TeamHttpMgr::ENERGYHELPKEY, &OnHelpReply);
    DedazAvodu::TeamHttpMgr::I()->EnergyHelp(boardInfo.GUID);
}

void RequestItemInBoard::_OnEnergyHelp() {
    // The accepted help is applied to the local copy instead of fetching the board again. A
    // request at 2 of 5 becomes 3 of 5, and with the player now among the senders _IsSend turns
    // the button off.
    boardInfo.LifeReceived += 1;
    boardInfo.LifeSenders.push_back(OwnUserId());
    // The list's own copy too, so the cell shows the same when it comes back.
    if (auto* list = gameObject()->GetComponentInParent<DedazAvodu::TeamBoardScrollView>())
        for (auto& e : list->boardInfos)
            if (e.GUID == boardInfo.GUID) e = boardInfo;
    // Init assigns into boardInfo from the pointer it gets, so it is handed a separate copy rather
    // than boardInfo itself.
    const BoardsInfo::BoardInfo shown = boardInfo;
    Init(&shown);
    // The gold lands with its icon. The cell's claim adds it at once should
    // the cell go first; a flight dropped on the way adds it as it goes.
    auto gold = std::make_shared<Gold>();
    // Flights that have ended leave expired entries behind; clearing them here keeps the vector
    // from growing with each help.
    std::erase_if(_flyingGold, [](const std::weak_ptr<Gold>& g) { return g.expired(); });
    // Held weakly on purpose: a strong reference here would keep the Gold alive after a dropped
    // flight, and its destructor would not pay until the cell went.
    _flyingGold.push_back(gold);
    engine::Transform* target = engine::Service<ITeamHome>::Get().GoldIcon();
    // The icon flies under the parent of the home's gold icon, or under the icon itself when it
    // has no parent. Without an icon both root and target are null.
    engine::Transform* root = target ? (target->parent() ? target->parent() : target) : nullptr;
    // The callback's captured pointer is what keeps the Gold alive once this method returns.
    TeamUtils::ShowFlayItemAnim(root, &transform(), target, static_cast<int>(PropID::Money),
                                [gold] { gold->Grant(); });
}

// ---- ask button ----

void RequestEnergyBtn::Awake() {
    if (MButton* b = askBtn.get()) b->onClick.Add(engine::Bind(this, &RequestEnergyBtn::_ClickAsk));
    // Replies are matched by key, not by request, so these handlers hear any reply sent under
    // their keys, including those to the retries below.
    DispatcherMgr::On(DedazAvodu::TeamHttpMgr::GETLASTREQUESTINGENERGYKEY, this,
                      &RequestEnergyBtn::_OnGetLastRequestingEnergy);
    DispatcherMgr::On(DedazAvodu::ShareHttpMgr::GETENERGYKEY, this, &RequestEnergyBtn::_OnGetEnergy);
    DispatcherMgr::On(DedazAvodu::TeamHttpMgr::ASKENERGYKEY, this, &RequestEnergyBtn::_OnAskEnergy);
}

void RequestEnergyBtn::OnDestroy() {
    // Ends the two retry timers and the countdown so that none of them sends further queries for a
    // button that is gone.
    TweenMgr::OwnKill(requestingTw);
    TweenMgr::OwnKill(energyTw);
    TweenMgr::OwnKill(countdownTw);
    DispatcherMgr::Off(DedazAvodu::TeamHttpMgr::GETLASTREQUESTINGENERGYKEY, this,
                       &RequestEnergyBtn::_OnGetLastRequestingEnergy);
    DispatcherMgr::Off(DedazAvodu::ShareHttpMgr::GETENERGYKEY, this, &RequestEnergyBtn::_OnGetEnergy);
    DispatcherMgr::Off(DedazAvodu::TeamHttpMgr::ASKENERGYKEY, this, &RequestEnergyBtn::_OnAskEnergy);
}

void RequestEnergyBtn::Init() {
    // Shows the usable look but keeps the button unclickable until the queries have settled
    // whether asking is allowed.
    _ShowBtn(true, false);
    DedazAvodu::TeamHttpMgr::I()->GetLastRequestingEnergy();
}

// The look and the clickability are separate: (true, false) looks usable but ignores clicks,
// (false, true) is usable, and (false, false) shows the waiting look that goes with the countdown.
void RequestEnergyBtn::_ShowBtn(bool isInit, bool isCanClick) {
    if (MButton* b = askBtn.get()) b->SetInteractable(isCanClick);
    ShowObject(canAskObj, isInit || isCanClick);
    ShowObject(noCanAskObj, !(isInit || isCanClick));
}

// The second step of the chain, taken when no earlier request is running; the button becomes
// clickable only when this reply succeeds.
void RequestEnergyBtn::QueryGifts() {
    DedazAvodu::TeamHttpMgr::I()->GetEnergy(DedazAvodu::ShareHttpMgr::GETENERGYKEY);
}

void RequestEnergyBtn::_OnGetLastRequestingEnergy(DedazAvodu::ApplyEnergyRoot* root) {
    if (!root || root->code != 1) {
        // Drops a retry that is still waiting, so repeated failures leave one timer rather than
        // several.
        TweenMgr::OwnKill(requestingTw);
        Ref<RequestEnergyBtn> self(this);
        requestingTw = TweenMgr::DelayCall(2.0f, [self] {
            if (self) DedazAvodu::TeamHttpMgr::I()->GetLastRequestingEnergy();
        });
        requestingTw.SetId("RequestEnergyBtn_Requesting");
        return;
    }
    if (!root->hasData) return QueryGifts();
    // The span counts 10,000,000 units to a second: 25,000,000 is 2.5 s, which rounds to 2, while
    // 35,000,000 is 3.5 s and rounds to 4.
    const double seconds = static_cast<double>(root->data.endTimeSpan) / 1e7;
    // Halves to even, as the time left is rounded to whole seconds.
    const double rounded = std::nearbyint(seconds);
    // A request that has ended, or has under about half a second left, is treated as over, so no
    // countdown of zero length is started.
    if (seconds < 0 || rounded == 0) return QueryGifts();
    // Checked before the cast below, because converting a double that does not fit in an int is
    // undefined. Such a span is logged and handled as no running request.
    if (rounded > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        engine::LogError(engine::text::Format("ask btn time error. ENDTIMESPAN: {0}", root->data.endTimeSpan));
        return QueryGifts();
    }
    _ShowBtn(false, false);
    _ShowCountdown(static_cast<int>(rounded));
}

std::string RequestEnergyBtn::CountdownText(int64_t v) {
    // The minutes wrap at 60 but the hours do not: 90061 gives 25:01:01.
    return engine::text::Format("{0:D2}:{1:D2}:{2:D2}", v / 3600, (v / 60) % 60, v % 60);
}

void RequestEnergyBtn::_ShowCountdown(int second) {
    TweenMgr::OwnKill(countdownTw);
    Ref<RequestEnergyBtn> self(this);
    // The tween's getter and setter share this value and run long after the method has returned,
    // so it lives on the heap and is owned by both.
    auto value = std::make_shared<float>(static_cast<float>(second));
    // Written at once so that the label does not show an old time until the tween's first step.
    if (engine::Text* t = timeTex.get()) t->text = CountdownText(second);
    // A linear run from the start value to 0 over the same number of seconds, so the value falls
    // by one each second. It is rounded for display: 89.6 reads 00:01:30.
    countdownTw = engine::Tween::To<float>(
                      [value] { return *value; },
                      [value, self](float v) {
                          *value = v;
                          RequestEnergyBtn* b = self.get();
                          if (b && b->timeTex) b->timeTex->text = CountdownText(std::llround(v));
                      },
                      0.0f, static_cast<float>(second))
                      .SetEase(engine::Ease::Linear)
                      .OnComplete([self] {
                          // Reaching zero does not enable the button by itself; the service is
                          // asked again and its answer decides.
                          if (self) DedazAvodu::TeamHttpMgr::I()->GetLastRequestingEnergy();
                      });
}

void RequestEnergyBtn::_OnGetEnergy(DedazAvodu::EnergysRoot* root) {
    // The reply's contents are not read here; success alone is what makes the button usable.
    if (root && root->code == 1) return _ShowBtn(false, true);
    TweenMgr::OwnKill(energyTw);
    Ref<RequestEnergyBtn> self(this);
    energyTw = TweenMgr::DelayCall(2.0f, [self] {
        if (RequestEnergyBtn* b = self.get()) b->QueryGifts();
    });
    energyTw.SetId("RequestEnergyBtn_Energy");
}

void RequestEnergyBtn::_ClickAsk(MButton*) {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
    DedazAvodu::TeamHttpMgr::I()->AskEnergy();
}

void RequestEnergyBtn::_OnAskEnergy(DedazAvodu::ServerDataRootBase* root) {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    if (!root || root->code != 1) {
        // A reply with a code other than -1 gets its own message; a missing reply or code -1 gets
        // the general one also used for a failed help or chat.
        Global::ShowMsgTip(root && root->code != -1 ? "Language243" : "Language55");
        return;
    }
    if (const auto& team = TeamDataMgr::I().MyTeamInfo()) LogEvent::I().TeamLifeRequest(team->id);
    // Blocks a second ask at once; the query that follows then brings the countdown for the
    // request just made.
    _ShowBtn(true, false);
    DedazAvodu::TeamHttpMgr::I()->GetLastRequestingEnergy();
    if (onAskEnergySuccess) onAskEnergySuccess();
}

// ---- list ----

namespace DedazAvodu {

// Chat leaves the switch and shares the final return, so a value outside the listed kinds also
// gets the chat cell.
const engine::Template& TeamBoardPWP::GetItem(BoardInfoType type) const {
    switch (type) {
        case BoardInfoType::Join:
        case BoardInfoType::Leave:
            return leaveOrJoinItem;
        case BoardInfoType::RequestingEnergy:
            return requestItem;
        case BoardInfoType::BattlePass:
            return BattlePassItem;
        case BoardInfoType::Chat:
            break;
    }
    return chatItem;
}

void TeamBoardScrollView::Awake() {
    // One kind per entry kind: a cell goes only to an entry of its own kind.
    templates.clear();
    // A template's index must equal its kind's numeric value, since kindOf and Measurer index by
    // it. The loop depends on BattlePass being the highest value; a kind added after it would get
    // no template.
    for (int k = 0; k <= static_cast<int>(BoardInfoType::BattlePass); ++k)
        templates.push_back(pwp.GetItem(static_cast<BoardInfoType>(k)));
    // An index outside the list answers kind 0, so a question about an entry that has gone does
    // not read past the vector.
    kindOf = [this](int i) {
        return i >= 0 && i < static_cast<int>(boardInfos.size())
                   ? static_cast<int>(boardInfos[static_cast<size_t>(i)].GetInfoType())
                   : 0;
    };
    sizeOf = [this](int i) { return HeightOf(i); };
    onItemShown = [this](GameObject* item, int i) {
        if (i < 0 || i >= static_cast<int>(boardInfos.size())) return;
        auto* cell = item->GetComponent<ItemInBoard>();
        if (!cell) return;
        itemIndex = i;
        cell->Init(&boardInfos[static_cast<size_t>(i)]);
        // Only the height is set, from the measured value; the width stays as the cell has it.
        auto& rt = item->UseTransform<engine::RectTransform>();
        rt.SetSizeDelta({rt.sizeDelta().x, HeightOf(i)});
    };
    // The measuring cells sit under an inactive object, so they can be filled and measured without
    // being seen.
    GameObject* measure = GameObject::Create("Measure", gameObject());
    measure->SetActive(false);
    _measureRoot = measure;
    _measurers.resize(templates.size());
}

// Creates the measuring cell of a kind on first need and reuses it afterwards. Returns null for a
// kind without a template, in which case the entry keeps the default height.
ItemInBoard* TeamBoardScrollView::Measurer(BoardInfoType type) {
    const size_t k = static_cast<size_t>(type);
    if (k >= _measurers.size()) return nullptr;
    if (ItemInBoard* m = _measurers[k].get()) return m;
    GameObject* root = _measureRoot.get();
    if (!root || !templates[k]) return nullptr;
    GameObject* cell = engine::Instantiate(templates[k], root);
    ItemInBoard* item = cell ? cell->GetComponent<ItemInBoard>() : nullptr;
    _measurers[k] = item;
    return item;
}

float TeamBoardScrollView::HeightOf(int index) const {
    return index >= 0 && index < static_cast<int>(_heights.size()) ? _heights[static_cast<size_t>(index)] : 100.0f;
}

// Rebuilds the list from the first board in the store. A missing board gives an empty list, not
// the previous entries.
void TeamBoardScrollView::RefreshItems() {
    boardInfos.clear();
    const auto& sets = TeamDataMgr::I().MyBoardsInfos();
    if (!sets.empty() && sets.front().Boards)
        for (auto it = sets.front().Boards->begin(); it != sets.front().Boards->end(); ++it)
            boardInfos.push_back(it->second);
    // The second layout pass: each entry takes the height its cell gives it.
    _heights.assign(boardInfos.size(), 100.0f);
    for (size_t i = 0; i < boardInfos.size(); ++i) {
        ItemInBoard* m = Measurer(boardInfos[i].GetInfoType());
        if (!m) continue;
        m->Init(&boardInfos[i]);
        // Of the cells here only the chat cell computes a height; the other kinds keep the initial
        // -1 and so take the height of their own rectangle.
        if (m->height > 0) _heights[i] = m->height;
        else if (auto* rt = dynamic_cast<engine::RectTransform*>(&m->gameObject()->transform()))
            _heights[i] = rt->sizeDelta().y;
    }
    const int count = static_cast<int>(boardInfos.size());
    // Comes after the heights are filled, because the list asks sizeOf for them and would
    // otherwise get those of the previous entries.
    Reset(count);
    if (count > 0) JumpTo(count - 1);
}

}  // namespace DedazAvodu

// ---- page ----

void TeamBoard::Awake() {
    EventOperation(false);
    if (engine::InputField* input = chatInput.get())
        input->onEndEdit.Add(engine::Delegate<void(const std::string&)>(this, &TeamBoard::_SendChatContent));
    if (MButton* b = chatBtn.get()) b->onClick.Add(engine::Bind(this, &TeamBoard::_ClickChat));
    // Drawn once per page: 15 to 20 whole seconds.
    _pollSeconds = static_cast<float>(engine::Random::Range(15, 21));
    Ref<TeamBoard> self(this);
    // Repeats without end but is paused straight away: polling waits for _OnGetBoards to restart
    // it after the first successful direct fetch.
    loopGetBoardsCallSeq = engine::Sequence::Create();
    loopGetBoardsCallSeq.AppendInterval(_pollSeconds);
    loopGetBoardsCallSeq.AppendCallback([self] {
        if (TeamBoard* b = self.get()) b->_GetBoardsInterface(false);
    });
    loopGetBoardsCallSeq.SetLoops(-1).SetId("TeamBoard_Delay");
    loopGetBoardsCallSeq.Pause();
    if (RequestEnergyBtn* ask = requestEnergyBtn.get()) {
        // After a successful ask the new request is put into the store and the list redrawn from
        // it, without waiting for the next poll.
        ask->onAskEnergySuccess = [self] {
            TeamBoard* b = self.get();
            if (!b) return;
            b->AddOneAskEnergyData();
            if (auto* list = b->pScroll.get()) list->RefreshItems();
        };
    }
}

void TeamBoard::OnDestroy() {
    loopGetBoardsCallSeq.Kill(false);
    EventOperation(true);
}

void TeamBoard::EventOperation(bool isOff) {
    if (isOff) {
        DispatcherMgr::Off("TeamHttp_GetBoards", this, &TeamBoard::_OnGetBoards);
        DispatcherMgr::Off("TeamHttp_Chat", this, &TeamBoard::_OnChat);
    } else {
        DispatcherMgr::On("TeamHttp_GetBoards", this, &TeamBoard::_OnGetBoards);
        DispatcherMgr::On("TeamHttp_Chat", this, &TeamBoard::_OnChat);
    }
}

void TeamBoard::Show(bool isWait) {
    RefreshTeamUI();
    // Stays off until a fetch succeeds; _OnGetBoards turns it on again.
    if (MButton* b = chatBtn.get()) b->SetInteractable(false);
    // Marks the coming reply as one the player waits for, so that its failure is shown and its
    // success starts the polling. Set before the request because the reply handler reads it.
    isDirectCallGetBoards = true;
    _GetBoardsInterface(isWait);
    if (RequestEnergyBtn* ask = requestEnergyBtn.get()) ask->Init();
}

void TeamBoard::RefreshTeamUI() {
    const auto& team = TeamDataMgr::I().MyTeamInfo();
    if (!team) return;
    Plain(TeamName.get(), team->name);
    if (engine::Image* icon = TeamIcon.get()) icon->sprite = TeamUtils::SpriteOf(TeamUtils::BadgeSprite(team->badge));
    if (engine::Text* count = OnlineMemberCount.get())
        count->text = engine::text::Format("{0}/{1}", team->members, cf_const::teamMaxMembers);
}

void TeamBoard::_GetBoardsInterface(bool isWait) {
    if (isWait && TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
    DedazAvodu::TeamHttpMgr::I()->GetBoards(DedazAvodu::TeamHttpMgr::GETBOARDSKEY);
}

void TeamBoard::_OnGetBoards(DedazAvodu::BoardsRoot* root) {
    if (isDirectCallGetBoards && TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    if (!root || root->code != 1) {
        // The flag stays set after a failure, so polling remains paused and the next successful
        // reply still counts as the direct one. A failed poll, with the flag cleared, passes
        // silently.
        if (isDirectCallGetBoards && TeamNetworkTip::I) TeamNetworkTip::I->Show();
        return;
    }
    if (isDirectCallGetBoards) {
        isDirectCallGetBoards = false;
        loopGetBoardsCallSeq.Restart();
    }
    if (MButton* b = chatBtn.get()) b->SetInteractable(true);
    // A reply without a board leaves the stored one and the list as they are, though the chat
    // button and the polling are already on.
    if (root->data.empty() || !root->data.front().Boards) return;
    TeamDataMgr::I().MyBoardsInfos(root->data);
    // Fills in the joining time only where none is recorded, so later polls do not move it.
    if (DB::Team && DB::Team->AddTeamTime() == 0) DB::Team->AddTeamTime(engine::Clock::UtcNowSeconds());
    if (auto* list = pScroll.get()) list->RefreshItems();
}

void TeamBoard::_ClickChat(MButton*) {
    if (engine::InputField* input = chatInput.get(); input && !input->isFocused()) input->ActivateInputField();
}

void TeamBoard::_SendChatContent(const std::string& typed) {
    // A copy first: the text may be the input's own, emptied next.
    const std::string text = typed;
    if (engine::InputField* input = chatInput.get()) input->SetTextWithoutNotify("");
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    // Blank input is dropped without a request, but the field has been emptied by then.
    if (first == std::string::npos) return;
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    if (TeamMaskCtl::I) TeamMaskCtl::I->Show(1.0f, true);
    // Sends the text without its outer white space: for "  hi " first is 2 and last is 3, so two
    // characters are taken from position 2.
    DedazAvodu::TeamHttpMgr::I()->Chat(text.substr(first, last - first + 1));
}

void TeamBoard::_OnChat(DedazAvodu::ServerDataRootBase* root) {
    if (TeamMaskCtl::I) TeamMaskCtl::I->Hide(true);
    if (root && root->code == 1) {
        // The sent message is not added locally; it appears through this fetch, which runs without
        // the busy mask.
        _GetBoardsInterface(false);
    } else {
        Global::ShowMsgTip("Language55");
    }
}

void TeamBoard::AddOneAskEnergyData() {
    const std::string me = OwnUserId();
    const int64_t nowMs = engine::Clock::UtcNowMs();
    BoardsInfo::BoardInfo entry;
    // The entry is keyed by the player's id, so asking again replaces the earlier local entry
    // instead of adding a second.
    entry.GUID = me;
    entry.Type = "RequestingLife";
    entry.UserId = me;
    entry.UserName = DB::Account ? DB::Account->GetName() : std::string();
    // Local time without a zone, which ShownTime leaves unconverted.
    entry.Created = IsoText(engine::Clock::ToLocal(nowMs));
    entry.LifeReceived = 0;
    entry.LifeMax = 5;
    // Four hours after now, 14,400,000 ms.
    entry.EndTime = IsoText(engine::Clock::ToLocal(nowMs + 4 * 3600 * 1000LL));
    // Works on the store itself, creating the first board if there is none, since that is the
    // board RefreshItems reads.
    auto& sets = TeamDataMgr::I().MyBoardsInfos();
    if (sets.empty()) sets.emplace_back();
    if (!sets.front().Boards) sets.front().Boards.emplace();
    (*sets.front().Boards)[entry.GUID] = std::move(entry);
}
