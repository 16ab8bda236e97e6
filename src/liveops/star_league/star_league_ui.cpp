/*
 * Drives the league's screens from StarActivityManager: widgets read rank, rows and remaining time
 * from it, and send joining and settling back to it. The entrance opens either the join box or the
 * board, and the board refreshes the entrance by an event when it is destroyed. The ending box
 * must record the rank before it settles, because afterwards the manager is asked for the new one.
 * If the two differ, the rank change box shows the old rank first and moves to the new one on
 * timers. Clicks and delayed calls hold a Ref to their screen and check it before use.
 */
#include "src/liveops/star_league/star_league_ui.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/text/format.h"
#include "engine/time/time.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/gameplay/level_start.h"
#include "src/service/log_event.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

StarActivityManager& League() { return StarActivityManager::Instance(); }

// A part that is absent from the template is skipped, so callers need no check of their own.
void Show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* g = go.get()) g->SetActive(on);
}

// Switches the whole game object that carries the component, so its children go with it.
template <class C>
void Show(const engine::Ref<C>& c, bool on) {
    if (C* p = c.get()) p->gameObject()->SetActive(on);
}

// The handler holds a Ref rather than the bare owner pointer, so a press that arrives after the
// owner is gone does nothing. A missing button is ignored.
template <class T>
void OnClick(const engine::Ref<MButton>& button, T* owner, void (T::*method)()) {
    MButton* b = button.get();
    if (!b) return;
    engine::Ref<T> self(owner);
    b->onClick.Add([self, method](MButton*) {
        if (T* p = self.get()) (p->*method)();
    });
}

// The countdown in the entry's format, at its font size when it sets one.
void ShowCountdown(engine::Text* text, float remaining, const std::string& key) {
    if (!text) return;
    // The entry is looked up on each call, not cached, so a change to it shows at the next
    // countdown step.
    Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey(key);
    text->text = Orvel::Time::TimeUtils::GetTimeStringBySeconds(remaining, entry ? entry->value : std::string());
    // A font size of -1 means the entry sets none, and the template's size is kept.
    if (entry && entry->fontSize != -1) text->fontSize = entry->fontSize;
}

void SetKeyed(engine::Text* text, const std::string& key, int a) {
    if (text) LanguageExtend::SetLKey(text, key, a);
}

void SetKeyed(engine::Text* text, const std::string& key, int a, int b) {
    if (text) LanguageExtend::SetLKey(text, key, a, b);
}

}  // namespace

// ---- rank badge ----

void StarRankInfo::ShowStars(int count) {
    // The count is a number of stars, not an index: 3 lights stars 0, 1 and 2. Zero or less
    // darkens all of them, and a count above the size lights them all.
    for (size_t i = 0; i < _stars.size(); ++i)
        if (engine::GameObject* star = _stars[i].get()) star->SetActive(static_cast<int>(i) < count);
}

// Paints the rank it is given instead of the manager's. The rank change box needs this because
// settling has already happened by the time it opens.
void StarRankInfo::SetInfo(int oldBigRank, int oldSmallRank) {
    if (engine::Image* icon = _bigRankIcon.get()) icon->sprite = engine::text::Format(MedalSprite, oldBigRank);
    ShowStars(oldSmallRank);
}

void StarRankInfo::SetInfo(bool showAddAnimation) {
    const int small = League().SmallRankLevel();
    if (engine::Image* icon = _bigRankIcon.get())
        icon->sprite = engine::text::Format(MedalSprite, League().BigRankLevel());
    // With the animation one star is held back: at small rank 3 two stars are lit and the effect
    // goes to the third one's place.
    ShowStars(showAddAnimation ? small - 1 : small);
    if (showAddAnimation) PlayAddStarAnimation();
}

