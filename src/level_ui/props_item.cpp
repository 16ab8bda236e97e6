/*
 * Keeps a prop button in step with the running level and the bag, and turns its clicks into prop
 * uses. Game events and dispatcher messages bound in Awake lead to UpdateStatus or
 * UpdatePropCount, which work out the look afresh from level, free uses and bag count. A click
 * passes the checks in OnClick and goes to the game manager; OnUsed, reached by its own message,
 * starts the cool-down that Update runs down. The ratio mask's fill is shared state: it draws the
 * cool-down and also blocks clicks. The prop id must be set before Awake, because the message
 * names are built from it.
 */
#include "src/level_ui/props_item.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "src/config/cf_const.h"
#include "src/config/config_consts.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/gameplay/config_or_defaults.h"
#include "src/gameplay/game_manager.h"
#include "src/level_ui/prop_item.h"
#include "src/level_ui/props_running_game.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mbutton.h"

using Orvel::Tessarine::GamePlay::AddFreeProp;
using Orvel::Tessarine::GamePlay::ConstOrDefaults;
using Orvel::Tessarine::GamePlay::Game;
using Orvel::Tessarine::GamePlay::GameManager;

namespace {

// Switches the whole game object, so children such as the lock's level plate follow their parent.
// A part that was not wired is skipped.
void Show(engine::Component* part, bool shown) {
    if (part) part->gameObject()->SetActive(shown);
}

}  // namespace

// Builds the per-prop message name: for a prop named X, "Update" and "" give "UpdateX", while ""
// and "Used" give "XUsed". Awake and OnDestroy must build the same names, so the id may not change
// between them.
std::string UIPropsItem::Key(const char* prefix, const char* suffix) const {
    return prefix + ::PropIDName(_propID) + suffix;
}

// Props other than back and hint get 0, which no level number from 0 up falls below, so they are
// not locked.
int UIPropsItem::GetUnlockLevel() const {
    if (_propID == PropID::Back) return ConstOrDefaults<LevelDataConst>()->BackUnlockLevel;
    if (_propID == PropID::Hint) return ConstOrDefaults<LevelDataConst>()->HintUnlockLevel;
    return 0;
}

void UIPropsItem::Awake() {
    // Read once here; later refreshes compare the current level with this stored value.
    _unlockLevel = GetUnlockLevel();
    _subscriber.Subscribe<Orvel::Tessarine::GamePlay::GameLoadedEvent>(this, &UIPropsItem::UpdatePropInfo);
    _subscriber.Subscribe<Game::FreePropNumberChange>(this, &UIPropsItem::UpdateFreePropInfo);
    DispatcherMgr::On(Key("Update", ""), this, &UIPropsItem::OnPropChange);
    DispatcherMgr::On(Key("", "Used"), this, &UIPropsItem::OnUsed);
    DispatcherMgr::On(Key("", "UsableStatusChanged"), this, &UIPropsItem::OnUsableUpdate);
    DispatcherMgr::On("AddFreeProp", this, &UIPropsItem::UpdatePropCount);
    if (auto* button = GetComponent<MButton>()) button->onClick.Add(engine::Bind(this, &UIPropsItem::OnButton));
}

void UIPropsItem::Start() {
    _cdTime = 0;
    SetPropIcon(_icon.get(), static_cast<int>(_propID));
    SetPropIcon(_iconMask.get(), static_cast<int>(_propID));
}

void UIPropsItem::OnEnable() { UpdateStatus(0); }

void UIPropsItem::OnDisable() { _cdTime = 0; }

void UIPropsItem::OnDestroy() {
    // Mirrors the four On calls in Awake. A handler left behind would still point at this
    // component after its destruction.
    DispatcherMgr::Off(Key("Update", ""), this, &UIPropsItem::OnPropChange);
    DispatcherMgr::Off(Key("", "Used"), this, &UIPropsItem::OnUsed);
    DispatcherMgr::Off(Key("", "UsableStatusChanged"), this, &UIPropsItem::OnUsableUpdate);
    DispatcherMgr::Off("AddFreeProp", this, &UIPropsItem::UpdatePropCount);
    _subscriber.Dispose();
}

// Runs the cool-down in frame time and shows the remaining share: with a freeze time of 10 and 4
// left, the fill is 0.4. The check on freeze also keeps the division from a zero divisor.
void UIPropsItem::Update() {
    const int freeze = cf_const::nFreezeTime;
    if (_cdTime <= 0 || freeze <= 0) return;
    _cdTime -= static_cast<float>(engine::Time::deltaTime());
    if (engine::Image* mask = _ratioMask.get()) mask->SetFillAmount(_cdTime / static_cast<float>(freeze));
}

