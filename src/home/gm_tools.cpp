/*
 * Runs tester commands on the player's saved data and shows them in a dialog. The list makes a
 * toggle from each table entry; switching one on emits "GM_OnSelected" with the command's number,
 * and the dialog keeps a copy of that entry. The dialog then hands both input texts to SetDate,
 * which changes the data and emits the same event, so the view is filled again with the new
 * values. Label overrides take another path: the editor stores them under "GM_" keys and refreshes
 * the labels, which marks the dialog so that closing it reloads the game.
 */
#include "src/home/gm_tools.h"

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "src/config/config_manager.h"
#include "src/config/config_consts.h"
#include "src/config/user_label.h"
#include "src/config/user_label_getters.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/core/storage_mgr.h"
#include "src/data/db.h"
#include "src/economy/account_clear_http_manager.h"
#include "src/economy/player_manager.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/home/home_neighbours.h"
#include "src/ui/common_boxes.h"
#include "src/ui/layer_manager.h"

namespace {

using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::IStarActivityManager;
using Orvel::UserLabel::LabelValue;
using Orvel::UserLabel::UserLabelGetters;

// A whole decimal number: the configuration's integer parser.
bool ReadInt(const std::string& text, int32_t& out) { return engine::text::TryParseInt(text, out); }

// Refused input is only logged. The callers change no data, and SetDate still reaches its closing
// event, so the dialog is filled again after a refusal too.
void Bad() { engine::LogError(GMController::BadInput); }

// Gives the text a label starts with in the editor: the int 7 becomes "7", a string is kept as it
// is. A value of another kind gives an empty text, since get_if returns null where std::get would
// throw.
std::string ValueText(const LabelValue& v) {
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return std::string();
}

// The event goes out last, after the labels are fetched and the matched rule is refreshed, so a
// listener runs when both calls have returned.
void RefreshLabels() {
    UserLabelGetters::Fetch();
    Orvel::UserLabel::UserLabelManager::Instance().RefreshMatchedRule();
    DispatcherMgr::Emit("GM_OnUserLabelChange");
}

}  // namespace

// ---- GMController ----

GMController::GMController() {
    // The order here is the order of the list on screen, while lookups go by gmType, so entries
    // may be moved freely. The label names in the SetUserLabel entry are put together once, when
    // the controller is constructed.
    GameInfo = {
        {GMType::Prop, "道具",
         "改变道具数量, Money = 0, Star = 1, Energy = 2, Hint = 10, Back = 14, AdFree = 20, EnergyTime = 21, ", "ID",
         "Count"},
        {GMType::BattlePassUnlockLevel, "BattlePass等级", "改变BattlePass等级", "UnlockLevel", ""},
        {GMType::Level, "等级", "设置等级", "Level", ""},
        {GMType::Time, "局内时间设置", "改变局内时间,输入数字为minutes，正数为加，负数为减", "Minute", ""},
        {GMType::Ad, "广告开关", "输入0屏蔽广告，输入其他，开启广告", "AdSwitch", ""},
        {GMType::CostGear, "消费档位", "可输入消费档位（1～6）,进行调整 ", "CostGear", ""},
        {GMType::DynamicDifficulty, "动态难度修改", "输入数值，修改动态难度 ", "", std::nullopt},
        {GMType::ClearAccount, "清除数据", "", "ClearAccount", ""},
        {GMType::GoldBlockCount, "黄金块数量", "", "AddGoldBlockCount", ""},
        {GMType::SetUserLabel, "设置用户标签", GMUserLabelGetters::GetUserLabelsString(), "Label", "Value"},
        {GMType::ClearSetUserLabel, "清除设置的用户标签", "", "", ""},
        {GMType::StarActivityChangePlayerRank, "修改星星联赛  玩家段位", " ", "大段位", "小段位"},
        {GMType::StarActivityChangePlayerPoint, "修改星星联赛 玩家分数", " ", "分数", ""},
        {GMType::StarActivityAIAddPoint, "星星联赛AI加分", " ", "", ""},
        {GMType::ClearStarActivityRankList, "星星联赛 清除排行榜信息", " ", "", ""},
        {GMType::OpenNewActivity, "开启新的一期星星联赛", " ", "", ""},
        {GMType::ResetStarActivityData, "重置星星联赛数据", " ", "", ""},
    };
}

