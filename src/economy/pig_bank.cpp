/*
 * Runs a savings bank of gold: its rules, its purchase dialog, the animation after a win and the
 * one after a purchase. PigBankManager picks a row of the table by buy count, and that row sets
 * the gold per win, the minimum, the ceiling and the store item for the others to read. Gold and
 * buy count live in DB::Other, and gold is written through UpdatePigBankGold, which keeps it
 * within the ceiling. The dialogs display copies of these values and must reload them once a
 * purchase has moved the row. The templates at the end build the node trees and fill the Refs the
 * dialogs use.
 */
#include "src/economy/pig_bank.h"

#include <algorithm>
#include <limits>

#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/time/time.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "engine/ui/sprite.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/shop_services.h"
#include "src/economy/stores_mgr.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/hud_parts.h"
#include "src/ui/scene_mgr.h"

namespace {

// Exists for its side effect: static initialisation registers the hook through which InitData is
// run.
const auto pigInit =
    ConfigManager::RegisterDataInit(1300, "PigBankManager.InitData", [] { PigBankManager::Instance().InitData(); });

// Counting ends 0.6 s before the dialog closes, which leaves the final amount on screen for a
// moment.
constexpr float kCountSeconds = 1.2f;
constexpr float kCloseSeconds = 1.8f;

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

// ---- PigBankManager ---------------------------------------------------------------

void PigBankManager::InitData() {
    _pigConst = ConfigManager::Instance().GetConfig<PigConst>();
    UpdatePigBackData();
}

void PigBankManager::UpdatePigBackData() {
    // Cleared first, so an empty table leaves no row and zero limits, not those of an earlier
    // load. That path returns before the clamp at the end and so does not touch the stored gold.
    _goldPigBankData.reset();
    _pigAddGold = _mixGoldReward = _maxGoldReward = 0;
    auto table = ConfigManager::Instance().GetConfig<GoldPigBankDataConfig>();
    if (!table || table->Rows().empty()) {
        engine::LogError("PigBankManager: GoldPigBankData has no rows, the bank stays locked");
        return;
    }
    _maxBuyCount = std::numeric_limits<int>::min();
    for (const auto& [id, row] : table->Rows()) _maxBuyCount = std::max(_maxBuyCount, id);
    // With rows 1, 2 and 5, a count of 3 takes row 2, a count of 9 is cut to 5 and takes row 5,
    // and a count of 0 falls back to row 1.
    const int key = std::min(DB::Other ? DB::Other->PigBankBuyCount() : 0, _maxBuyCount);
    // The nearest row at or below key; below the smallest row, the smallest.
    std::shared_ptr<const GoldPigBankData> best, smallest;
    for (const auto& [id, row] : table->Rows()) {
        if (id <= key && (!best || id > best->Id)) best = row;
        if (!smallest || id < smallest->Id) smallest = row;
    }
    _goldPigBankData = best ? best : smallest;
    _pigAddGold = _goldPigBankData->AddGold;
    _mixGoldReward = _goldPigBankData->MinBuyGold;
    _maxGoldReward = _goldPigBankData->MaxBuyGold;
    // The new row may have a lower ceiling, so the stored gold is clamped again; 1000 under a
    // ceiling of 800 becomes 800.
    if (DB::Other) UpdatePigBankGold(NowGold());
}

int PigBankManager::NowGold() const { return DB::Other ? DB::Other->PigBankGold() : 0; }

std::shared_ptr<StoreInfo> PigBankManager::GetNowPigBankStoreInfo() const {
    return _goldPigBankData ? StoreRef::Find(_goldPigBankData->StoreId) : nullptr;
}

// Returns the amount after clamping, which callers must use in place of num. Without data the
// value is still computed but stored nowhere.
int PigBankManager::UpdatePigBankGold(int num) {
    // std::clamp needs its upper bound to be no less than its lower one; the inner max ensures
    // that even for a negative ceiling.
    const int value = std::clamp(num, 0, std::max(0, _maxGoldReward));
    if (DB::Other) DB::Other->PigBankGold(value);
    return value;
}

// Reloading the row also clamps the gold to the new ceiling, so read NowGold before calling this
// if the old amount matters.
void PigBankManager::UpdatePigBankBuyCount() {
    if (DB::Other) DB::Other->PigBankBuyCount(DB::Other->PigBankBuyCount() + 1);
    UpdatePigBackData();
}

bool PigBankManager::IsUnlock() const {
    if (!_pigConst || !_goldPigBankData || !DB::User) return false;
    // The comparison is strict: with PigUnLockLevel 10 the bank opens once level 11 has been
    // passed. Missing config, row or user data counts as locked.
    return _pigConst->PigUnLockLevel < DB::User->MaxPassedLevel();
}

float PigBankManager::FillOf(int value) const {
    return _maxGoldReward > 0 ? static_cast<float>(value) / static_cast<float>(_maxGoldReward) : 0.0f;
}

void PigBankManager::GrantPurchase(const std::string& dillId) {
    // Read before the row changes. Stepping first could clamp 1000 gold to a next ceiling of 800
    // and pay the player too little.
    const int gold = NowGold();
    if (DB::Bag) DB::Bag->Modify(PropID::Money, gold, "GoldPig", true, dillId);
    UpdatePigBankBuyCount();
    // Emptied after the step, because the step only clamps the gold and does not clear it.
    UpdatePigBankGold(0);
    SceneMgr::AddNode<PigBankGetGoldAnimation>(PigBankGetGoldAnimation::TemplatePath, 3);
}

// ---- PigBankDialog ------------------------------------------------------------------

void PigBankDialog::Start() {
    // Runs before the subscriptions, so the store item that iAPBuySuc compares against is already
    // set when an event arrives.
    InitData();
    if (MButton* ok = okButton.get()) ok->onClick.Add(engine::Bind(this, &PigBankDialog::OnOkButtonClick));
    DispatcherMgr::On("BuySuccessCallBack", this, &PigBankDialog::iAPBuySuc);
    DispatcherMgr::On("IAPInitFinishedCallBack", this, &PigBankDialog::UpdateGold);
    DialogShow::Start();
}

void PigBankDialog::OnDestroy() {
    // These must mirror the registrations in Start, or the dispatcher would keep calling a
    // destroyed dialog.
    DispatcherMgr::Off("BuySuccessCallBack", this, &PigBankDialog::iAPBuySuc);
    DispatcherMgr::Off("IAPInitFinishedCallBack", this, &PigBankDialog::UpdateGold);
    DialogShow::OnDestroy();
}

void PigBankDialog::InitData() {
    PigBankManager& bank = PigBankManager::Instance();
    _goldPigStoreInfo = bank.GetNowPigBankStoreInfo();
    _mixGoldReward = bank.MixGoldReward();
    _maxGoldReward = bank.MaxGoldReward();
    if (auto* t = mixGoldRewardText.get()) t->text = std::to_string(_mixGoldReward);
    if (auto* t = maxGoldRewardText.get()) t->text = std::to_string(_maxGoldReward);
    if (auto* t = contentText.get()) {
        // The label's first text is the pattern. It is kept because the next line overwrites it,
        // and a second InitData would find no {0} left to fill.
        if (_contentFormat.empty()) _contentFormat = t->text;
        t->text = engine::text::Format(_contentFormat, _mixGoldReward);
    }
    UpdateGold();
}

// Also the handler for the store becoming ready, so a dialog opened too early gets its button
// enabled without being reopened.
void PigBankDialog::UpdateGold() {
    nowGold = PigBankManager::Instance().NowGold();
    if (auto* fill = goldProgressImage.get())
        fill->SetFillAmount(_maxGoldReward > 0 ? static_cast<float>(nowGold) / static_cast<float>(_maxGoldReward) : 0);
    if (auto* t = nowGoldText.get()) t->text = std::to_string(nowGold) + "/" + std::to_string(_maxGoldReward);
    // Both conditions are needed: 500 gold against a minimum of 300 still leaves the button off
    // until the store is initialised.
    const bool canBuy = nowGold >= _mixGoldReward && engine::Service<IIAPManager>::Get().IsInitialized();
    if (MButton* ok = okButton.get()) ok->SetInteractable(canBuy);
    SetActive(minReward, nowGold < _maxGoldReward);
    SetActive(objFullHint, nowGold >= _maxGoldReward);
}

void PigBankDialog::OnOkButtonClick(MButton* /*button*/) {
    if (!_goldPigStoreInfo) return;
    SceneMgr::OpenWaiting(30, 0);
    // Closes the waiting cover only if the purchase could not be started; after a successful start
    // this method leaves it up.
    if (!engine::Service<IIAPManager>::Get().Buy(*_goldPigStoreInfo)) SceneMgr::CloseWaiting();
}

// The grant has emptied the bank and stepped the ladder already.
void PigBankDialog::iAPBuySuc(const StoreInfo& info) {
    // Other purchases raise the same event. The id is compared before InitData, which replaces
    // _goldPigStoreInfo with the item of the new row.
    if (!_goldPigStoreInfo || info.Id() != _goldPigStoreInfo->Id()) return;
    InitData();
    ClickClose(nullptr);
}

// ---- EndPigBankDialog -----------------------------------------------------------------

void EndPigBankDialog::Show(int addGoldCount) {
    PigBankManager& bank = PigBankManager::Instance();
    addGold = addGoldCount;
    nowPigGold = bank.NowGold();
    endPigGold = bank.UpdatePigBankGold(nowPigGold + addGoldCount);
    isInit = true;
}

void EndPigBankDialog::OnShown() {
    DialogBase::OnShown();
    _shown = true;
}

// Once shown with its gold set (the level sets it right after opening).
void EndPigBankDialog::Run() {
    _running = true;
    _elapsed = 0;
    PigBankManager& bank = PigBankManager::Instance();
    if (auto* fill = progressPigImage.get()) {
        if (engine::GameObject* parent = fill->gameObject()->parent()) parent->SetActive(true);
        fill->SetFillAmount(bank.FillOf(nowPigGold));
    }
    if (auto* t = addPigGoldText.get()) t->text = std::to_string(nowPigGold);
    // Judged by the final amount, so the full mark is visible from the start of the count.
    SetActive(FullGoldObj, bank.FillOf(endPigGold) >= 1.0f);
    // The two are equal when the bank was already at its ceiling or nothing was added.
    if (nowPigGold < endPigGold) {
        if (auto* spine = spineAnim.get()) spine->SetAnimation(0, "into", false);
    } else {
        // Nothing goes in: the pig shakes its head twice.
        PigOut();
        if (auto* spine = spineAnim.get())
            spine->onComplete.Add(engine::Delegate<void(const std::string&)>(this, &EndPigBankDialog::OnOutComplete));
    }
    for (float at : {0.0f, 0.3f, 0.6f})
        Orvel::Time::TimeManager::Instance()->SetupAlert(at, this, [] {
            if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound("pig_bank_gold_in");
        });
}

void EndPigBankDialog::PigOut() {
    SetActive(TextObj, false);
    if (auto* spine = spineAnim.get()) spine->SetAnimation(0, "out", false);
}

void EndPigBankDialog::OnOutComplete(const std::string& clip) {
    engine::SkeletonAnimation* spine = spineAnim.get();
    if (clip != "out" || !spine) return;
    // Removed before the clip is replayed, otherwise each end of "out" would start another one
    // without end.
    spine->onComplete.Remove(engine::Delegate<void(const std::string&)>(this, &EndPigBankDialog::OnOutComplete));
    spine->SetAnimation(0, "out", false);
}

void EndPigBankDialog::Update() {
    // OnShown and Show may come in either order; the run starts on the first frame that has seen
    // both, and _started keeps it from starting again.
    if (_shown && isInit && !_started) {
        _started = true;
        Run();
    }
    if (!_running) return;
    _elapsed += engine::Time::deltaTime();
    if (nowPigGold < endPigGold) {
        const float t = std::min(1.0f, _elapsed / kCountSeconds);
        // From 100 to 160 after 0.6 s, t is 0.5 and the text says 130. The cap of t at 1 stops the
        // count at endPigGold while the dialog waits to close.
        const int shown = nowPigGold + static_cast<int>((endPigGold - nowPigGold) * t);
        if (auto* text = addPigGoldText.get()) text->text = std::to_string(shown);
        if (auto* fill = progressPigImage.get())
            fill->SetFillAmount(PigBankManager::Instance().FillOf(nowPigGold) +
                                (PigBankManager::Instance().FillOf(endPigGold) -
                                 PigBankManager::Instance().FillOf(nowPigGold)) *
                                    t);
    }
    if (_elapsed >= kCloseSeconds) {
        // Cleared before Close, so later frames do not close again while the dialog is still going
        // away.
        _running = false;
        Close();
    }
}

void EndPigBankDialog::OnDestroy() {
    if (auto* spine = spineAnim.get())
        spine->onComplete.Remove(engine::Delegate<void(const std::string&)>(this, &EndPigBankDialog::OnOutComplete));
    DialogBase::OnDestroy();
    // A dialog that never got its gold ends without a follow-up. Otherwise the next dialog opens
    // from here, so however this one is closed, the sequence after a win goes on.
    if (!isInit) return;
    if (engine::Service<IProductUnlockProgressDialog>::Get().TryShow()) return;
    SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(VictoryDialogPath, 3);
}

// ---- PigBankGetGoldAnimation --------------------------------------------------------------

void PigBankGetGoldAnimation::Awake() {
    DialogBase::Awake();
    engine::Ref<PigBankGetGoldAnimation> self(this);
    _timeIndex = Orvel::Time::TimeManager::Instance()->SetupAlert(kSeconds, [self] {
        // The Ref is tested because the dialog can be destroyed before the time is up.
        if (self) self->Close();
    });
}

void PigBankGetGoldAnimation::OnDestroy() {
    DialogBase::OnDestroy();
    // If the dialog goes away early, its alert is withdrawn.
    if (_timeIndex) Orvel::Time::TimeManager::Instance()->CancelAlert(_timeIndex);
    StoresMgr::Instance().OpenLoginBox();
}

// ---- templates ------------------------------------------------------------------------------

namespace {

using namespace HudParts;
using engine::GameObject;

// The pig of the "ui/icons" bundle; its colour alone when the bundle lacks it.
engine::Image* PigPicture(GameObject* go) {
    const std::string name = "ui/icons/PigBank";
    std::shared_ptr<const engine::Sprite> sprite = engine::Sprite::Find(name);
    if (!sprite) {
        auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
        auto asset = bundles ? bundles->LoadAsset<engine::bundle::AssetType::Sprite>("ui/icons", "PigBank") : std::nullopt;
        if (asset) {
            engine::Sprite s;
            s.name = name;
            s.width = asset->width;
            s.height = asset->height;
            if (!asset->data.empty()) s.png = engine::Sprite::Intern(asset->data);
            // Registered under the name that Find looks up above, so a later call can take the
            // sprite from there and not from the bundle.
            sprite = engine::Sprite::Register(std::move(s));
        }
    }
    return Picture(go, sprite ? sprite->name : std::string(), sprite ? kWhite : glm::vec4{1.0f, 0.62f, 0.72f, 1.0f});
}

// The fill starts at 0 and is 20 narrower and 16 lower than its back, which leaves a rim of 10 at
// the sides and 8 above and below. It goes out through the Ref for the dialog to drive.
engine::Image* Bar(GameObject* panel, const std::string& name, glm::vec2 pos, engine::Ref<engine::Image>& fill) {
    GameObject* back = Node(name, panel, {640, 56}, pos);
    Picture(back, "ui_bar_bg", {0.55f, 0.42f, 0.32f, 1.0f}, false, kSliced);
    engine::Image* image = FilledBar(Node("Fill", back, {620, 40}, {0, 0}), "ui_bar", kGold, 0);
    fill = image;
    return image;
}

const engine::TemplateRegistration pigBankTemplate(PigBankDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<PigBankDialog>();
    GameObject* panel = GrowingPanel(root, {920, 1020});
    dialog->tfRoot = &panel->transform();
    Label(Node("Title", panel, {760, 100}, {0, 410}), "Piggy Bank", 70, kTitle);
    PigPicture(Node("Pig", panel, {260, 260}, {0, 200}));
    // The {0} must stay: InitData takes this text as its pattern and puts the minimum in.
    dialog->contentText = Label(Node("Content", panel, {780, 110}, {0, 20}), "Break the bank from {0} gold!", 44, kBody);
    Bar(panel, "Progress", {0, -90}, dialog->goldProgressImage);
    dialog->nowGoldText = Label(Node("NowGold", panel, {600, 60}, {0, -90}), "", 40, kWhite, engine::TextAnchor::MiddleCenter,
                                kOutline);
    GameObject* min = Node("MinReward", panel, {300, 60}, {-170, -160});
    dialog->minReward = min;
    dialog->mixGoldRewardText = Label(min, "", 40, kBody);
    dialog->maxGoldRewardText = Label(Node("MaxReward", panel, {300, 60}, {170, -160}), "", 40, kBody);
    GameObject* full = Node("FullHint", panel, {700, 60}, {0, -220});
    dialog->objFullHint = full;
    Label(full, "The bank is full!", 44, kRed);
    engine::Text* price = nullptr;
    dialog->okButton = Button(panel, "BtnOk", {420, 140}, {0, -360}, kGreen, "", &price, ShopButton("ui_btn_green"));
    // The price is set once, while the tree is built; InitData does not refresh it. Without a
    // store item the button stays blank.
    if (auto info = PigBankManager::Instance().GetNowPigBankStoreInfo(); info && price) price->text = info->Price;
    MButton* close = Button(panel, "BtnClose", {112, 112}, {-30, -30}, kRed, "X", nullptr, ShopButton("ui_btn_round"),
                            {1, 1});
    dialog->closeBtn = close;
    engine::Ref<PigBankDialog> ref(dialog);
    close->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickClose(b);
    });
});