// Redraws every part. A newCount of 0 stands for "not given" and makes the method read the bag,
// which is why the callers without a count pass 0.
void UIPropsItem::UpdateStatus(int newCount) {
    // Must come first: it refreshes _freeCount, which the badge choices below depend on.
    UpdatePropCount(AddFreeProp::None);
    const bool locked = PropsRunningGame::CurrentLevel() < _unlockLevel;
    if (newCount == 0) newCount = DB::Bag ? DB::Bag->GetProp(_propID) : 0;
    Show(_lock.get(), locked);
    Show(_levelLimit.get(), locked);
    Show(_icon.get(), !locked);
    Show(_iconMask.get(), locked || !_usable);
    Show(_free.get(), !locked && _freeCount > 0);
    Show(_ratioMask.get(), !locked);
    // When unlocked, exactly one of free badge, add badge and count shows. With 1 free use and 2
    // in the bag only the free badge shows; with 0 free uses and 2 in the bag only the count does.
    Show(_addIcon.get(), !locked && newCount <= 0 && _freeCount <= 0);
    Show(_count.get(), !locked && newCount > 0 && _freeCount <= 0);
    if (engine::Text* t = _count.get()) t->text = std::to_string(newCount);
    if (engine::Text* t = _levelLimit.get()) t->text = "Level " + std::to_string(_unlockLevel);
    // Clears the fill on each refresh; while _cdTime is above zero, the next Update writes the
    // running value again.
    if (engine::Image* mask = _ratioMask.get()) mask->SetFillAmount(0);
}

// Refreshes the free uses and the three badges that depend on them, leaving lock, icon and masks
// alone. A GoldRevive grant is ignored here, while UpdateStatus passes None and so always gets
// through.
void UIPropsItem::UpdatePropCount(AddFreeProp kind) {
    if (kind == AddFreeProp::GoldRevive) return;
    Game* game = PropsRunningGame::Get();
    // Without a running game there are no free uses, and CurrentLevel gives 0, so a prop with a
    // positive unlock level counts as locked.
    _freeCount = game ? game->GetFreePropCount(_propID) : 0;
    _isUnlocked = PropsRunningGame::CurrentLevel() >= _unlockLevel;
    Show(_free.get(), _isUnlocked && _freeCount > 0);
    if (engine::Text* t = _freeCountText.get()) t->text = std::to_string(_freeCount);
    // The bag decides between count and add badge, so a grant that leaves
    // no free use never shows both.
    const bool empty = !DB::Bag || DB::Bag->GetProp(_propID) <= 0;
    Show(_count.get(), _isUnlocked && _freeCount <= 0 && !empty);
    Show(_addIcon.get(), _isUnlocked && _freeCount <= 0 && empty);
}

void UIPropsItem::OnButton(MButton* /*button*/) { OnClick(); }

// Each check ends the click without any effect: prop not usable, cool-down fill still showing,
// level too low, game paused.
void UIPropsItem::OnClick() {
    if (!_usable) return;
    if (engine::Image* mask = _ratioMask.get(); mask && mask->fillAmount() != 0.0f) return;
    if (PropsRunningGame::CurrentLevel() < _unlockLevel) return;
    GameManager* gm = GameManager::Instance();
    if (gm->Pausing()) return;
    // The second argument asks for a free use whenever one is left, so free uses go before the
    // bag. A refused use returns here, and listeners hear only of uses that succeeded.
    if (!gm->UseProp(_propID, _freeCount > 0)) return;
    gm->UpdatePropsCouldBeUse();
    Orvel::EventSystem::EventDispatcher::DispatchEvent(this, Orvel::EventSystem::Witness<UsePropEvent>::_, _propID);
}

void UIPropsItem::OnUsed() {
    // The hint has no cool-down, so its fill is not raised and it can be clicked again at once.
    if (_propID == PropID::Hint) return;
    const int freeze = cf_const::nFreezeTime;
    // No cool-down configured: nothing to wait for, clicks stay accepted.
    _cdTime = freeze > 0 ? static_cast<float>(freeze) : 0.0f;
    // A full mask makes OnClick refuse from this moment, before the first Update has run.
    if (engine::Image* mask = _ratioMask.get()) mask->SetFillAmount(freeze > 0 ? 1.0f : 0.0f);
}

