/*
 * Shows the win-streak event: a home entrance that counts down to the start and then to the end, a
 * notice before the start, and a dialog with the chests along a progress bar. The entrance asks
 * VictoriesActivityMgr for the status, opens the matching window and runs Init again when a
 * countdown ends. The dialog fills its chest views from GetRewardInfos. A claim goes through
 * Receive, which marks the record, then through a reward dialog whose callback updates the views.
 * Such callbacks hold an engine::Ref and test it, because the view may be gone by then.
 */
#include "engine/prefs/pref_store.h"
#include "engine/core/service.h"
#include "src/liveops/victories/victories_screens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/text/format.h"
#include "engine/time/time.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/util_helper.h"
#include "src/core/util_text.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/gameplay/game_manager.h"
#include "src/service/analytics_bridges.h"
#include "src/service/log_event.h"
#include "src/ui/language.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mesh_effects.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/tween_mgr.h"

namespace {

VictoriesActivityMgr& Mgr() { return VictoriesActivityMgr::I(); }

template <class T>
void SetActive(const engine::Ref<T>& r, bool on) {
    if (T* x = r.get()) {
        if constexpr (std::is_same_v<T, engine::GameObject>)
            x->SetActive(on);
        else
            x->gameObject()->SetActive(on);
    }
}

std::string Themed(const char* key) { return engine::Service<IVictoriesActivitySkin>::Get().GetPath(key); }

// "id|count" entries joined by ",".
std::string TaskItem(const RewardList& rew) {
    std::string out;
    for (const auto& [id, count] : rew) {
        if (!out.empty()) out += ",";
        out += std::to_string(id) + "|" + std::to_string(count);
    }
    return out;
}

void SendReward(const RewardList& rew) {
    LogEvent::I()
        .Track("Activity_Victories_Reward")
        .Add("VictoriesNum", DB::VictoriesActivity ? DB::VictoriesActivity->HighestVictoryNum() : 0)
        .Add("TaskItem", TaskItem(rew))
        .CommonAttr(true)
        .ResourceVersion()
        .Send(false);
}

void GrantChests(const RewardList& rew, std::function<void(bool)> done) {
    Global::CreateRewardDialog(rew, RewardPlaceEnumName(RewardPlaceEnum::Victories), std::move(done),
                               RewardType::VictoriesActivity, "", REWARD_PLACE::None, false);
}

}  // namespace

// Gives the built-in template for each dialog key. An unknown key gives an empty path, and the
// openers below then show nothing.
std::string IVictoriesActivitySkin::GetPath(const std::string& key) const {
    if (key == VictoriesActivityDialog::Key) return VictoriesActivityDialog::TemplatePath;
    if (key == VictoriesActivityStartNoticeDialog::Key) return VictoriesActivityStartNoticeDialog::TemplatePath;
    if (key == VictoriesActivityHelpDialog::Key) return VictoriesActivityHelpDialog::TemplatePath;
    return {};
}

// ---- chest view ----

void VictoriesActivityRewardItem::Init(const std::string& name, const VictoriesActivityRewardInfo& rewardInfo) {
    boxName = name;
    info = rewardInfo;
    gameObject()->SetActive(true);
    RefreshUI();
    if (engine::SkeletonAnimation* a = anim.get()) a->SetSlotsToSetupPose();
}

void VictoriesActivityRewardItem::RefreshUI() {
    if (engine::Text* t = valueTex.get()) t->text = info.cfg ? std::to_string(info.cfg->Condition) : std::string();
    // Locked chests get the first background, claimable and received ones the second. The clip
    // index below is the state itself, clamped so that a value outside 0 to 2 still finds a clip.
    if (engine::Image* bg = bgImg.get(); bg && bgSpr.size() >= 2) bg->sprite = info.rewardState == 0 ? bgSpr[0] : bgSpr[1];
    static const char* kClips[] = {"idle", "close-idle", "open-idle"};
    if (engine::SkeletonAnimation* a = anim.get()) a->SetAnimation(0, kClips[std::clamp(info.rewardState, 0, 2)], true);
}