// The pointer leads into GameInfo itself, so it holds only as long as that vector is not changed.
// The dialog copies the entry for this reason among others: it needs it again when the button is
// pressed.
const GMInfo* GMController::Find(GMType type) const {
    for (const GMInfo& info : GameInfo)
        if (info.gmType == type) return &info;
    return nullptr;
}

// Each case parses its own inputs, because the commands treat unreadable text differently: some
// refuse it, others fall back to 0 or 1. Data records are tested for null first, and a missing one
// makes that part of the command do nothing.
void GMController::SetDate(GMType gMType, const std::string& input1, const std::string& input2) {
    int32_t n = 0;
    int32_t m = 0;
    auto& stars = engine::Service<IHomeStarActivity>::Get();
    switch (gMType) {
        case GMType::Prop:
            if (!ReadInt(input1, n) || !ReadInt(input2, m)) {
                Bad();
                break;
            }
            // Stars are kept in the user record and not in the bag, so they need their own branch.
            // The count is added to what is there: with 10 stars, inputs "1" and "5" give 15, and
            // "-3" would give 7.
            if (n == 1) {
                if (DB::User) DB::User->SumStar(DB::User->SumStar() + m);
            } else if (n == 23) {
                if (DB::Bag) DB::Bag->EnergyUnlimitedUTCTime(0);
            } else if (DB::Bag) {
                DB::Bag->Modify(static_cast<PropID>(n), m, "GM", true, "");
            }
            DispatcherMgr::Emit("Update_Account");
            break;
        case GMType::Level:
            if (!ReadInt(input1, n)) {
                Bad();
            } else if (DB::User) {
                // Passed and challenged level are set together so that they agree: "12" makes both
                // 12. The fail count goes back to 0 so that failures from the former level do not
                // carry over.
                DB::User->MaxPassedLevel(n);
                DB::User->MaxChallengedLevel(n);
                DB::User->LevelFailCount(0);
            }
            break;
        case GMType::Time:
            if (!ReadInt(input1, n)) {
                Bad();
            } else if (GameManager* gm = GameManager::Instance(); gm && gm->LevelGame()) {
                // The input is in minutes and is multiplied by 60: "3" passes 180 and "-2" passes
                // -120. Without a running level the command does nothing.
                gm->AddTime(static_cast<float>(n) * 60.0f);
            }
            break;
        case GMType::Ad:
            // Both tests are needed, since n starts at 0 and a failed parse must not count as a
            // typed zero. "0" turns AdFree on; "1" and "abc" both turn it off.
            if (DB::User) DB::User->AdFree(ReadInt(input1, n) && n == 0);
            break;
        case GMType::CostGear:
            // Both ends are allowed: 1 and 6 are stored, 0 and 7 are refused.
            if (!ReadInt(input1, n) || n < 1 || n > 6) {
                Bad();
            } else if (DB::GiftStalls) {
                DB::GiftStalls->CurrentGrade(n);
            }
            break;
        case GMType::DynamicDifficulty: {
            auto& ddm = DynamicDifficultyManager::Instance();
            // The limits come from the difficulty manager and both belong to the range, so the
            // command follows them when they change.
            if (!ReadInt(input1, n) || n < ddm.DifficultyLevelMin() || n > ddm.DifficultyLevelMax()) {
                Bad();
            } else if (DB::User) {
                DB::User->DifficultyLevel(n);
            }
            break;
        }
        case GMType::ClearAccount:
            // Without an account token the data is cleared through the player manager alone. With
            // one, the request goes through the HTTP manager, and the waiting tip is put up before
            // it is sent.
            if (!DB::Account || DB::Account->Token().empty()) {
                PlayerManager::Instance().ClearAccountData();
            } else {
                TipsWaitController::Instance().ShowWaitingTips(5);
                AccountClearHttpManager::Instance().ClearAccountInfo();
            }
            if (auto* layers = Orvel::UI::Layer::LayerManager::Instance())
                if (auto* popup = layers->GetLayerController(3)) popup->CloseAll();
            break;
        case GMType::BattlePassUnlockLevel:
            if (!ReadInt(input1, n)) {
                Bad();
            } else if (DB::BattlePass) {
                DB::BattlePass->UnlockLevel(n);
            }
            break;
        case GMType::GoldBlockCount:
            if (!ReadInt(input1, n)) {
                Bad();
            } else if (DB::GoldBlock) {
                DB::GoldBlock->GoldBlockCount(n);
            }
            break;
        // Nothing to do here: the label editor saves its values itself through SetGmUserLabel.
        // Only the closing event below runs.
        case GMType::SetUserLabel:
            break;
        case GMType::ClearSetUserLabel:
            GMUserLabelGetters::ClearGmUserLabel();
            RefreshLabels();
            break;
        case GMType::StarActivityChangePlayerRank:
            // Zero stands for "leave this part alone", and unreadable text counts as zero. So "3"
            // with an empty second input sets the big rank to 3 and keeps the small one. The rank
            // configuration is updated after both are written.
            if (!ReadInt(input1, n)) n = 0;
            if (!ReadInt(input2, m)) m = 0;
            if (DB::StarActivity) {
                if (n != 0) DB::StarActivity->RankLevelBig(n);
                if (m != 0) DB::StarActivity->RankLevelSmall(m);
            }
            engine::Service<IStarActivityManager>::Get().UpdateRankConfig();
            break;
        case GMType::StarActivityChangePlayerPoint:
            // Here zero is a real value, unlike in the rank command: empty or unreadable text sets
            // the score to 0.
            if (!ReadInt(input1, n)) n = 0;
            if (DB::StarActivity) DB::StarActivity->StarCount(n);
            break;
        case GMType::OpenNewActivity: {
            const auto league = ConfigManager::Instance().GetConfig<StarActivityConst>();
            // The service is asked for one name fewer than the configured number of players: 50
            // players would ask for 49 names.
            stars.ApplyRandomName((league ? league->StarActivityPlayerNumber : 0) - 1);
            break;
        }
        case GMType::StarActivityAIAddPoint:
            // An empty input, a zero or unreadable text becomes 1, so the command can be run
            // without typing anything.
            if (!ReadInt(input1, n) || n == 0) n = 1;
            stars.AddAIPoint(n);
            break;
        case GMType::ClearStarActivityRankList:
            // The stored players are emptied first, then the service clears its own, and only then
            // are new ones spawned. Spawning earlier would let the clearing calls run over the new
            // players.
            if (DB::StarActivity) DB::StarActivity->Players.Set({}, true);
            stars.ClearPlayer();
            stars.SpawnPlayer();
            break;
        case GMType::ResetStarActivityData:
            stars.StartNewIssues();
            break;
    }
    // Sent for refused commands as well. It brings the dialog back to UpdateViewInfo, which reads
    // the current values again, so a new consumption grade shows at once.
    DispatcherMgr::Emit("GM_OnSelected", static_cast<int>(gMType));
}

