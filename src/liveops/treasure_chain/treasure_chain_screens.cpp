/*
 * Puts the chain on screen: a home button with a countdown, a dialog with a row of up to three
 * stage cards, their reward cells or box, and the tip listing a box's contents. State comes from
 * TreasureChainManager. A tapped card asks it to claim, and its reward event comes back to the
 * dialog, which removes the front card, moves the others along and brings in a new one. When the
 * dialog is destroyed, it emits an event that makes the home button check whether to stay. The
 * templates at the end build these objects; their backgrounds, colours and positions are indexed
 * by place in the row.
 */
#include "src/liveops/treasure_chain/treasure_chain_screens.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/ui/layout.h"
#include "engine/time/time.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/economy/reward_manager.h"
#include "src/economy/store_ref.h"
#include "src/liveops/treasure_chain/treasure_chain_manager.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

using namespace HudParts;
using engine::GameObject;

TreasureChainManager& Chain() { return TreasureChainManager::Instance(); }

std::string TwoDigits(int v) { return v > 9 ? std::to_string(v) : "0" + std::to_string(v); }

const Language::LanguageData* Entry(const std::string& key) {
    return Language::LanguageManager::Instance().GetLanguageDataByKey(key);
}

// The entry's font size is applied from one day up, the same limit at which TreasureCountdownText
// switches to the entry's wording. A size of -1 leaves the text's own size alone.
void SetCountdown(engine::Text* text, int64_t seconds, const std::string& key) {
    if (!text) return;
    text->text = TreasureCountdownText(seconds, key);
    const Language::LanguageData* entry = Entry(key);
    if (seconds >= Orvel::Time::TimeUtils::SecondsPerDay && entry && entry->fontSize != -1) text->fontSize = entry->fontSize;
}

engine::Image* SlotBackground(TreasureChainItem& card, size_t i) {
    return i < card.imageBackgrounds.size() ? card.imageBackgrounds[i].get() : nullptr;
}

}  // namespace

// From one day up the text follows the language entry, or a built-in pattern if the key is
// missing; below that it is a clock. 90061 seconds (1 day, 1 hour, 1 minute, 1 second) gives "1d
// 1h" with the built-in pattern, 3661 gives "01:01:01", and a negative value counts as 0.
std::string TreasureCountdownText(int64_t seconds, const std::string& timeKey) {
    if (seconds < 0) seconds = 0;
    int days = 0, hours = 0, minutes = 0, secs = 0;
    Orvel::Time::TimeUtils::SecondsToDetailTime(seconds, days, hours, minutes, secs);
    if (days >= 1) {
        const Language::LanguageData* entry = Entry(timeKey);
        return engine::text::Format(entry ? entry->value : std::string("{0}d {1}h"), days, hours);
    }
    return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
}

// ---- the home entrance ------------------------------------------------------------------

void TreasureChainButton::Awake() {
    SetTextValue();
    DispatcherMgr::On("Close_TreasureChain", this, &TreasureChainButton::HideView);
    // Captured as a Ref rather than a raw this, so a click handled after the component is gone
    // finds null and does nothing. The other click handlers here do the same.
    engine::Ref<TreasureChainButton> self(this);
    if (auto* button = gameObject()->GetComponent<MButton>()) button->onClick.Add([self](MButton*) {
        if (TreasureChainButton* b = self.get()) b->OnClickButton();
    });
}

// Update counts down by frame time, so the value is taken afresh from the manager on enabling
// instead of resuming where it stopped.
void TreasureChainButton::OnEnable() { UpdateTime(); }

void TreasureChainButton::OnDestroy() { DispatcherMgr::Off("Close_TreasureChain", this, &TreasureChainButton::HideView); }

void TreasureChainButton::SetTextValue() { timeKey = "Language371"; }

void TreasureChainButton::UpdateTime() {
    remainingTime = Chain().GetRemainingTime();
    // Update clamps the shown second at 0, so -1 can't match it and the next countdown step is
    // sure to write the text.
    timerCache = -1;
}

void TreasureChainButton::OnClickButton() {
    if (Chain().CheckIsOpening()) Chain().OpenTreasureWindow();
}