void VictoriesActivityRewardItem::ClickReceive(MButton* /*button*/) {
    if (info.rewardState != 1 || !info.cfg) return;
    // The mark and the goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    // Receive marks the chest at once, but rewardState stays 1 until the reward dialog calls back.
    // A second tap in between gets an empty list and returns below without another grant.
    RewardList rew = Mgr().Receive(info.cfg->Id);
    if (rew.empty()) return;
    SendReward(rew);
    Mgr().RewardBoxName(boxName);
    engine::Ref<VictoriesActivityRewardItem> self(this);
    GrantChests(rew, [self](bool) {
        VictoriesActivityRewardItem* item = self.get();
        if (!item) return;
        if (item->onReceived) item->onReceived();
        item->info.rewardState = 2;
        item->RefreshUI();
    });
}

// ---- activity dialog ----

void VictoriesActivityDialog::OnEnable() {
    // The time left is read once per opening. Update then adds frame time to _timeLeft, which
    // holds the time passed, not the time left.
    _timeLeftSeconds = static_cast<float>(Mgr().LeftSeconds());
    _timeLeft = 0;
}

// While this holds, Update keeps the dialog open past its time, so reached chests can still be
// claimed.
bool VictoriesActivityDialog::LeftoverChests() const { return canReceiveNum > 0 && Mgr().IsCurrentActivityEnded(); }

// Fills the dialog from the record; whoever opens the dialog must call it. When the chest marks
// and the group's rows differ in number, GetRewardInfos returns an empty list and the chest views
// are hidden.
void VictoriesActivityDialog::Show() {
    DataCenter::VictoriesActivity* record = DB::VictoriesActivity;
    const std::vector<VictoriesActivityRewardInfo> infos = Mgr().GetRewardInfos(record ? record->GroupIndex() : 0);
    const size_t n = items.size();
    if (n != infos.size()) Logs::Common()->Error("Victories activity info num not equal to {0}", n);
    canReceiveNum = 0;
    engine::Ref<VictoriesActivityDialog> self(this);
    for (size_t i = 0; i < n; ++i) {
        VictoriesActivityRewardItem* item = items[i].get();
        if (!item) continue;
        if (i >= infos.size()) {
            item->gameObject()->SetActive(false);
            continue;
        }
        if (infos[i].rewardState == 1) ++canReceiveNum;
        _SetPos(infos[i].cfg->Condition, &item->transform());
        item->onReceived = [self] {
            if (VictoriesActivityDialog* d = self.get()) {
                --d->canReceiveNum;
                d->_RefreshUI();
            }
        };
        item->Init(std::to_string(i + 1), infos[i]);
    }
    _RefreshUI();
    const int highest = record ? record->HighestVictoryNum() : 0;
    SetActive(highestTran, highest > 0);
    if (highest > 0) {
        if (engine::Text* t = highestValueTex.get()) t->text = engine::text::Format("Max:{0}", highest);
        _SetPos(highest, highestTran.get());
    }
    const int maxProgress = record ? record->MaxProgress() : 0;
    // The bar shows the current streak while the marker above stands at the best one: a streak of
    // 2 out of 10 fills 0.2 even if the marker is at 6. A maxProgress above 0 also means that
    // record is not null.
    if (engine::Image* bar = barImg.get())
        bar->SetFillAmount(maxProgress > 0 ? static_cast<float>(record->CurrentProgress()) / static_cast<float>(maxProgress)
                                           : 0.0f);
    LogEvent::I().Track("Activity_Victories_Open").CommonAttr(true).ResourceVersion().Send(false);
}

// Maps a streak onto the bar's width, from -w/2 at the left, then shifts it 5 to the left. With w
// 600 and MaxProgress 10, num 5 gives -300 + 300 - 5 = -5. Without a MaxProgress the target stays
// where it is.
void VictoriesActivityDialog::_SetPos(int num, engine::Transform* target) const {
    auto* rt = dynamic_cast<engine::RectTransform*>(target);
    const int maxProgress = DB::VictoriesActivity ? DB::VictoriesActivity->MaxProgress() : 0;
    if (!rt || !rewardParentNodeTran || maxProgress <= 0) return;
    const float w = rewardParentNodeTran->rect().width;
    glm::vec3 p = rt->localPosition();
    p.x = -w / 2 + w * static_cast<float>(num) / static_cast<float>(maxProgress) - 5;
    rt->SetLocalPosition(p);
}