void StarRankInfo::PlayAddStarAnimation() {
    const int small = League().SmallRankLevel();
    engine::GameObject* effect = _skeletonData.get();
    // The small rank counts from 1 and is used as index small - 1, so 0 and anything above the
    // number of stars must be turned away before the cast to size_t.
    if (!effect || small < 1 || small > static_cast<int>(_stars.size())) return;
    engine::GameObject* star = _stars[static_cast<size_t>(small - 1)].get();
    if (!star) return;
    effect->transform().SetLocalPosition(star->transform().localPosition());
    effect->SetActive(true);
}

// No effect is played: lighting only the current count is enough to darken the lost stars. Going
// from 4 to 3 switches off the fourth.
void StarRankInfo::PlayReduceStarAnimation() { ShowStars(League().SmallRankLevel()); }

// ---- board cells ----

void StarActivityItemInBoard::Init(const StarActivityManager::Row& boardListInfo) { BoardListInfo = boardListInfo; }

void StarRankUpItem::Init(const StarActivityManager::Row& boardListInfo) {
    StarActivityItemInBoard::Init(boardListInfo);
    // The row decides the type; with a null row the value set by the template stays.
    if (boardListInfo) infoType = boardListInfo->ScrollType;
}

void StarRankLowerItem::Init(const StarActivityManager::Row& boardListInfo) {
    StarActivityItemInBoard::Init(boardListInfo);
    if (boardListInfo) infoType = boardListInfo->ScrollType;
}

void StarRankItemInfo::Awake() { OnClick(_rewardBox, this, &StarRankItemInfo::ShowRewardInfo); }

// A cell in the list can be filled again with another row, so each part is set both ways, shown or
// hidden, rather than only switched on. A null row is stored but leaves the look as it was.
void StarRankItemInfo::Init(const StarActivityManager::Row& boardListInfo) {
    StarActivityItemInBoard::Init(boardListInfo);
    if (!boardListInfo) return;
    const StarActivityPlayerInfo& row = *boardListInfo;
    infoType = row.ScrollType;
    // A divider that falls into a player cell (the ending box's top rows)
    // shows as its zone's caption.
    const bool divider = row.ScrollType != StarActivityManager::ScrollType::Item;
    // Turns all player parts on or off together. For a player row this is only the starting point,
    // as the code below then hides the parts that row does not use.
    for (engine::GameObject* part : {_rankImage ? _rankImage->gameObject() : nullptr,
                                     _rankLevel ? _rankLevel->gameObject() : nullptr,
                                     _starCount ? _starCount->gameObject() : nullptr, _starIcon.get(),
                                     _propItem ? _propItem->gameObject() : nullptr,
                                     _rewardBox ? _rewardBox->gameObject() : nullptr})
        if (part) part->SetActive(!divider);
    if (divider) {
        // Drops the previous row's rewards, so the cell does not keep pointing at them while it
        // shows a caption.
        _rewards = nullptr;
        if (engine::Text* text = _name.get())
            text->text = row.ScrollType == StarActivityManager::ScrollType::UpTip ? "Promotion zone" : "Demotion zone";
        return;
    }
    const int place = row.RankLevel();
    // An icon needs a place from 1 to 3 and a sprite for it: place 2 takes _rankIcon[1]. Any other
    // place, 0 included, is written as a number.
    const bool top = place >= 1 && place <= 3 && static_cast<size_t>(place) <= _rankIcon.size();
    Show(_rankImage, top);
    Show(_rankLevel, !top);
    if (top) {
        if (engine::Image* image = _rankImage.get()) image->sprite = _rankIcon[static_cast<size_t>(place - 1)];
    } else if (engine::Text* text = _rankLevel.get()) {
        text->text = std::to_string(place);
    }
    // Index into both look lists; each is checked for size separately, so a template that fills
    // only one of them still works.
    const size_t look = row.IsMySelf ? 1 : 0;
    if (look < _colors.size())
        for (engine::Text* text : {_starCount.get(), _name.get(), _rankLevel.get()})
            if (text) text->color = _colors[look];
    if (engine::Image* bg = _backGround.get(); bg && look < _backGroundSprite.size()) bg->sprite = _backGroundSprite[look];
    if (engine::Text* text = _name.get()) text->text = row.PlayerInfo.Name;
    if (engine::Text* text = _starCount.get()) text->text = std::to_string(row.PlayerInfo.Point);

    // This keeps a pointer and not a copy, and ShowRewardInfo reads it later at the press, so the
    // map has to live as long as the cell shows this row.
    _rewards = row.RewardsInfo();
    if (!_rewards || _rewards->empty()) {
        Show(_propItem, false);
        Show(_rewardBox, false);
    } else if (_rewards->size() == 1) {
        Show(_propItem, true);
        Show(_rewardBox, false);
        if (PropItem* item = _propItem.get())
            item->SetFailPropInfo(_rewards->begin()->first, _rewards->begin()->second, false);
    } else {
        Show(_propItem, false);
        Show(_rewardBox, true);
        // The sprite depends on the league as well as the place: big rank 2 and place 1 give
        // StarLeagueGift2_1.
        if (engine::Image* icon = _rewardBoxIcon.get())
            icon->sprite = engine::text::Format(RewardBoxSprite, League().BigRankLevel(), place);
    }
}