// This follows CheckIsOpening both ways: closing the dialog after the last stage hides the button,
// closing it earlier leaves the button shown.
void TreasureChainButton::HideView() { gameObject()->SetActive(Chain().CheckIsOpening()); }

void TreasureChainButton::Update() {
    if (remainingTime <= 0) {
        gameObject()->SetActive(false);
        return;
    }
    remainingTime -= static_cast<float>(engine::Time::deltaTime());
    // Rounded up and compared with the last value so that the text is rebuilt once a second, not
    // once a frame: 59.2 shows as 60 and stays so until the time reaches 59.0.
    const int whole = static_cast<int>(std::ceil(std::max(remainingTime, 0.0f)));
    if (whole == timerCache) return;
    timerCache = whole;
    SetCountdown(cdTimerText.get(), whole, timeKey);
}

// ---- reward cells, the reward box and its tip --------------------------------------------

void TreasureRewarditemProp::SetInfo(int propType, int count) {
    if (engine::Image* i = icon.get()) i->sprite = RewardManager::IconOf(propType);
    // EnergyTime is counted in hours: 2 reads "2h", where another prop reads "x2".
    if (engine::Text* t = countText.get())
        t->text = propType == static_cast<int>(PropID::EnergyTime) ? std::to_string(count) + "h" : "x" + std::to_string(count);
}

void TreasureRewarditemBox::Awake() {
    engine::Ref<TreasureRewarditemBox> self(this);
    if (MButton* b = button.get()) b->onClick.Add([self](MButton*) {
        if (TreasureRewarditemBox* box = self.get()) box->ShowRewards();
    });
}

// BuildRewards assigns rewardInfo after instantiating the box, so the skin is chosen in Start and
// not in Awake. Without a row the box keeps its template look.
void TreasureRewarditemBox::Start() {
    auto* view = gameObject()->GetComponentInChildren<engine::SkeletonAnimation>(true);
    if (!view || !rewardInfo) return;
    view->SetSkin(rewardInfo->UsingBoxid);
    view->SetSlotsToSetupPose();
    view->SetAnimation(0, "idle", false);
}

void TreasureRewarditemBox::ShowRewards() {
    if (!rewardInfo) return;
    if (auto* tip = SceneMgr::AddNode<TreasureChainShowBoxInfo>(TreasureChainShowBoxInfo::TemplatePath, 5))
        tip->Show(rewardInfo->RewardContent, infoRoot.get());
}

void TreasureChainShowBoxInfo::Show(const IntMap& info, engine::Transform* targetTransform) {
    engine::RectTransform* tip = tipRoot.get();
    if (tip && targetTransform) {
        engine::Transform* parent = tip->parent();
        // The box and the tip sit under different parents, so the anchor's world position is
        // turned into the local space of the tip's parent.
        const glm::vec3 local = parent ? parent->InverseTransformPoint(targetTransform->position()) : targetTransform->position();
        tip->SetLocalPosition(local);
    }
    if (engine::Transform* r = root.get()) {
        // Earlier cells are not cleared, so Show expects a freshly created tip, which is how
        // ShowRewards calls it.
        for (const auto& [id, count] : info) {
            GameObject* cell = engine::Instantiate(rewardItem, r->gameObject());
            if (!cell) continue;
            cell->SetActive(true);
            if (auto* prop = cell->GetComponent<TreasureRewarditemProp>()) prop->SetInfo(id, count);
        }
    }
}

void TreasureChainShowBoxInfo::OnPointerDown(engine::PointerEventData&) { Close(); }

// ---- a stage card --------------------------------------------------------------------------

void TreasureChainItem::Awake() {
    // Store prices may become available after the card was built, so the event makes it read them
    // again. Before SetIndex has run itemInfo is null, and RefreshPrice then treats the card as
    // free.
    DispatcherMgr::On("IAPInitFinishedCallBack", this, &TreasureChainItem::RefreshPrice);
    engine::Ref<TreasureChainItem> self(this);
    if (MButton* b = buyButton.get()) b->onClick.Add([self](MButton*) {
        if (TreasureChainItem* card = self.get()) card->OnClickBuy();
    });
}