void VictoriesActivityDialog::_RefreshUI() {
    const bool ended = Mgr().CurrentStatus() == VictoriesActivityState::NoStart;
    LanguageExtend::SetLKey(_valueTexDesc.get(), ended ? "Language282" : "Language283");
    // While chests are waiting the close button is hidden, and the main button claims instead of
    // starting play.
    SetActive(closeBtnObj, canReceiveNum <= 0);
    LanguageExtend::SetLKey(btnTex.get(), canReceiveNum <= 0 ? "Language276" : "Language277");
}

void VictoriesActivityDialog::ClickPlayOrReceive(MButton* /*button*/) {
    if (_closed) return;
    if (canReceiveNum <= 0) {
        Mgr().ReceiveEnergy();
        Orvel::Tessarine::GamePlay::GameManager::Instance()->RestoreOrNewLevel();
        CloseDialog();
        return;
    }
    // Read before the claim and used in the callback: if the event was already over at the tap,
    // the dialog closes even when some chests were never reached.
    const VictoriesActivityState status = Mgr().CurrentStatus();
    // The mark and the goods reach the disk in one commit.
    engine::PrefStore::Batch batch(engine::Service<engine::PrefStore>::Get());
    RewardList rew = Mgr().Receive(-1);
    SendReward(rew);
    // Each match overwrites the one before, so with chests 2 and 3 claimable the name becomes 3.
    // This works after Receive because the views keep state 1 until the callback below.
    std::string last;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->gameObject()->activeSelf() && items[i]->info.rewardState == 1) last = std::to_string(i + 1);
    Mgr().RewardBoxName(last);
    engine::Ref<VictoriesActivityDialog> self(this);
    GrantChests(rew, [self, status](bool) {
        VictoriesActivityDialog* d = self.get();
        if (!d) return;
        d->canReceiveNum = 0;
        d->_RefreshUI();
        for (const auto& ref : d->items) {
            VictoriesActivityRewardItem* item = ref.get();
            if (!item || item->info.rewardState != 1) continue;
            item->info.rewardState = 2;
            item->RefreshUI();
        }
        if (status == VictoriesActivityState::NoStart || Mgr().HasGetAllChests()) {
            d->CloseDialog();
            if (d->onClose) d->onClose();
        }
    });
}

void VictoriesActivityDialog::ClickClose(MButton* /*button*/) {
    if (_closed) return;
    CloseDialog();
    DispatcherMgr::Emit("Popup_Closed");
}

void VictoriesActivityDialog::ClickHelp(MButton* /*button*/) {
    const std::string path = Themed(VictoriesActivityHelpDialog::Key);
    if (!path.empty()) SceneMgr::AddTopNode<VictoriesActivityHelpDialog>(path);
}