// ---- user-label overrides ----

const std::vector<std::pair<std::string, std::string>>& GMUserLabelGetters::UserLabels() {
    // Built on the first call and kept for the rest of the run. Only names and types are held, not
    // values, so fetching the labels again does not make the list stale.
    static const std::vector<std::pair<std::string, std::string>> labels = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& getter : UserLabelGetters::Getters()) {
            const bool isInt = std::holds_alternative<int>(getter.get());
            out.emplace_back(getter.attribute.Field, isInt ? "System.Int32" : "System.String");
        }
        return out;
    }();
    return labels;
}

std::string GMUserLabelGetters::GetUserLabelsString() {
    std::string out;
    for (const auto& [name, type] : UserLabels()) out += name + "|" + type + "\n";
    return out;
}

// A name that is not in the label list is refused and nothing is stored. This keeps the overrides
// within the keys that ClearGmUserLabel walks through, so none written here is left behind by it.
bool GMUserLabelGetters::SetGmUserLabel(const std::string& key, const std::string& value) {
    for (const auto& label : UserLabels())
        if (label.first == key) {
            StorageMgr::SetString("GM_" + key, value);
            return true;
        }
    return false;
}

void GMUserLabelGetters::ClearGmUserLabel() {
    for (const auto& label : UserLabels()) StorageMgr::DelKey("GM_" + label.first);
}

// An absent key, an empty text and a text that is no whole number all return false with value set
// to 0. The caller must look at the result, since a stored "0" gives the same value with true.
bool GMUserLabelGetters::GetGmUserLabel(const std::string& key, int& value) {
    const std::string text = StorageMgr::GetString("GM_" + key, "");
    int32_t v = 0;
    if (text.empty() || !ReadInt(text, v)) {
        value = 0;
        return false;
    }
    value = v;
    return true;
}