void TreasureChainItem::OnDestroy() { DispatcherMgr::Off("IAPInitFinishedCallBack", this, &TreasureChainItem::RefreshPrice); }

// The two numbers are separate: configIndex is the stage in the table, counted from 1, and
// defaultType is the place in the row, counted from 0, which picks background and text colour.
// With 4 stages claimed, the dialog's first card gets 5 and 0, the middle one 6 and 1.
void TreasureChainItem::SetIndex(int configIndex, int defaultType) {
    treasureIndex = configIndex;
    itemInfo = Chain().GetCurrentTreasureInfoByIndex(configIndex);
    listType = defaultType;
    // The backgrounds lie on top of each other, so one is made opaque and the others transparent;
    // the dialog cross-fades them when the card changes place.
    for (size_t i = 0; i < imageBackgrounds.size(); ++i)
        if (engine::Image* bg = imageBackgrounds[i].get()) bg->color = i == static_cast<size_t>(listType) ? kWhite : glm::vec4(1, 1, 1, 0);
    if (engine::Text* t = infoText.get()) {
        if (static_cast<size_t>(listType) < typeCountColor.size()) t->color = typeCountColor[static_cast<size_t>(listType)];
        LanguageExtend::SetLBy(t, "1/1");
    }
    RefreshUnlocked();
    RefreshPrice();
    BuildRewards();
}

void TreasureChainItem::RefreshUnlocked() {
    // The next unclaimed stage is the open one: with 4 claimed, stage 5 loses its lock and stage 6
    // keeps it.
    isUnlocked = treasureIndex == Chain().HasReceivedCount() + 1;
    if (engine::Image* lock = unLockIcon.get()) lock->gameObject()->SetActive(!isUnlocked);
}

void TreasureChainItem::RefreshPrice() {
    const bool paid = itemInfo && itemInfo->IsPaid == 1;
    if (engine::Text* f = freeText.get()) f->gameObject()->SetActive(!paid);
    engine::Text* price = priceText.get();
    if (!price) return;
    price->gameObject()->SetActive(paid);
    if (!paid) return;
    // The catalogue's Price string comes first, and while it is empty the dollar amount stands in.
    // If the item can't be found, the label keeps its text.
    std::shared_ptr<StoreInfo> store = StoreRef::Find(itemInfo->StoreId);
    if (!store) return;
    if (!store->Price.empty()) {
        price->text = store->Price;
    } else if (store->Stores) {
        price->text = engine::text::Format("${0}", store->Stores->UsDollor);
    }
}

void TreasureChainItem::OnClickBuy() {
    if (!isUnlocked) {
        Global::ShowMsgTip("Language376");
        return;
    }
    Chain().TryBuyTreasureOnIndex(treasureIndex);
}

void TreasureChainItem::BuildRewards() {
    engine::Transform* rootTf = rewardItemRoot.get();
    if (!rootTf) return;
    GameObject* holder = rootTf->gameObject();
    // Old contents go before the row is checked, so setting a card again doesn't pile up cells and
    // a card without a row ends up empty.
    for (size_t i = 0; i < holder->childCount(); ++i) engine::Destroy(holder->child(i));
    if (!itemInfo) return;
    // Up to three rewards are laid out as cells; from four on a single box stands for them and
    // shares the row, so that its tip can list them.
    if (itemInfo->RewardContent.size() > 3) {
        if (GameObject* box = engine::Instantiate(rewardTypeItemBox, rootTf->gameObject())) {
            box->SetActive(true);
            if (auto* b = box->GetComponent<TreasureRewarditemBox>()) b->rewardInfo = itemInfo;
        }
        return;
    }
    for (const auto& [id, count] : itemInfo->RewardContent) {
        GameObject* cell = engine::Instantiate(rewardTypeItemProp, rootTf->gameObject());
        if (!cell) continue;
        cell->SetActive(true);
        if (auto* prop = cell->GetComponent<TreasureRewarditemProp>()) prop->SetInfo(id, count);
    }
}

// ---- the dialog ----------------------------------------------------------------------------