void StarRankItemInfo::ShowRewardInfo() {
    // The tip is placed by the reward button's transform, and the rewards come from the last Init.
    if (StarActivityRewardsTip* tip = StarActivityRewardsTip::Open())
        tip->ShowReward(_rewardBox ? &_rewardBox->transform() : nullptr, _rewards);
}

StarActivityRewardsTip* StarActivityRewardsTip::Open() {
    return SceneMgr::AddNode<StarActivityRewardsTip>(StarActivityManager::RewardsTipPath, 5);
}

// ---- board list ----

const engine::Template& StarRankScrollView::GetItem(StarActivityManager::ScrollType type) const {
    switch (type) {
        case StarActivityManager::ScrollType::UpTip: return UpItem;
        case StarActivityManager::ScrollType::Item: return starItem;
        default: return lowerItem;
    }
}

void StarRankScrollView::Awake() {
    // The order here is the meaning of kindOf's result: 0 is a player row, 1 the promotion
    // divider, 2 the demotion divider. Change both together.
    templates = {starItem, UpItem, lowerItem};
    kindOf = [this](int i) {
        // An index outside the rows counts as a player row, so sizeOf still gets a valid height
        // for it.
        if (i < 0 || i >= static_cast<int>(_starRankInfoList.size())) return 0;
        switch (_starRankInfoList[static_cast<size_t>(i)]->ScrollType) {
            case StarActivityManager::ScrollType::UpTip: return 1;
            case StarActivityManager::ScrollType::Item: return 0;
            default: return 2;
        }
    };
    // Heights follow the kind: 150 for a player row and 90 for a divider, the same constants the
    // templates use.
    sizeOf = [this](int i) { return kindOf(i) == 0 ? kRowHeight : kTipHeight; };
    onItemShown = [this](engine::GameObject* item, int i) {
        itemIndex = i;
        if (i < 0 || i >= static_cast<int>(_starRankInfoList.size())) return;
        // Looked up by the base class, so the virtual Init reaches the right code for a player row
        // or either divider.
        if (auto* cell = item->GetComponent<StarActivityItemInBoard>())
            cell->Init(_starRankInfoList[static_cast<size_t>(i)]);
    };
    // The base wakes last, when the templates and all three callbacks are already in place.
    engine::ListView::Awake();
}

void StarRankScrollView::Start() {
    engine::ListView::Start();
    // The rows must be stored before Reset, since kindOf and onItemShown read this vector. It is a
    // copy, so rows the manager adds or removes later do not shift the indices of an open list.
    _starRankInfoList = League().GetPlayerList();
    Reset(static_cast<int>(_starRankInfoList.size()));
}

// ---- home entrance ----

void StarActivityButton::Awake() {
    // The board dialog emits this event when it is destroyed, which brings the place on the
    // entrance up to date. OnDestroy has to remove both registrations made here.
    DispatcherMgr::On("UpdateMyStarActivityRank", this, &StarActivityButton::UpdateRankInfo);
    Language::LanguageManager::Instance().AddEventHandler(engine::Delegate<void()>(this, &StarActivityButton::SetTextValue));
    OnClick(_openButton, this, &StarActivityButton::Open);
    SetTextValue();
}