// An empty text means that no override is set, so an override cannot be the empty string.
bool GMUserLabelGetters::GetGmUserLabel(const std::string& key, std::string& value) {
    value = StorageMgr::GetString("GM_" + key, "");
    return !value.empty();
}

// ---- the list ----

void GMItem::Start() {
    // Items made by the list already had SetInfo called with their type. This serves an item that
    // was not bound yet, which then uses the type in its own field.
    if (!_bound) SetInfo(_gMType);
}

void GMItem::SetInfo(GMType gMType) {
    _gMType = gMType;
    _index = static_cast<int>(gMType);
    const GMInfo* info = GMController::Instance().Find(gMType);
    if (_title && info) _title->text = info->Title;
    if (engine::Toggle* t = _toggle.get()) {
        // The listener is added once, however often SetInfo runs, and before the toggle is
        // switched on below. That way the first command's initial selection can reach OnSelected
        // and fill the dialog.
        if (!_bound) t->onValueChanged.Add(engine::Delegate<void(bool)>(this, &GMItem::OnSelected));
        _bound = true;
        if (_index == 0) t->SetIsOn(true);
    }
}

void GMItem::OnSelected(bool isOn) {
    if (isOn) DispatcherMgr::Emit("GM_OnSelected", _index);
}

void GMItemsController::Start() {
    engine::GameObject* parent = scrollContent.get();
    if (!parent || !item) return;
    for (const GMInfo& info : GMController::Instance().GameInfo) {
        engine::GameObject* go = engine::Instantiate(item, parent);
        auto* gmItem = go->GetComponent<GMItem>();
        if (!gmItem) continue;
        // The group is set before SetInfo, because SetInfo may switch the first toggle on and the
        // group should already know it by then.
        if (engine::Toggle* t = gmItem->_toggle.get()) t->SetGroup(toggleGroup.get());
        gmItem->SetInfo(info.gmType);
    }
}

// ---- the label editor ----

void GMUserLabelItem::InitData(const std::string& key, const std::string& value, ChangeAction changeAction) {
    _userLabelKey = key;
    _valueString = value;
    _changeAction = std::move(changeAction);
}

void GMUserLabelItem::Start() {
    if (userLabelText) userLabelText->text = _userLabelKey;
    if (engine::InputField* input = valueInputField.get()) {
        // The first text is set without notifying, so filling the field does not count as an edit.
        // From then on each edit is copied to _valueString, which both change paths send.
        input->SetTextWithoutNotify(_valueString);
        engine::Ref<GMUserLabelItem> self(this);
        input->onValueChanged.Add([self](const std::string& text) {
            if (GMUserLabelItem* s = self.get()) s->_valueString = text;
        });
    }
    if (changeButton)
        changeButton->onClick.Add([self = engine::Ref<GMUserLabelItem>(this)](MButton*) {
            if (GMUserLabelItem* s = self.get()) s->OnChangeButtonClick();
        });
}

void GMUserLabelItem::OnChangeButtonClick() {
    if (_changeAction) _changeAction(_userLabelKey, _valueString, false);
}

// Run by the scroll's event for each item. The true flag tells the scroll to save without
// refreshing.
void GMUserLabelItem::OnAllChangeClick() {
    if (_changeAction) _changeAction(_userLabelKey, _valueString, true);
}

void GMUserLabelScroll::Start() {
    if (allChangeButton)
        allChangeButton->onClick.Add([self = engine::Ref<GMUserLabelScroll>(this)](MButton*) {
            if (GMUserLabelScroll* s = self.get()) s->OnAllChangeButtonClick();
        });
    StartRoutine(AddItems());
}

// Adds one item per frame, so that a long label list does not hold up a single frame. Since the
// scroll lives on between frames, the parent and the template are checked again on each pass, and
// the routine ends if either is gone.
engine::Routine GMUserLabelScroll::AddItems() {
    // A copy: the labels may be fetched again while the items come in.
    const auto labels = Orvel::UserLabel::UserLabelManager::Instance().Labels().All();
    for (const auto& [name, value] : labels) {
        engine::GameObject* parent = content.get();
        if (!parent || !item) co_return;
        engine::GameObject* go = engine::Instantiate(item, parent);
        if (auto* labelItem = go->GetComponent<GMUserLabelItem>()) {
            engine::Ref<GMUserLabelScroll> self(this);
            labelItem->InitData(name, ValueText(value),
                                [self](const std::string& key, const std::string& text, bool all) {
                                    if (GMUserLabelScroll* s = self.get()) s->SetUserLabel(key, text, all);
                                });
            go->SetActive(true);
            // Subscribes the item to "change all". Items that have not been added yet when that
            // button is pressed are not saved.
            ChangeUserLabelAction.Add(engine::Delegate<void()>(labelItem, &GMUserLabelItem::OnAllChangeClick));
        }
        co_await engine::NextFrame{};
    }
}