void TreasureChainDialog::Awake() {
    // Marked here and not where the pop-up is queued, so opening the dialog by hand also uses up
    // the automatic one.
    if (DB::TreasureChain) DB::TreasureChain->IsAutoEjectedDialog(true);
    DispatcherMgr::On("GetTreasureChainRewardCallBack", this, &TreasureChainDialog::OnGetStageBoxSuccess);
    _listening = true;
    // Asked for before the stages are counted below: through CheckIsOpening it may start a new
    // issue and set the count to 0, and the cards must be built from that count.
    remainingTime = Chain().GetRemainingTime();
    timeKey = "Language371";
    if (engine::Image* icon = rewardIcon.get()) {
        if (std::optional<engine::bundle::Asset> themed = engine::Service<ITreasureChainSkin>::Get().RewardIcon()) {
            icon->sprite = themed->name;
            engine::RectTransform& rt = icon->rectTransform();
            rt.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, static_cast<float>(themed->width));
            rt.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, static_cast<float>(themed->height));
        }
    }
    engine::Ref<TreasureChainDialog> self(this);
    if (MButton* b = closeButton.get()) b->onClick.Add([self](MButton* button) {
        if (TreasureChainDialog* d = self.get()) d->ClickCloseButton(button);
    });
    allStageCount = Chain().AllStageCount();
    hasReceivedIndexCache = Chain().HasReceivedCount();
    const int received = hasReceivedIndexCache;
    // Near the end there are fewer cards than places: 10 stages with 8 claimed gives two cards,
    // for stages 9 and 10.
    const int cards = std::min(allStageCount - received, 3);
    for (int i = 0; i < cards; ++i)
        if (TreasureChainItem* card = MakeCard(i, received + i + 1, i)) showItems.emplace_back(card);
    LogEvent::I().Endless_Treasure_Open();
}

// The slot picks the starting position and listType the look. They differ for a card that slides
// in, which starts at slot 3 with the look of slot 2. The result is null if the slot has no
// position or no card could be made, so callers test it.
TreasureChainItem* TreasureChainDialog::MakeCard(int slot, int configIndex, int listType) {
    engine::Transform* parent = treasureRoot.get();
    if (!parent || static_cast<size_t>(slot) >= targetPosition.size()) return nullptr;
    GameObject* go = engine::Instantiate(treasureItem, parent->gameObject());
    if (!go) return nullptr;
    go->UseTransform<engine::RectTransform>().SetAnchoredPosition(targetPosition[static_cast<size_t>(slot)]);
    go->SetActive(true);
    auto* card = go->GetComponent<TreasureChainItem>();
    if (card) card->SetIndex(configIndex, listType);
    return card;
}

void TreasureChainDialog::Update() {
    // The dialog closes one frame after time runs out: 0.01 seconds less a frame of 0.02 is
    // clamped to show 00:00:00, and the next Update closes. A chain already closed at Awake starts
    // at 0 and closes on the first Update.
    if (remainingTime <= 0) {
        Close();
        return;
    }
    remainingTime -= static_cast<float>(engine::Time::deltaTime());
    SetCountdown(timeText.get(), static_cast<int64_t>(std::floor(std::max(remainingTime, 0.0f))), timeKey);
}

void TreasureChainDialog::ClickCloseButton(MButton* /*button*/) { Close(); }