void VictoriesActivityDialog::ShareVictoryInfo(MButton* button) {
    if (!button) button = _shareButton.get();
    // The button rests, its icon grey, while the share is out.
    auto setGrey = [](MButton* b, engine::Image* icon, bool grey) {
        if (b) b->SetInteractable(!grey);
        if (auto* picture = dynamic_cast<UIGrayscaleImage*>(icon)) picture->SetGrayscale(grey);
    };
    setGrey(button, _shareIcon.get(), true);
    std::string quote = "{0}";
    if (Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language389"))
        quote = entry->value;
    quote = engine::text::Format(quote, DB::VictoriesActivity ? DB::VictoriesActivity->HighestVictoryNum() : 0);
    LogEvent::I().Facebook_Share_Click("WinningStreak");
    engine::Ref<MButton> shareButton(button);
    engine::Ref<engine::Image> shareIcon = _shareIcon;
    // References are captured because the answer may come after the dialog is gone. An answer
    // other than fail or success just frees the button and logs the jump.
    FacebookSDK::ShareLink(cf_const::victoryActivityShareFaceBook, quote, [shareButton, shareIcon, setGrey](const std::string& msg) {
        setGrey(shareButton.get(), shareIcon.get(), false);
        LogEvent::I().Facebook_Share_Jump("WinningStreak");
        if (msg == "fail")
            Global::CreateMsgBoxDialog("Language398", nullptr, false, "");
        else if (msg == "success")
            LogEvent::I().Facebook_Share_Reward("WinningStreak");
    });
}

void VictoriesActivityDialog::Update() {
    if (_closed) return;
    // Closes once the time passed exceeds the time read at opening, unless claimable chests are
    // left. When the last of them is claimed after the end, canReceiveNum drops to 0 and a later
    // frame closes the dialog here.
    if (_timeLeft > _timeLeftSeconds && !LeftoverChests()) {
        CloseDialog();
        return;
    }
    _timeLeft += static_cast<float>(engine::Time::deltaTime());
    const float r = std::max(0.0f, _timeLeftSeconds - _timeLeft);
    // With 3725 seconds left this gives 1 hour, floor(62.08 - 60) = 2 minutes and floor(125 - 120)
    // = 5 seconds, shown as 01:02:05. Hours don't wrap at a day, so 90000 shows 25:00:00. Past the
    // end r stays 0.
    const int hours = static_cast<int>(std::floor(r / 3600));
    const int minutes = static_cast<int>(std::floor(r / 60 - 60.0f * static_cast<float>(hours)));
    const int seconds = static_cast<int>(std::floor(std::fmod(r, 3600.0f) - 60.0f * static_cast<float>(minutes)));
    auto two = [](int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); };
    if (engine::Text* t = timeTex.get()) t->text = two(hours) + ":" + two(minutes) + ":" + two(seconds);
}

void VictoriesActivityDialog::CloseDialog() {
    if (_closed) return;
    // Set before Close, so button taps and Update calls that still arrive do nothing.
    _closed = true;
    Close();
}

// Closed by play, a receive or the run-out time: nothing is announced.
void VictoriesActivityDialog::OnClose() { LayerContent::OnClose(); }

// ---- start notice ----

void VictoriesActivityStartNoticeDialog::Show() {
    isClose = false;
    // The second and third numbers of the first row are the start and end hours: 5,10,18 shows
    // 10:00-18:00. With fewer than three numbers the label keeps its text.
    const auto rows = StringExtend::ToInt(cf_const::victoriesActivityDate, 3, '|', ',');
    if (rows.empty() || rows.front().size() < 3) return;
    if (engine::Text* t = timeTex.get()) t->text = engine::text::Format("{0}:00-{1}:00", rows[0][1], rows[0][2]);
}

// EnterActivityDialog also calls this, with no button. onClose lets the entrance drop its
// reference, and isClose keeps that from running twice.
void VictoriesActivityStartNoticeDialog::ClickClose(MButton* /*button*/) {
    if (isClose) return;
    isClose = true;
    Close();
    if (onClose) onClose();
}

void VictoriesActivityStartNoticeDialog::OnDestroy() { TweenMgr::OwnKill(timeTw); }

// ---- entrance ----

void VictoriesActivityEntrance::Init() {
    state = Mgr().CurrentStatus();
    gameObject()->SetActive(state != VictoriesActivityState::NoStart);
    SetActive(beforeStartingValueObj, state == VictoriesActivityState::BeforeStarting);
    SetActive(timeTex, state == VictoriesActivityState::Starting);
    if (state == VictoriesActivityState::BeforeStarting) StartStartCountdown();
    if (state == VictoriesActivityState::Starting) StartEndCountdown();
}

void VictoriesActivityEntrance::StartEndCountdown() {
    // LeftSeconds turns negative after the end, so it is held at 0. The tween counts from d to 0
    // over d seconds, one step a second. The earlier one is killed first so that two don't write
    // the same label.
    const int d = std::max(0, Mgr().LeftSeconds());
    TweenMgr::OwnKill(endTimeTw);
    engine::Ref<VictoriesActivityEntrance> self(this);
    endTimeTw = TweenMgr::NumberTo(static_cast<float>(d), d, 0, [self](int value) {
        if (VictoriesActivityEntrance* e = self.get())
            if (engine::Text* t = e->timeTex.get()) t->text = Util::Helper::FormatTimer(value, "hh:mm:ss", false);
    });
    endTimeTw.SetId("VictoriesActivityEntrance_EndTime").OnComplete([self] {
        if (VictoriesActivityEntrance* e = self.get()) e->Init();
    });
}