void StarActivityButton::Open() {
    // A player who has joined goes straight to the board; others are first offered the join box.
    if (League().IsGetJoinReward())
        SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(StarActivityManager::StarActivityDialogPath);
    else
        SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(StarActivityManager::ActivationBoxPath);
}

void StarActivityButton::OnEnable() {
    const bool open = League().IsActivityOpen(true);
    // The time is read once per enable and then counted down locally by Update, so showing the
    // entrance again also corrects any drift.
    _remainingTime = League().GetRemainingTime();
    Show(_playerLevel, League().IsGetJoinReward());
    if (open) UpdateRankInfo();
}

void StarActivityButton::Update() {
    // When the time runs out the entrance hides itself, and OnEnable takes a fresh reading if it
    // is shown again.
    if (_remainingTime <= 0) {
        gameObject()->SetActive(false);
        return;
    }
    _remainingTime -= engine::Time::deltaTime();
    ShowCountdown(_timeText.get(), _remainingTime, _timeKey);
}

void StarActivityButton::OnDestroy() {
    DispatcherMgr::Off("UpdateMyStarActivityRank", this, &StarActivityButton::UpdateRankInfo);
    Language::LanguageManager::Instance().RemoveEventHandler(
        engine::Delegate<void()>(this, &StarActivityButton::SetTextValue));
}

// Only the key is set; the visible text is rebuilt from it in Update.
void StarActivityButton::SetTextValue() { _timeKey = "Language371"; }

void StarActivityButton::UpdateRankInfo() {
    StarActivityManager::Row mine = League().GetMyRankInfo();
    const auto league = League().Const();
    // Without a row of their own the player is shown in last place, so a board of 30 gives 30. If
    // the configuration is missing too, the result is 0.
    const int place = mine ? mine->RankLevel() : league ? league->StarActivityPlayerNumber : 0;
    if (engine::Text* text = _playerLevel.get()) text->text = std::to_string(place);
}

// ---- join box ----

void StarActivityActivationBox::Awake() {
    // The manager is told as the box wakes, so this happens even when the player closes it without
    // joining.
    League().AlreadyOpenStarActivityView();
    OnClick(_closeButton, this, &StarActivityActivationBox::ClickClose);
}

void StarActivityActivationBox::Start() { OnClick(_playerButton, this, &StarActivityActivationBox::ActivationActivity); }

void StarActivityActivationBox::ActivationActivity() {
    // Joining comes before the level is restored or started, so the level start already finds the
    // player in the league.
    League().ActivationActivity();
    engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Get().RestoreOrNewLevel();
    Close();
}

void StarActivityActivationBox::ClickClose() {
    // Closing comes first, so whoever listens for the event runs after this box has been asked to
    // go.
    Close();
    DispatcherMgr::Emit("Popup_Closed");
}

// ---- rules box ----

void StarActivityDescriptionBox::Awake() {
    const auto league = League().Const();
    const int up = league ? league->StarActivityRankLevelUp : 0;
    const int reduce = league ? league->StarActivityRankReduce : 0;
    const int players = league ? league->StarActivityPlayerNumber : 0;
    SetKeyed(_text1.get(), "Language549", up);
    SetKeyed(_text2.get(), "Language550", reduce, players);
    // These are the ends of the band between promotion and demotion. If places up to 5 rise and
    // places from 26 fall, the line gets 6 and 25.
    SetKeyed(_text3.get(), "Language551", up + 1, reduce - 1);
    if (MButton* b = _closeButton.get()) {
        engine::Ref<StarActivityDescriptionBox> self(this);
        b->onClick.Add([self](MButton*) {
            if (self) self->Close();
        });
    }
}

// ---- board dialog ----