// Moves the row on by one place after a claim. A repeated event finds the count unchanged and does
// nothing, and the last stage closes the dialog without animating. Otherwise the card list and
// lock states change at once, while the sequence plays the visual side.
void TreasureChainDialog::OnGetStageBoxSuccess() {
    const int received = Chain().HasReceivedCount();
    if (received <= hasReceivedIndexCache) return;
    hasReceivedIndexCache = received;
    if (received >= allStageCount) {
        Close();
        return;
    }
    // A second claim may arrive while the last move is still playing; that sequence is brought to
    // its end first so that the new one starts from settled places.
    _sequence.Complete();
    _sequence = engine::Sequence::Create();
    if (!showItems.empty()) {
        engine::Ref<TreasureChainItem> first = showItems.front();
        // The claimed card leaves the list now, though its object stays until it has shrunk. From
        // here a card's index in showItems is its new slot.
        showItems.erase(showItems.begin());
        if (TreasureChainItem* card = first.get()) {
            engine::Ref<engine::Text> info = card->infoText;
            engine::Transform* price = card->priceText ? &card->priceText->transform() : nullptr;
            _sequence.Append(engine::Tween::To<float>(
                [info] { return info ? info->color.a : 0.0f; },
                [info](float a) {
                    if (engine::Text* t = info.get()) t->color.a = a;
                },
                0.0f, 0.3f));
            if (price) _sequence.Join(engine::Tween::Scale(price, 0.0f, 0.3f));
            _sequence.Append(engine::Tween::Scale(&card->transform(), 0.0f, 0.3f));
            engine::Ref<engine::GameObject> cardObject(card->gameObject());
            // Comes after the text fade and the shrink, 0.3 + 0.3 = 0.6 in; destroying the card
            // sooner would cut them off.
            _sequence.AppendCallback([cardObject] {
                if (engine::GameObject* go = cardObject.get()) engine::Destroy(go);
            });
        }
    }
    for (engine::Ref<TreasureChainItem>& ref : showItems) {
        TreasureChainItem* card = ref.get();
        if (!card) continue;
        // Lowered together with the card's place in the list, since the loop below picks
        // background and text colour from it. RefreshUnlocked then opens the new front card.
        card->listType -= 1;
        card->RefreshUnlocked();
    }
    if (!showItems.empty())
        if (TreasureChainItem* front = showItems.front().get())
            if (engine::Image* lock = front->unLockIcon.get()) {
                // Shown again for the fade, then hidden for good.
                engine::Ref<engine::Image> lockRef(lock);
                lock->gameObject()->SetActive(true);
                _sequence.Append(engine::Tween::To<float>(
                                     [lockRef] { return lockRef ? lockRef->color.a : 0.0f; },
                                     [lockRef](float a) {
                                         if (engine::Image* l = lockRef.get()) l->color.a = a;
                                     },
                                     0.0f, 0.3f)
                                     .OnComplete([lockRef] {
                                         if (engine::Image* l = lockRef.get()) l->gameObject()->SetActive(false);
                                     }));
            }
    _sequence.AppendInterval(0.2f);
    // Take the card that was last, with listType now lowered from 2 to 1: it moves from x 320 to
    // 0, background 2 fades out, background 1 fades in, and its text takes typeCountColor[1].
    for (size_t i = 0; i < showItems.size(); ++i) {
        TreasureChainItem* card = showItems[i].get();
        if (!card || i >= targetPosition.size()) continue;
        auto& rt = card->gameObject()->UseTransform<engine::RectTransform>();
        _sequence.Join(engine::Tween::LocalMove(&rt, glm::vec3(targetPosition[i], 0.0f), 0.5f));
        const size_t slot = static_cast<size_t>(std::max(card->listType, 0));
        if (engine::Image* old = SlotBackground(*card, slot + 1)) {
            engine::Ref<engine::Image> oldRef(old);
            _sequence.Join(engine::Tween::To<glm::vec4>([oldRef] { return oldRef ? oldRef->color : glm::vec4(0); },
                                                        [oldRef](glm::vec4 c) {
                                                            if (engine::Image* g = oldRef.get()) g->color = c;
                                                        },
                                                        glm::vec4(1, 1, 1, 0), 0.3f));
        }
        if (engine::Image* now = SlotBackground(*card, slot)) {
            engine::Ref<engine::Image> nowRef(now);
            _sequence.Join(engine::Tween::To<glm::vec4>([nowRef] { return nowRef ? nowRef->color : glm::vec4(0); },
                                                        [nowRef](glm::vec4 c) {
                                                            if (engine::Image* g = nowRef.get()) g->color = c;
                                                        },
                                                        kWhite, 0.3f));
        }
        if (slot < card->typeCountColor.size() && card->infoText) {
            engine::Ref<engine::Text> info = card->infoText;
            const glm::vec4 colour = card->typeCountColor[slot];
            _sequence.Join(engine::Tween::To<glm::vec4>([info] { return info ? info->color : glm::vec4(0); },
                                                        [info](glm::vec4 c) {
                                                            if (engine::Text* t = info.get()) t->color = c;
                                                        },
                                                        colour, 0.3f));
        }
    }
    // The new card is stage received + 3: with 10 stages and 7 claimed that is stage 10, while
    // with 8 claimed the two left are already in the row. It joins after the loops above, so its
    // listType isn't lowered and it gets a single move, from slot 3 to slot 2. Four positions are
    // required because MakeCard starts it at index 3.
    if (allStageCount - received >= 3 && targetPosition.size() >= 4) {
        if (TreasureChainItem* card = MakeCard(3, received + 3, 2)) {
            card->transform().SetLocalScale(glm::vec3(0));
            _sequence.Join(engine::Tween::Scale(&card->transform(), 1.0f, 0.3f));
            _sequence.Join(engine::Tween::LocalMove(&card->transform(), glm::vec3(targetPosition[2], 0.0f), 0.5f));
            showItems.emplace_back(card);
        }
    }
}