void VictoriesActivityEntrance::StartStartCountdown() {
    const int d = static_cast<int>(std::max<int64_t>(0, Mgr().StartTime() - VictoriesActivityMgr::LocalNowSeconds()));
    TweenMgr::OwnKill(starTimeTw);
    engine::Ref<VictoriesActivityEntrance> self(this);
    // Serves as a plain timer: the counted value is ignored and only the completion matters.
    starTimeTw = TweenMgr::NumberTo(static_cast<float>(d), d, 0, [](int) {});
    starTimeTw.SetId("VictoriesActivityEntrance_StarTime").OnComplete([self] {
        if (VictoriesActivityEntrance* e = self.get()) e->OnStartCountdownDone();
    });
}

void VictoriesActivityEntrance::OnStartCountdownDone() {
    Init();
    const auto& showing = SceneMgr::showingDialogs();
    bool free = showing.empty();
    // The dialog opens by itself only if nothing else is showing, or if the single open dialog is
    // this entrance's own start notice, which EnterActivityDialog closes.
    if (showing.size() == 1 && startNoticeDialog && showing.front().get() == startNoticeDialog->gameObject()) free = true;
    auto* layers = Orvel::UI::Layer::LayerManager::Instance();
    if (free && layers && layers->IsLayerVisible(0)) PopActivityDialog(true);
}

void VictoriesActivityEntrance::ClickEntrance(MButton* /*button*/) { PopActivityDialog(false); }

void VictoriesActivityEntrance::PopActivityDialog(bool isAddToPopupQueue) {
    const VictoriesActivityState now = Mgr().CurrentStatus();
    if (now == VictoriesActivityState::NoStart) return;
    const bool notice = now == VictoriesActivityState::BeforeStarting;
    if (isAddToPopupQueue) {
        // The window is chosen now, at the push, not when the queue gets to it.
        PopDialogManager::Push(notice ? engine::Bind(this, &VictoriesActivityEntrance::EnterActivityStartNoticeDialog)
                                      : engine::Bind(this, &VictoriesActivityEntrance::EnterActivityDialog),
                               false);
        return;
    }
    if (notice)
        EnterActivityStartNoticeDialog();
    else
        EnterActivityDialog();
}

void VictoriesActivityEntrance::EnterActivityDialog() {
    if (VictoriesActivityStartNoticeDialog* notice = startNoticeDialog.get()) notice->ClickClose(nullptr);
    // The mark stops JudgeAutoEject from returning 2 again in this issue. It is set before the
    // template path is looked up, so it holds even if no dialog opens.
    if (DB::VictoriesActivity) DB::VictoriesActivity->WindowPopStarted(true);
    const std::string path = Themed(VictoriesActivityDialog::Key);
    if (path.empty()) return;
    VictoriesActivityDialog* dialog = SceneMgr::AddTopNode<VictoriesActivityDialog>(path);
    if (!dialog) return;
    engine::Ref<VictoriesActivityEntrance> self(this);
    dialog->onClose = [self] {
        if (VictoriesActivityEntrance* e = self.get()) e->Init();
    };
    dialog->Show();
    LogEvent::I().HomeFrameOpen("WinningStreak", false);
}

void VictoriesActivityEntrance::EnterActivityStartNoticeDialog() {
    if (DB::VictoriesActivity) DB::VictoriesActivity->WindowPopPreStart(true);
    const std::string path = Themed(VictoriesActivityStartNoticeDialog::Key);
    if (path.empty()) return;
    VictoriesActivityStartNoticeDialog* notice = SceneMgr::AddTopNode<VictoriesActivityStartNoticeDialog>(path);
    if (!notice) return;
    // Kept so that OnStartCountdownDone can tell this notice from other dialogs and
    // EnterActivityDialog can close it.
    startNoticeDialog = notice;
    engine::Ref<VictoriesActivityEntrance> self(this);
    notice->onClose = [self] {
        if (VictoriesActivityEntrance* e = self.get()) e->startNoticeDialog = nullptr;
    };
    notice->Show();
}

void VictoriesActivityEntrance::OnDestroy() {
    TweenMgr::OwnKill(endTimeTw);
    TweenMgr::OwnKill(starTimeTw);
}