void GMUserLabelScroll::SetUserLabel(const std::string& key, const std::string& value, bool isAllChange) {
    // A single change refreshes at once. In a "change all" the refresh is left to the button
    // handler, so 20 labels mean 20 saves but one refresh. A refused key does not refresh either.
    if (GMUserLabelGetters::SetGmUserLabel(key, value) && !isAllChange) UpdateUserLabel();
}

void GMUserLabelScroll::OnAllChangeButtonClick() {
    ChangeUserLabelAction.Invoke();
    UpdateUserLabel();
}

void GMUserLabelScroll::UpdateUserLabel() { RefreshLabels(); }

// ---- the dialog ----

void GMDialog::Awake() {
    DialogBase::Awake();
    DispatcherMgr::On("GM_OnSelected", this, &GMDialog::UpdateViewInfo);
    DispatcherMgr::On("GM_OnUserLabelChange", this, &GMDialog::OnUserLabelChange);
}

// Takes back both subscriptions from Awake, so that no event calls a dialog that has been
// destroyed.
void GMDialog::OnDestroy() {
    DispatcherMgr::Off("GM_OnSelected", this, &GMDialog::UpdateViewInfo);
    DispatcherMgr::Off("GM_OnUserLabelChange", this, &GMDialog::OnUserLabelChange);
    DialogBase::OnDestroy();
}

void GMDialog::OnUserLabelChange() { _userLabelChanged = true; }

void GMDialog::UpdateViewInfo(int index) {
    const GMInfo* info = GMController::Instance().Find(static_cast<GMType>(index));
    // An unknown number leaves the view and the stored command as they were.
    if (!info) return;
    // SetInfo runs this copy, so the command carried out is the one last shown.
    _gmItemInfo = *info;
    const std::string title2 = info->InputTitle2.value_or("");
    if (_inputFile) _inputFile->SetActive(!title2.empty());
    if (_title1) _title1->text = info->InputTitle1;
    if (_title2) _title2->text = title2;
    if (_userLabelScroll) _userLabelScroll->SetActive(info->gmType == GMType::SetUserLabel);
    // Checked only here, so that the titles, the second input and the label editor are right even
    // without a description text.
    if (!_des) return;
    if (info->gmType == GMType::CostGear) {
        _des->text = engine::text::Format("当前消费档位：{0}", DB::GiftStalls ? DB::GiftStalls->CurrentGrade() : 0) +
                     info->Des;
    } else if (info->gmType == GMType::DynamicDifficulty) {
        auto& ddm = DynamicDifficultyManager::Instance();
        const auto& row = ddm.DifficultyLevel();
        std::string text;
        text += engine::text::Format("当前难度：{0} ", DB::User ? DB::User->DifficultyLevel() : 0) + "\n";
        // The row may be missing, in which case the line keeps its caption with no number.
        text += engine::text::Format("关卡难度：{0}", row ? std::to_string(row->Id) : std::string()) + "\n";
        text += engine::text::Format("关卡修正难度：{0}", ddm.DifficultyLevelFix()) + "\n";
        text += engine::text::Format("内购关卡修正难度：{0}", ddm.DifficultyInLevelPurchase()) + "\n";
        text += engine::text::Format("次日关卡修正难度：{0}", ddm.DifficultyInLoginFix()) + "\n";
        text += engine::text::Format("关卡减档修正难度：{0}", ddm.NeedReducedDifficultLevel()) + "\n";
        _des->text = text + info->Des;
    } else {
        _des->text = info->Des;
    }
}

void GMDialog::SetInfo() {
    GMController::Instance().SetDate(_gmItemInfo.gmType, _input1 ? _input1->text() : std::string(),
                                     _input2 ? _input2->text() : std::string());
}

void GMDialog::CloseDialog() {
    // The flag is read before Close, so that no member is touched after the dialog may have gone.
    // The reload comes last and only if labels were refreshed while it was open.
    const bool reload = _userLabelChanged;
    Close();
    if (reload) PlayerManager::Instance().ReloadGame();
}