void TreasureChainDialog::OnClose() {
    // The flag lets both OnClose and OnDestroy unsubscribe, whichever comes first, without doing
    // it twice.
    if (_listening) DispatcherMgr::Off("GetTreasureChainRewardCallBack", this, &TreasureChainDialog::OnGetStageBoxSuccess);
    _listening = false;
    PopupContent::OnClose();
}

void TreasureChainDialog::OnDestroy() {
    _sequence.Kill();
    if (_listening) DispatcherMgr::Off("GetTreasureChainRewardCallBack", this, &TreasureChainDialog::OnGetStageBoxSuccess);
    // The home button checks again on this event and hides if the last stage has just been
    // claimed.
    DispatcherMgr::Emit("Close_TreasureChain");
}

// ---- templates --------------------------------------------------------------------------------

namespace {

const glm::vec4 kChainBrown{0.46f, 0.27f, 0.12f, 1.0f};
const glm::vec4 kChainGold{1.0f, 0.84f, 0.36f, 1.0f};

// Registrations in one source file are constructed top to bottom, so the cells come before the tip
// and the card that look them up, and the card before the dialog. Keep that order when adding one.
const engine::TemplateRegistration propCell(TreasureRewarditemProp::TemplatePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({100, 120});
    auto* prop = root.AddComponent<TreasureRewarditemProp>();
    prop->icon = Picture(Node("Icon", &root, {90, 90}, {0, 12}), "ui_slot", kWhite);
    prop->countText = Label(Node("Count", &root, {110, 40}, {0, -44}), "", 32, kWhite, engine::TextAnchor::MiddleCenter,
                            kOutline);
});

const engine::TemplateRegistration boxCell(TreasureRewarditemBox::TemplatePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({160, 160});
    auto* box = root.AddComponent<TreasureRewarditemBox>();
    Picture(&root, "icon_chest", kWhite, true);
    auto* spine = root.AddComponent<engine::SkeletonAnimation>();
    spine->AddClip("idle", 1.0f);
    // Start passes the row's UsingBoxid to SetSkin, so a box name used in the table needs a skin
    // of that name here.
    for (const char* skin : {"BoxWood", "BoxSilver", "BoxGold"}) spine->AddSkin(skin);
    box->button = root.AddComponent<MButton>();
    box->infoRoot = &Node("InfoRoot", &root, {10, 10}, {0, 120})->transform();
});

const engine::TemplateRegistration boxInfo(TreasureChainShowBoxInfo::TemplatePath, [](GameObject& root) {
    Stretch(root);
    // The whole screen takes the press that closes the tip.
    auto* catcher = root.AddComponent<engine::Image>();
    catcher->color = {0, 0, 0, 0};
    catcher->raycastTarget = true;
    auto* tip = root.AddComponent<TreasureChainShowBoxInfo>();
    GameObject* bg = Node("TipRoot", &root, {520, 170}, {0, 0});
    Picture(bg, "ui_toast", kChainBrown, false, kSliced);
    tip->tipRoot = &bg->UseTransform<engine::RectTransform>();
    GameObject* items = Node("Root", bg, {500, 150}, {0, 0});
    auto* row = items->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 8;
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    tip->root = &items->transform();
    tip->rewardItem = engine::Template::Find(TreasureRewarditemProp::TemplatePath);
});