const engine::TemplateRegistration endPigTemplate(EndPigBankDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.6f);
    auto* dialog = root.AddComponent<EndPigBankDialog>();
    GameObject* panel = GrowingPanel(root, {820, 620});
    dialog->tfRoot = &panel->transform();
    GameObject* pig = Node("Pig", panel, {300, 260}, {0, 120});
    PigPicture(pig);
    dialog->spineAnim = pig->AddComponent<engine::SkeletonAnimation>();
    // The clip names must match those that Run, PigOut and OnOutComplete use. Two plays of "out"
    // take 1.0 s and fit into the 1.8 s before closing.
    dialog->spineAnim->AddClip("into", 0.6f);
    dialog->spineAnim->AddClip("out", 0.5f);
    GameObject* bar = Node("ProgressRoot", panel, {660, 80}, {0, -90});
    Bar(bar, "Progress", {0, 0}, dialog->progressPigImage);
    bar->SetActive(false);
    GameObject* textObj = Node("TextObj", panel, {500, 70}, {0, -180});
    dialog->TextObj = textObj;
    dialog->addPigGoldText = Label(textObj, "", 48, kTitle);
    GameObject* full = Node("FullGoldObj", panel, {500, 70}, {0, -250});
    dialog->FullGoldObj = full;
    Label(full, "Full!", 48, kRed);
    // Hidden until Run knows whether the bank ends up full.
    full->SetActive(false);
});

// Adds no button; the alert set in Awake closes it.
const engine::TemplateRegistration getGoldTemplate(PigBankGetGoldAnimation::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.5f);
    root.AddComponent<PigBankGetGoldAnimation>();
    Picture(Node("Coins", &root, {420, 420}, {0, 80}), "ui_coin", kGold);
    Label(Node("Text", &root, {800, 100}, {0, -220}), "Gold collected!", 64, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);
});

}  // namespace