void StarActivityDialog::Awake() {
    // Done in Awake so that the player's details are updated before Start reads the rows for the
    // pinned row and the list.
    League().ChangePlayerInfo();
    _timeKey = "Language371";
    if (MButton* b = _activityDescriptionButton.get())
        b->onClick.Add([](MButton*) {
            SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(StarActivityManager::DescriptionBoxPath, 3);
        });
    if (MButton* b = _closeButton.get()) {
        engine::Ref<StarActivityDialog> self(this);
        b->onClick.Add([self](MButton*) {
            if (self) self->Close();
        });
    }
}

void StarActivityDialog::OnEnable() { _remainingTime = League().GetRemainingTime(); }

void StarActivityDialog::Start() {
    // A null row is possible here; Init then leaves the pinned row as the template built it.
    if (StarRankItemInfo* mine = _starRankItemInfo.get()) mine->Init(League().GetMyRankInfo());
    if (StarRankInfo* badge = _starRankInfo.get()) badge->SetInfo(false);
}

void StarActivityDialog::Update() {
    if (_remainingTime <= 0) {
        // Update can run again before the dialog is gone, so the flag makes sure that the timeout
        // asks for the close only once.
        if (!_closing) {
            _closing = true;
            Close();
        }
        return;
    }
    _remainingTime -= engine::Time::deltaTime();
    ShowCountdown(_timeText.get(), _remainingTime, _timeKey);
}

// Sent from OnDestroy so that it goes out however the dialog was closed, by its button or by the
// timeout.
void StarActivityDialog::OnDestroy() { DispatcherMgr::Emit("UpdateMyStarActivityRank"); }

// ---- ending box ----

void StarActivityEndingBox::Awake() {
    League().ChangePlayerInfo();
    OnClick(_getRewards, this, &StarActivityEndingBox::GetRewards);
    OnClick(_buttonOk, this, &StarActivityEndingBox::ShowRankChangeInfoInfo);
    // The old rank has to be taken before either button settles the issue, because the manager's
    // rank is read again afterwards and compared with it. The row is kept as well, so painting and
    // settling use the same one.
    _oldBigRank = League().BigRankLevel();
    _oldSmallRank = League().SmallRankLevel();
    _myRankInfo = League().GetMyRankInfo();
}

void StarActivityEndingBox::Start() {
    if (StarRankItemInfo* mine = _myInfo.get()) mine->Init(_myRankInfo);
    const std::vector<StarActivityManager::Row>& rows = League().GetPlayerList();
    // The number of cells is fixed by the template. With 3 rows and 5 cells the last two are
    // hidden, and rows past the fifth are not shown.
    for (size_t k = 0; k < _Items.size(); ++k)
        if (StarRankItemInfo* cell = _Items[k].get()) {
            cell->gameObject()->SetActive(k < rows.size());
            if (k < rows.size()) cell->Init(rows[k]);
        }
    if (StarRankInfo* badge = _starRankInfo.get()) badge->SetInfo(false);
    const IntMap* rewards = _myRankInfo ? _myRankInfo->RewardsInfo() : nullptr;
    // Exactly one button is left: Claim needs a row with at least one reward, while a missing row
    // or an empty map gets OK.
    const bool hasReward = rewards && !rewards->empty();
    Show(_getRewards, hasReward);
    Show(_buttonOk, !hasReward);
}

void StarActivityEndingBox::CloseOnce() {
    // The flag makes a repeated call harmless, so CheckHasRankChange can close the box without
    // knowing whether that was already done.
    if (_closed) return;
    _closed = true;
    Close();
}