const engine::TemplateRegistration cardTemplate(TreasureChainItem::TemplatePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({300, 520});
    auto* card = root.AddComponent<TreasureChainItem>();
    Picture(&root, "ui_cell", kChainBrown, false, kSliced);
    const glm::vec4 slotTints[3] = {kChainGold, {0.85f, 0.75f, 0.6f, 1}, {0.75f, 0.65f, 0.52f, 1}};
    // The loop index is the slot: background i shows for listType i, so this order, typeCountColor
    // and the dialog's first three positions belong together.
    for (int i = 0; i < 3; ++i) {
        GameObject* bg = Node("Background" + std::to_string(i), &root, {280, 500}, {0, 0});
        Picture(bg, "ui_cell", slotTints[i], false, kSliced);
        card->imageBackgrounds.emplace_back(bg->GetComponent<engine::Image>());
    }
    card->typeCountColor = {kTitle, kBody, kBody};
    card->infoText = Label(Node("InfoText", &root, {260, 60}, {0, 210}), "1/1", 40, kTitle);
    GameObject* rewards = Node("Rewards", &root, {280, 240}, {0, 40});
    auto* grid = rewards->AddComponent<engine::HorizontalLayoutGroup>();
    grid->spacing = 6;
    grid->childAlignment = engine::TextAnchor::MiddleCenter;
    card->rewardItemRoot = &rewards->transform();
    engine::Text* price = nullptr;
    card->buyButton = Button(&root, "BtnBuy", {240, 110}, {0, -180}, kGreen, "", &price, kDialogButton);
    card->priceText = price;
    // It shares the button face with the price label; RefreshPrice shows one and hides the other.
    engine::Text* free = Label(Node("FreeText", card->buyButton->gameObject(), {200, 80}, {0, 4}), "FREE", 48, kWhite,
                               engine::TextAnchor::MiddleCenter, kTextShadow);
    card->freeText = free;
    card->unLockIcon = Picture(Node("Lock", &root, {120, 120}, {0, -40}), "ui_badge_lock", kChainBrown);
    card->rewardTypeItemProp = engine::Template::Find(TreasureRewarditemProp::TemplatePath);
    card->rewardTypeItemBox = engine::Template::Find(TreasureRewarditemBox::TemplatePath);
});

const engine::TemplateRegistration dialogTemplate(TreasureChainManager::DialogPath, [](GameObject& root) {
    Stretch(root);
    auto* dialog = root.AddComponent<TreasureChainDialog>();
    GameObject* veil = GameObject::Create("Veil", &root);
    Stretch(*veil);
    Picture(veil, DialogBase::MaskSprite, {0, 0, 0, 0.7f}, true);
    GameObject* panel = Panel(root, {1020, 1100}, {0, 0});
    Label(Node("Title", panel, {800, 100}, {0, 460}), "Treasure Chain", 64, kTitle);
    dialog->rewardIcon = Picture(Node("RewardIcon", panel, {140, 140}, {-380, 460}), "icon_chest", kWhite);
    dialog->timeText = Label(Node("TimeText", panel, {500, 60}, {0, 380}), "", 40, kBody);
    GameObject* cards = Node("TreasureRoot", panel, {960, 560}, {0, 40});
    dialog->treasureRoot = &cards->transform();
    // Three places in the row, 320 apart for cards 300 wide, and a fourth further right where a
    // new card starts. Without the fourth, OnGetStageBoxSuccess adds no cards.
    dialog->targetPosition = {{-320, 0}, {0, 0}, {320, 0}, {640, 0}};
    dialog->treasureItem = engine::Template::Find(TreasureChainItem::TemplatePath);
    dialog->closeButton = Button(panel, "BtnClose", {100, 100}, {450, 500}, kRed, "X");
});

}  // namespace
