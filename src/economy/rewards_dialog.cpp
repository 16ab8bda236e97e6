/*
 * Shows rewards in a dialog, in some cases after a chest has opened, and announces them when the
 * player claims. Global::CreateRewardDialog grants the rewards silently unless the dialog is only
 * for show, notes the earlier bag counts and hands both to showView. That either lays out cells
 * and buttons at once or starts a chest, whose finished clips lead through OnChestEnd to the same
 * step. A claim, plain or after a rewarded video, ends in Receive, which announces the changes,
 * closes the dialog and runs the callback. The builders at the end create the nodes and clips
 * these steps rely on.
 */
#include "src/economy/rewards_dialog.h"

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/text/number.h"
#include "engine/ui/rect_transform.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/service/log_event_item.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/hud_parts.h"
#include "src/ui/scene_mgr.h"

namespace {

using engine::GameObject;

// An empty ref is skipped here and in the two button helpers, so callers can switch parts without
// checking each one.
void SetActive(const engine::Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

void ShowButton(const engine::Ref<MButton>& b, bool on) {
    if (MButton* m = b.get()) m->gameObject()->SetActive(on);
}

void Interactable(const engine::Ref<MButton>& b, bool on) {
    if (MButton* m = b.get()) m->SetInteractable(on);
}

// The cells of n rewards as (row anchor, offset in half cell widths), left
// to right, upper row first; empty for 0 or more than 8.
std::vector<std::pair<int, int>> CellPlaces(int n) {
    static const std::vector<int> rows[9] = {{}, {0}, {-1, 1}, {-2, 0, 2}, {-3, -1, 1, 3}};
    static const std::vector<int> upper3{-2, 0, 2}, upper4{-3, -1, 1, 3}, lower2{-1, 1}, lower3{-2, 0, 2};
    std::vector<std::pair<int, int>> out;
    auto put = [&out](int anchor, const std::vector<int>& xs) {
        for (int x : xs) out.emplace_back(anchor, x);
    };
    // The anchor is a child index in AllPos: 0 the single row, 1 the upper, 2 the lower. Five
    // rewards give three above at -2, 0, 2 and two below at -1, 1.
    if (n >= 1 && n <= 4) put(0, rows[n]);
    if (n == 5) put(1, upper3), put(2, lower2);
    if (n == 6) put(1, upper3), put(2, lower3);
    if (n == 7) put(1, upper4), put(2, lower3);
    if (n == 8) put(1, upper4), put(2, upper4);
    return out;
}

}  // namespace

void RewardItem::Init(bool isVipReward, int propId, int value, bool /*isLight*/) {
    if (GameObject* vip = vipIcon.get()) vip->SetActive(isVipReward);
    if (engine::Image* i = icon.get()) i->sprite = RewardManager::IconOf(propId);
    if (engine::Text* t = valueTex.get())
        t->text = (propId == static_cast<int>(PropID::EnergyTime) ? "" : "x") + std::to_string(value) +
                  (propId == static_cast<int>(PropID::EnergyTime) ? "h" : "");
}

// Holds the function that supplies the end of the chest path for VictoriesActivity; OpenChest adds
// nothing to the path while none is set.
std::function<std::string()>& RewardsDialog::VictoriesBoxName() {
    static engine::ResetSlot<std::function<std::string()>> slot;
    return *slot;
}

// Rebuilds the cell and reward lists from scratch, so a repeated call keeps nothing of the earlier
// rewards. The list is taken by value, so rewriting its counts below does not reach the caller.
void RewardsDialog::showView(RewardType type, const std::vector<int>& oldCounts, RewardGrid rews,
                             REWARD_PLACE adPlace, bool isShowExeAdIcon, const std::string& sign,
                             const std::string& skin, bool isOnlyShow) {
    allItems.clear();
    if (GameObject* parent = allItem.get())
        for (size_t i = 0; i < parent->childCount(); ++i)
            allItems.emplace_back(parent->child(i)->GetComponent<RewardItem>());
    _rewardProps.clear();
    _oldCounts.clear();
    const bool adFree = DB::User && DB::User->AdFree();
    // The old counts are copied one by one because a skipped entry shifts the indices. For a
    // player who already has no-ads, rewards {20, 1} and {1, 5} with old counts {0, 40} leave one
    // reward and _oldCounts {40}; Receive reads both lists with the same index.
    for (size_t i = 0; i < rews.size(); ++i) {
        auto& [id, count] = rews[i];
        if (id == static_cast<int>(PropID::AdFree) && !isShowExeAdIcon && adFree) continue;
        _oldCounts.push_back(i < oldCounts.size() ? oldCounts[i] : 0);
        // The first field is true for a zero or negative count, while the value is absolute: -3 is
        // stored as true and 3.
        _rewardProps.push_back({count <= 0, id, std::abs(count)});
        count = std::abs(count);
    }
    tempRews = std::move(rews);
    sSign = sign;
    place = adPlace;
    _rewardType = type;
    _isOnlyShow = isOnlyShow;
    skinName = skin;
    // The buttons stay hidden until ShowButtons picks a set, so nothing can be claimed while a
    // chest is still opening.
    ShowButton(adBtn, false);
    ShowButton(receiveBtn, false);
    ShowButton(adRecriveBtn, false);
    SetActive(_propTitle, false);
    SetActive(_propRoot, !_rewardProps.empty());
    if (_rewardProps.empty())
        if (GameObject* title = _propTitle.get()) {
            engine::Transform& tf = title->transform();
            tf.SetLocalPosition(tf.localPosition() + glm::vec3(0, -20, 0));
        }
    SetActive(_title, type == RewardType::Novice);
    for (size_t i = 0; i < allItems.size(); ++i) {
        RewardItem* cell = allItems[i].get();
        if (!cell) continue;
        cell->gameObject()->SetActive(i < _rewardProps.size());
        if (i < _rewardProps.size()) cell->Init(false, _rewardProps[i].propId, _rewardProps[i].value, false);
    }
    // These three types go straight to the rewards; the others, Novice and AdRewardBox included,
    // open a chest first.
    if (type == RewardType::None || type == RewardType::Mail || type == RewardType::CardSet) {
        CellLayout();
        ShowButtons();
    } else {
        OpenChest();
    }
}

// An empty name keeps the skin the chest already has. The slots go back to the setup pose after
// the change so that they take their attachments from the new skin.
void RewardsDialog::SetChestSkin(const std::string& skin) {
    engine::SkeletonAnimation* c = _chest.get();
    if (!c || skin.empty()) return;
    c->SetSkin(skin);
    c->SetSlotsToSetupPose();
}

// Moves each cell to its place while scaling it up to full size. The offset is multiplied by
// itemWidth, so neighbours in a row stand two itemWidth apart: four rewards go to -3, -1, 1 and 3
// times itemWidth from the anchor. More than eight rewards yield no places, and their cells keep
// the template's scale 0.
void RewardsDialog::CellLayout() {
    const auto places = CellPlaces(static_cast<int>(_rewardProps.size()));
    GameObject* anchors = allPos.get();
    for (size_t i = 0; i < places.size() && i < allItems.size(); ++i) {
        RewardItem* cell = allItems[i].get();
        GameObject* row = anchors ? anchors->child(static_cast<size_t>(places[i].first)) : nullptr;
        if (!cell || !row) continue;
        const glm::vec3 anchor = row->transform().localPosition();
        engine::Transform* tf = &cell->transform();
        // The tweens work on a plain pointer to the cell's transform, so they are kept for
        // OnDestroy to stop.
        _cellTweens.push_back(
            engine::Tween::LocalMove(tf, {anchor.x + places[i].second * itemWidth, anchor.y, 0}, _itemMoveTime));
        _cellTweens.push_back(engine::Tween::Scale(tf, 1.0f, _itemMoveTime));
    }
}

void RewardsDialog::ShowButtons() {
    // The pair of claim and x2 needs an ad place, a type other than the three named and a dialog
    // that is not only for show. A Chest with an ad place gets the pair; with REWARD_PLACE::None
    // it gets the single claim button.
    const bool adPair = place != REWARD_PLACE::None && _rewardType != RewardType::Novice &&
                        _rewardType != RewardType::Mail && _rewardType != RewardType::CardSet && !_isOnlyShow;
    ShowButton(adBtn, adPair);
    ShowButton(adRecriveBtn, adPair);
    ShowButton(receiveBtn, !adPair);
}

void RewardsDialog::OpenChest() {
    GameObject* holder = _propChestRoot.get();
    if (holder) {
        // The holder goes down by half the height of the reward area, 280 for the template's 560.
        // The shift starts from its current position, so a second call would lower it again.
        float half = 0;
        if (GameObject* area = _propRoot.get())
            if (auto* rt = dynamic_cast<engine::RectTransform*>(&area->transform())) half = rt->sizeDelta().y / 2;
        holder->transform().SetLocalPosition(holder->transform().localPosition() - glm::vec3(0, half, 0));
    }
    std::string path = "Prefabs/UI/Chests/Chest";
    if (_rewardType == RewardType::StarActivity) path = "Prefabs/UI/Chests/StarActivityBox";
    if (_rewardType == RewardType::VictoriesActivity)
        path = "Prefabs/UI/Chests/VictoriesActivity" + (VictoriesBoxName() ? VictoriesBoxName()() : std::string());
    // Find is asked first, so an unknown path or a missing holder leads to the fallback below.
    // There go may still be set, when the prefab exists but has no skeleton, and is then
    // destroyed.
    GameObject* go = holder && engine::Template::Find(path) ? engine::Instantiate(path, holder) : nullptr;
    engine::SkeletonAnimation* c = go ? go->GetComponentInChildren<engine::SkeletonAnimation>() : nullptr;
    if (!c) {
        // Without a chest the rewards show at once, so the dialog can be left.
        engine::LogError(std::string("没找找到宝箱 type:") + RewardTypeName(_rewardType));
        if (go) engine::Destroy(go);
        SetActive(_propChestRoot, false);
        SetActive(_propTitle, true);
        CellLayout();
        ShowButtons();
        return;
    }
    _chest = c;
    // Subscribed before the first clip starts, since the end of a clip is what carries the dialog
    // on to the rewards.
    c->onComplete.Add(engine::Delegate<void(const std::string&)>(this, &RewardsDialog::OnChestEnd));
    if (_rewardType == RewardType::StarActivity) {
        if (!skinName.empty()) c->SetSkin(skinName);
        // OnChestEnd has no branch for the looping idle clip, so the timer opens this chest: 1.6 s
        // of idle, then the open clip, 0.6 s in the template, and the rewards after about 2.2 s.
        c->SetAnimation(0, "idle", true);
        // The alert could fire after the dialog is gone, so the callback holds a Ref and checks
        // it; OnDestroy also cancels the alert.
        engine::Ref<RewardsDialog> self(this);
        _starOpen = Orvel::Time::TimeManager::Instance()->SetupAlert(1.6f, this, [self] {
            if (RewardsDialog* d = self.get())
                if (engine::SkeletonAnimation* chest = d->_chest.get()) chest->SetAnimation(0, "open", false);
        });
        return;
    }
    // No timer is needed here: close-idle runs once for 0.5 s and its end starts open, so the
    // rewards appear after about 1.1 s.
    c->SetAnimation(0, "close-idle", false);
    SetChestSkin(skinName);
}

// Moves the chest on by the name of the clip that has ended. The listener stays after close-idle
// because the end of open must still arrive; open then removes it, so a later completion cannot
// lay out the cells and buttons again.
void RewardsDialog::OnChestEnd(const std::string& clip) {
    engine::SkeletonAnimation* c = _chest.get();
    if (!c) return;
    // Made from the same object and method as the delegate added in OpenChest, so that Remove can
    // match it.
    const auto listener = engine::Delegate<void(const std::string&)>(this, &RewardsDialog::OnChestEnd);
    if (clip == "close-idle") {
        if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound("chest_open");
        c->SetAnimation(0, "open", false);
        engine::Ref<RewardsDialog> self(this);
        _delayed = Orvel::Time::TimeManager::Instance()->SetupAlert(0.5f, this, [self] {
            RewardsDialog* d = self.get();
            GameObject* holder = d ? d->_propChestRoot.get() : nullptr;
            if (GameObject* first = holder ? holder->child(0) : nullptr) first->SetActive(true);
        });
    } else if (clip == "open") {
        c->onComplete.Remove(listener);
        SetActive(_propChestRoot, false);
        SetActive(_propTitle, true);
        CellLayout();
        ShowButtons();
    } else if (clip == "open-loop" || clip == "open-idle") {
        c->onComplete.Remove(listener);
    }
}

void RewardsDialog::SetButtons(bool on) {
    Interactable(adBtn, on);
    Interactable(receiveBtn, on);
    Interactable(adRecriveBtn, on);
}

// The pressed button and the ad button are switched off before Receive, so a second press cannot
// start another claim.
void RewardsDialog::ClickReceive(MButton* button) {
    if (button) button->SetInteractable(false);
    Interactable(adBtn, false);
    Receive(false);
}

void RewardsDialog::ClickAdReceive(MButton* button) { ClickReceive(button); }

// All three buttons are off while the video runs, so the rewards cannot be claimed beside it.
void RewardsDialog::ClickAd(MButton* /*button*/) {
    SetButtons(false);
    engine::Ref<RewardsDialog> self(this);
    Global::ShowRewardedVideo(
        [self](const std::string& result) {
            // The result may arrive after the dialog is gone, in which case nothing is done. Any
            // result but "succ" turns the buttons on again, leaving the plain claim or another try
            // open.
            RewardsDialog* d = self.get();
            if (!d) return;
            if (result == "succ") {
                d->Receive(true);
            } else {
                d->SetButtons(true);
            }
        },
        place);
}

// The plain amount was granted before the dialog opened, so a plain claim just announces it, while
// an ad claim adds the bag items once more. With an old count of 40 and a reward of 5, a plain
// claim shows 40 and 5; an ad claim modifies the bag by 5 and shows 40 and 10. A plain claim in a
// show-only dialog skips all this and goes on to close.
void RewardsDialog::Receive(bool withAd) {
    if (!(_isOnlyShow && !withAd)) {
        isAd = withAd;
        for (size_t i = 0; i < _rewardProps.size(); ++i) {
            const rewInfo& r = _rewardProps[i];
            // Grant keeps this id and the unlimited energy out of the bag, so neither has a count
            // to announce here.
            if (r.propId == static_cast<int>(PropID::AdFree)) continue;
            if (r.propId == static_cast<int>(PropID::EnergyTime)) {
                LogEventItem::Get_Energy(r.value, sSign);
                continue;
            }
            if (!DB::Bag) continue;
            if (withAd) DB::Bag->Modify(static_cast<PropID>(r.propId), r.value, sSign, false, "");
            if (r.propId == static_cast<int>(PropID::Energy)) {
                DB::Bag->ModifyShow(PropID::Energy);
            } else {
                DB::Bag->ModifyShow(static_cast<PropID>(r.propId), _oldCounts[i], withAd ? r.value * 2 : r.value);
            }
        }
    }
    // The callback and the flag go into locals before Close, because the members must not be
    // relied on once the dialog closes. Setting cback to null matters too: a moved-from
    // std::function is not guaranteed to be empty.
    std::function<void(bool)> done = std::move(cback);
    cback = nullptr;
    const bool byAd = isAd;
    Close();
    if (done) done(byAd);
}

// Stops what could still act on the dialog's nodes: the two chest alerts and the cell tweens.
void RewardsDialog::OnDestroy() {
    if (_delayed) Orvel::Time::TimeManager::Instance()->CancelAlert(_delayed);
    if (_starOpen) Orvel::Time::TimeManager::Instance()->CancelAlert(_starOpen);
    for (engine::Tween& t : _cellTweens) t.Kill(false);
    _cellTweens.clear();
}

// ---- Global's dialog forms ----

RewardsDialog* Global::CreateRewardDialog(const RewardGrid& rews, const std::string& sign,
                                          std::function<void(bool)> cback, RewardType rType,
                                          const std::string& skinName, REWARD_PLACE place, bool isOnlyShow) {
    // A failure ends as a log line and a null result. Grants made before it are not undone, so a
    // caller must not read null as "nothing was granted".
    try {
        // An empty sign becomes the type's name, such as "Chest"; the grants and the dialog's
        // later announcements share this tag.
        const std::string tag = sign.empty() ? RewardTypeName(rType) : sign;
        std::vector<int> oldCounts(rews.size(), 0);
        // Granting comes before the dialog opens, so the rewards are kept even if the player never
        // claims. Announcing is off because Receive does it later from these old counts; for a
        // show-only dialog they stay 0.
        if (!isOnlyShow)
            for (size_t i = 0; i < rews.size(); ++i)
                oldCounts[i] = RewardManager::Grant(rews[i].first, rews[i].second, tag, false);
        RewardsDialog* dialog = SceneMgr::AddTopNode<RewardsDialog>(RewardsDialog::TemplatePath);
        if (!dialog) throw std::runtime_error("the rewards dialog template is missing");
        dialog->cback = std::move(cback);
        dialog->skinName = skinName;
        dialog->showView(rType, oldCounts, rews, place, false, tag, skinName, isOnlyShow);
        return dialog;
    } catch (const std::exception& e) {
        engine::LogError(std::string("CreateRewardDialog: ") + e.what());
        return nullptr;
    }
}

RewardsDialog* Global::CreateRewardDialog(const RewardList& rew, const std::string& sign,
                                          std::function<void(bool)> cback, RewardType rType,
                                          const std::string& skinName, REWARD_PLACE place, bool isOnlyShow) {
    RewardGrid grid;
    // The list's order is kept and becomes the order of granting and of the cells.
    for (const auto& [id, count] : rew) grid.emplace_back(id, count);
    return CreateRewardDialog(grid, sign, std::move(cback), rType, skinName, place, isOnlyShow);
}

// Reads entries of the form id:count separated by bars, so "1:5|2:3" gives two rewards. The whole
// text is parsed before anything is granted: one bad entry, or an empty text, means no reward at
// all and a null result.
RewardsDialog* Global::CreateRewardDialog(const std::string& rew, const std::string& sign,
                                          std::function<void(bool)> cback, RewardType rType,
                                          const std::string& skinName, REWARD_PLACE place) {
    RewardGrid grid;
    size_t start = 0;
    // The bound includes the text's size so that the empty piece after a trailing bar is still
    // read, and rejected.
    while (start <= rew.size()) {
        const size_t bar = rew.find('|', start);
        const std::string entry = rew.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const size_t colon = entry.find(':');
        int id = 0, count = 0;
        if (colon == std::string::npos || !engine::text::TryParseInt(entry.substr(0, colon), id) ||
            !engine::text::TryParseInt(entry.substr(colon + 1), count)) {
            engine::LogError("CreateRewardDialog: the reward text \"" + rew + "\" does not parse");
            return nullptr;
        }
        grid.emplace_back(id, count);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return CreateRewardDialog(grid, sign, std::move(cback), rType, skinName, place, false);
}

// ---- the template ----

namespace {

using namespace HudParts;

void BuildRewardsDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.75f);
    auto* d = root.AddComponent<RewardsDialog>();
    GameObject* area = Node("PropRoot", &root, {1000, 560}, {0, 120});
    d->_propRoot = area;
    GameObject* title = Node("PropTitle", &root, {800, 120}, {0, 520});
    Keyed(Label(title, "Rewards", 80, kWhite, engine::TextAnchor::MiddleCenter, kOutline), "Language503");
    d->_propTitle = title;
    GameObject* novice = Node("Title", &root, {900, 120}, {0, 660});
    Label(novice, "Welcome gift", 70, kGold, engine::TextAnchor::MiddleCenter, kOutline);
    d->_title = novice;
    // The three children must keep this order, because CellLayout picks them by the index
    // CellPlaces returns.
    GameObject* anchors = Node("AllPos", area, {10, 10}, {0, 0});
    Node("Row", anchors, {10, 10}, {0, 0});
    Node("Upper", anchors, {10, 10}, {0, 95});
    Node("Lower", anchors, {10, 10}, {0, -95});
    d->allPos = anchors;
    GameObject* cells = Node("AllItem", area, {10, 10}, {0, 0});
    d->allItem = cells;
    for (int i = 0; i < RewardsDialog::kCells; ++i) {
        GameObject* cell = Node("Item" + std::to_string(i), cells, {150, 170}, {0, 0});
        Picture(cell, "ui_row", {1, 1, 1, 0.16f}, false, kSliced);
        auto* item = cell->AddComponent<RewardItem>();
        item->icon = Picture(Node("Icon", cell, {120, 120}, {0, 18}), "", kWhite);
        item->valueTex = Label(Node("Value", cell, {150, 54}, {0, -60}), "", 44, kWhite,
                               engine::TextAnchor::MiddleCenter, kOutline);
        GameObject* vip = Node("Vip", cell, {50, 50}, {55, 60});
        Picture(vip, "ui_star", kGold);
        vip->SetActive(false);
        item->vipIcon = vip;
        // Scale 0 keeps the cell out of sight until CellLayout scales it up; without it the
        // rewards would be visible while the chest is still closed.
        cell->transform().SetLocalScale(glm::vec3(0));
    }
    d->_propChestRoot = Node("ChestRoot", &root, {500, 500}, {0, 200});
    // The single claim button sits in the centre and shares its height with the pair, which
    // ShowButtons never shows together with it. The pair's centres at -220 and 220 with width 360
    // leave a gap of 80.
    d->receiveBtn = Button(&root, "ReceiveBtn", {420, 150}, {0, -420}, kGreen, "Claim", nullptr, kDialogButton);
    d->adRecriveBtn =
        Button(&root, "AdReceiveBtn", {360, 150}, {-220, -420}, kOrange, "Claim", nullptr, kDialogButton);
    engine::Text* x2 = nullptr;
    d->adBtn = Button(&root, "AdBtn", {360, 150}, {220, -420}, kBlue, "x2", &x2, kDialogButton);
    Picture(Node("Video", d->adBtn->gameObject(), {64, 48}, {-110, 4}), "ui_icon_video", kWhite);
    d->receiveBtn->onClick.Add(engine::Bind(d, &RewardsDialog::ClickReceive));
    d->adRecriveBtn->onClick.Add(engine::Bind(d, &RewardsDialog::ClickAdReceive));
    d->adBtn->onClick.Add(engine::Bind(d, &RewardsDialog::ClickAd));
}

// A chest of the dialog: closed, opening, open.
void BuildChest(GameObject& root) {
    UITemplate::Node("Glow", &root, {460, 460}, {0, 0})->SetActive(false);
    GameObject* body = UITemplate::Node("Body", &root, {360, 360}, {0, 0});
    auto* spine = body->AddComponent<engine::SkeletonAnimation>();
    for (const char* skin : {"level", "star", "default"})
        spine->AddSkin(skin, {{"closed", "fx_chest_closed"}, {"open", "fx_chest_open"}});
    spine->setupAttachment = "closed";
    // The clip names tie this template to OpenChest and OnChestEnd; with one renamed, the chain
    // that ends in showing the rewards would break.
    spine->AddClip("close-idle", 0.5f);
    spine->SetKeys("close-idle", {{0.0f, {0.9f, 0.9f}, 0, {0, 0}, 1, ""},
                                  {0.25f, {1.05f, 0.95f}, -4, {0, 6}, 1, ""},
                                  {0.5f, {1, 1}, 0, {0, 0}, 1, ""}});
    spine->AddClip("open", 0.6f);
    // The picture changes to the open chest at 0.2 s, when the scale is at its peak of 1.15.
    spine->SetKeys("open", {{0.0f, {1, 1}, 0, {0, 0}, 1, ""},
                            {0.2f, {1.15f, 1.15f}, 0, {0, 20}, 1, "open"},
                            {0.6f, {1, 1}, 0, {0, 0}, 1, ""}});
    spine->AddClip("idle", 1.0f);
    spine->AddClip("open-loop", 1.0f);
    spine->AddClip("open-idle", 1.0f);
    spine->SetSkin("default");
}

const engine::TemplateRegistration rewardsDialogTemplate(RewardsDialog::TemplatePath, BuildRewardsDialog);
// Both chest paths use one builder, so the two differ just in the skin and clips OpenChest
// chooses.
const engine::TemplateRegistration chestTemplate("Prefabs/UI/Chests/Chest", BuildChest);
const engine::TemplateRegistration starChestTemplate("Prefabs/UI/Chests/StarActivityBox", BuildChest);

}  // namespace