void UIPropsItem::OnUsableUpdate(bool usable) {
    _usable = usable;
    UpdateStatus(0);
}

void UIPropsItem::UpdatePropInfo(Orvel::Tessarine::GamePlay::GameLoadedEvent* /*e*/) { UpdateStatus(0); }

void UIPropsItem::UpdateFreePropInfo(Game::FreePropNumberChange* /*e*/) { UpdateStatus(0); }

void UIPropsItem::OnPropChange(int /*oldCount*/, int newCount) { UpdateStatus(newCount); }

// Children are created from back to front, since later ones draw over earlier ones: icon, grey
// copy, cool-down fill, then the badges.
UIPropsItem* UIPropsItem::Build(engine::GameObject* parent, ::PropID id, const std::string& name, glm::vec2 pos) {
    using namespace HudParts;
    engine::GameObject* root = Node(name, parent, {190, 190}, pos);
    Picture(root, "ui_prop_button", {1.0f, 0.97f, 0.9f, 1.0f}, true);
    root->AddComponent<MButton>()->m_touchAni = true;

    engine::GameObject* icon = Node("Icon", root, {140, 140}, {0, 0});
    engine::Image* iconImage = Picture(icon, PropIconPath(static_cast<int>(id)), kWhite);
    engine::GameObject* grey = Node("IconMask", root, {140, 140}, {0, 0});
    engine::Image* greyImage = Picture(grey, PropIconPath(static_cast<int>(id)), {0.35f, 0.35f, 0.35f, 0.75f});
    engine::GameObject* ratio = Node("RatioMask", root, {170, 170}, {0, 0});
    engine::Image* ratioImage = Picture(ratio, "ui_prop_cooldown", {0.0f, 0.0f, 0.0f, 0.55f});
    ratioImage->type = engine::Image::Type::Filled;
    ratioImage->fillMethod = engine::Image::FillMethod::Radial360;
    ratioImage->fillOrigin = 2;
    // Has to start at zero, because OnClick refuses while the fill is anything else.
    ratioImage->SetFillAmount(0);

    engine::GameObject* count = Node("Count", root, {110, 90}, {48, -56});
    engine::Text* countText = Label(count, "0", 76, kTitle);
    countText->alignment = engine::TextAnchor::MiddleRight;
    AddLabelOutline(count, kWhite);

    engine::GameObject* add = Node("AddIcon", root, {72, 72}, {62, -62});
    engine::Image* addImage = Picture(add, "ui_badge_add", kGreen);
    Label(Node("Plus", add, {72, 72}, {0, 4}), "+", 60, kWhite, engine::TextAnchor::MiddleCenter, kOutline);

    // Locked: the lock over the icon and "Level N" on a dark plate, both
    // inside the button, so the label is whole wherever the button sits.
    // The plate goes with the lock: it shows exactly when the label does.
    engine::GameObject* lock = Node("Lock", root, {84, 84}, {0, 26});
    engine::Image* lockImage = Picture(lock, "ui_badge_lock", {0.45f, 0.42f, 0.40f, 1.0f});
    Picture(Node("LevelPlate", lock, {166, 50}, {0, -78}), "ui_pill", kShade, false, kSliced);
    engine::GameObject* limit = Node("LevelLimit", root, {150, 46}, {0, -52});
    engine::Text* limitText = Label(limit, "", 36, kWhite);

    engine::GameObject* freeBadge = Node("Free", root, {92, 64}, {58, 66});
    engine::Image* freeImage = Picture(freeBadge, "ui_badge_free", kRed);
    engine::GameObject* freeCount = Node("FreeCount", freeBadge, {80, 56}, {0, 2});
    engine::Text* freeText = Label(freeCount, "0", 44, kWhite, engine::TextAnchor::MiddleCenter, kOutline);

    // The component goes on last: its creation hook finds its button, and
    // every part is wired before its first refresh.
    root->SetActive(false);
    auto* item = root->AddComponent<UIPropsItem>();
    item->_propID = id;
    item->_icon = iconImage;
    item->_iconMask = greyImage;
    item->_count = countText;
    item->_lock = lockImage;
    item->_levelLimit = limitText;
    item->_addIcon = addImage;
    item->_ratioMask = ratioImage;
    item->_free = freeImage;
    item->_freeCountText = freeText;
    root->SetActive(true);
    return item;
}