void StarActivityEndingBox::GetRewards() {
    // The button is hidden before anything is settled, so a second press cannot settle the same
    // row again.
    Show(_getRewards, false);
    if (_myRankInfo) League().SettleAccounts(*_myRankInfo);
    // Read only after settling. If there is no row or nothing to show, no reward dialog opens and
    // the flow goes straight to the rank check.
    const RewardList& shown = League().RewardsShowInfo();
    if (!_myRankInfo || shown.empty()) {
        CheckHasRankChange();
        return;
    }
    engine::Ref<StarActivityEndingBox> self(this);
    // The rank check waits for the dialog's callback, so the new rank does not cover the rewards.
    // The old big rank is passed because the manager may already hold the new one.
    RewardsDialog* dialog = Global::CreateRewardDialog(
        shown, "StarRankReward",
        [self](bool) {
            if (StarActivityEndingBox* box = self.get()) box->CheckHasRankChange();
        },
        RewardType::StarActivity, std::to_string(_oldBigRank), REWARD_PLACE::None, true);
    // Without a dialog no callback would continue the flow, so it is continued here.
    if (!dialog) CheckHasRankChange();
}

void StarActivityEndingBox::ShowRankChangeInfoInfo() {
    // The path without rewards: hide the button against a second press, settle, then go on to the
    // same rank check as a claim.
    Show(_buttonOk, false);
    if (_myRankInfo) League().SettleAccounts(*_myRankInfo);
    CheckHasRankChange();
}

void StarActivityEndingBox::CheckHasRankChange() {
    _newBigRank = League().BigRankLevel();
    _newSmallRank = League().SmallRankLevel();
    CloseOnce();
    // An unchanged rank ends here, with no further box and no user property sent.
    if (_newBigRank == _oldBigRank && _newSmallRank == _oldSmallRank) return;
    // Only the old rank is handed over; the next box reads the new one from the manager when its
    // timer fires.
    if (auto* box = SceneMgr::AddTopNode<StarActivityRankChangeBox>(StarActivityManager::RankChangeBoxPath))
        box->InitData(_oldBigRank, _oldSmallRank);
    // Big and small rank go out as one value: big rank 3 with small rank 2 is sent as 3|2.
    LogEvent::I().Track("").Add("StarRank", engine::text::Format("{0}|{1}", _newBigRank, _newSmallRank)).UserSet();
}

// ---- rank change box ----

void StarActivityRankChangeBox::Awake() {
    Show(_close, false);
    if (MButton* b = _close.get()) {
        engine::Ref<StarActivityRankChangeBox> self(this);
        b->onClick.Add([self](MButton*) {
            if (self) self->Close();
        });
    }
}

// Must be called after opening the box: it paints the old rank and starts the two timers, without
// which the close button would stay hidden. The rank changes after 0.5 and the button appears at
// 1.0, so the box cannot be dismissed by that button before the change is seen.
void StarActivityRankChangeBox::InitData(int oldBigRank, int oldSmallRank) {
    _oldBigRank = oldBigRank;
    _oldSmallRank = oldSmallRank;
    if (StarRankInfo* badge = _starRankInfo.get()) badge->SetInfo(oldBigRank, oldSmallRank);
    Orvel::Time::TimeManager* alerts = Orvel::Time::TimeManager::Instance();
    engine::Ref<StarActivityRankChangeBox> self(this);
    alerts->SetupAlert(0.5f, this, [self] {
        if (self) self->ChangeRank();
    });
    alerts->SetupAlert(1.0f, this, [self] {
        if (self) Show(self->_close, true);
    });
}

void StarActivityRankChangeBox::ChangeRank() {
    const int big = League().BigRankLevel();
    const int small = League().SmallRankLevel();
    StarRankInfo* badge = _starRankInfo.get();
    // The big rank is compared first because small ranks only compare within one big rank. From
    // big 2, small 5 to big 3, small 1 the small rank falls although the medal has changed, so the
    // whole badge is repainted.
    if (big != _oldBigRank) {
        Show(_levelUp, true);
        if (badge) badge->SetInfo(false);
    } else if (small > _oldSmallRank) {
        Show(_levelUp, true);
        if (badge) badge->PlayAddStarAnimation();
    } else if (small < _oldSmallRank) {
        Show(_levelUp, true);
        if (badge) badge->PlayReduceStarAnimation();
    } else {
        Show(_levelUp, false);
        // Nothing differs from the old rank, so the ribbon stays off and the badge is simply
        // painted with the current values.
        if (badge) badge->SetInfo(big, small);
    }
}
