/*
 * Fills the shared reward entry and runs the tip that appears beside a target. ShowWord and
 * ShowReward both set the text through SetKey and place the panel through SetPos; ShowReward then
 * makes one entry per reward from the entry template registered further down. The builders at the
 * end set the refs these methods read, and an empty ref is skipped.
 */
#include "src/economy/reward_tip.h"

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/text/format.h"
#include "engine/ui/layout.h"
#include "src/core/prop_id.h"
#include "src/economy/reward_manager.h"
#include "src/ui/hud_parts.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

void BattlePassRewardItem::SetInfo(int id, int count) {
    if (engine::Image* icon = _icon.get()) icon->sprite = RewardManager::IconOf(id);
    if (engine::Text* text = _count.get())
        text->text = id == static_cast<int>(PropID::EnergyTime) ? engine::text::Format("{0}h", count)
                                                                : engine::text::Format("X{0}", count);
}

AdRewardBoxTip* AdRewardBoxTip::Open() { return SceneMgr::AddNode<AdRewardBoxTip>(TemplatePath, 5); }

// Destroys the whole tip instead of hiding it, so the next showing needs a new Open.
void AdRewardBoxTip::OnPointerDown(engine::PointerEventData&) { engine::Destroy(gameObject()); }

// Takes the target's point in the panel's own space and adds the offset: a point at (100, 50)
// gives (465, 280) with the default offset. The sum is then set as a local position, which relies
// on the panel still standing at its template place {0, 0}, so a tip is to be placed once.
void AdRewardBoxTip::SetPos(engine::Transform* target) {
    engine::RectTransform* bg = _bg.get();
    if (!bg || !target) return;
    glm::vec3 local = bg->InverseTransformPoint(target->position());
    local.x += offset.x;
    local.y += offset.y;
    bg->SetLocalPosition(local);
}

void AdRewardBoxTip::SetKey(const std::string& key) {
    engine::Text* text = _languageText.get();
    if (!text) return;
    auto* lt = text->gameObject()->GetComponent<Language::LanguageText>();
    // Added on the first key if the label has none, then reused by later calls.
    if (!lt) lt = text->gameObject()->AddComponent<Language::LanguageText>();
    lt->SetContents(key);
}

void AdRewardBoxTip::ShowWord(engine::Transform* target, const std::string& languageKey) {
    if (engine::GameObject* word = _wordInfo.get()) word->SetActive(true);
    SetPos(target);
    SetKey(languageKey);
}

void AdRewardBoxTip::ShowReward(engine::Transform* target, const IntMap* rewards) {
    if (!rewards) return;
    SetKey("Language503");
    SetPos(target);
    engine::Transform* parent = itemParentTran.get();
    if (!parent || !itemObj) return;
    // Entries are added without removing earlier ones, so a second call on the same tip would
    // extend the row. An empty list leaves just the heading.
    for (const auto& [id, count] : *rewards) {
        engine::GameObject* entry = engine::Instantiate(itemObj, parent->gameObject());
        entry->SetActive(true);
        if (auto* item = entry->GetComponent<BattlePassRewardItem>()) item->SetInfo(id, count);
    }
}

namespace {

using namespace HudParts;
using engine::GameObject;

const engine::TemplateRegistration rewardItem(BattlePassRewardItem::TemplatePath, [](GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({140, 170});
    auto* item = root.AddComponent<BattlePassRewardItem>();
    item->_icon = Picture(Node("Icon", &root, {110, 110}, {0, 20}), "ui_slot", kWhite);
    item->_count = Label(Node("Count", &root, {140, 50}, {0, -60}), "", 38, kWhite, engine::TextAnchor::MiddleCenter,
                         kOutline);
});

const engine::TemplateRegistration adRewardBoxTip(AdRewardBoxTip::TemplatePath, [](GameObject& root) {
    Stretch(root);
    // The whole screen takes the press that closes the tip.
    auto* catcher = root.AddComponent<engine::Image>();
    catcher->color = {0, 0, 0, 0};
    catcher->raycastTarget = true;
    auto* tip = root.AddComponent<AdRewardBoxTip>();
    GameObject* bg = Node("Bg", &root, {620, 300}, {0, 0});
    Picture(bg, "ui_toast", kDialogBlue, false, kSliced);
    tip->_bg = &bg->UseTransform<engine::RectTransform>();
    GameObject* word = Node("WordInfo", bg, {580, 90}, {0, 90});
    tip->_wordInfo = word;
    tip->_languageText = Label(word, "", 38, kWhite);
    GameObject* items = Node("Items", bg, {600, 180}, {0, -40});
    // Lays out the entries ShowReward adds, which get no position of their own. Four entries of
    // width 140 with spacing 10 take 590 of the row's 600.
    auto* row = items->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childAlignment = engine::TextAnchor::MiddleCenter;
    tip->itemParentTran = &items->transform();
    tip->itemObj = engine::Template::Find(BattlePassRewardItem::TemplatePath);
});

}  // namespace
