/*
 * Turns prop ids and counts into the icon, count text and badges of a cell. The setters take the
 * icon from SetPropIcon and the text from CountText, and keep the id that GetPropId reports. Each
 * part is checked before use, so a cell may lack some of them.
 */
#include "src/level_ui/prop_item.h"

#include <string_view>

#include "engine/text/number.h"
#include "src/assets/load_mgr.h"
#include "src/core/prop_id.h"
#include "src/gameplay/game_log.h"
#include "src/ui/hud_parts.h"

namespace {

constexpr int kEnergyTime = static_cast<int>(PropID::EnergyTime);

// The energy-time id ignores the prefix and counts in hours: 3 gives "3h", while another id with
// prefix "X" gives "X3".
std::string CountText(int id, int count, const char* prefix) {
    return id == kEnergyTime ? std::to_string(count) + "h" : prefix + std::to_string(count);
}

}  // namespace

std::string PropIconPath(int id) { return "Sprites/Icon/prop" + std::to_string(id); }

void SetPropIcon(engine::Image* image, int id) {
    if (!image) return;
    const std::string path = PropIconPath(id);
    std::optional<LoadMgr::Asset> sprite = LoadMgr::LoadSprite(path);
    image->sprite = sprite ? sprite->name : path;
}

void PropItem::SetIcon(int id) { SetPropIcon(_icon.get(), id); }

void PropItem::SetInfo(int id, int count) {
    _propId = id;
    SetIcon(id);
    if (engine::Text* t = _count.get()) t->text = CountText(id, count, "X");
}

// The check mark and the count exclude each other, as both sit at the bottom of the cell. The
// count text is written even while hidden.
void PropItem::SetInfo(int id, int count, bool isGet) {
    SetInfo(id, count);
    if (engine::GameObject* hook = _hook.get()) hook->SetActive(isGet);
    if (engine::Text* t = _count.get()) t->gameObject()->SetActive(!isGet);
}

void PropItem::SetInfo(const std::string& info, bool showAdd) {
    const size_t colon = info.find(':');
    // Without a colon the length is npos and the whole string is the id, so "10" sets the icon and
    // leaves the count text.
    const std::string_view idPart = std::string_view(info).substr(0, colon);
    int32_t id = 0;
    if (engine::text::TryParseInt(idPart, id)) {
        SetIcon(id);
        _propId = id;
    } else {
        // CountText reads id below, so a bad id with a good count, such as "x:3", still shows
        // "X3".
        id = 0;
        SetIcon(0);
        _propId = 0;
        Orvel::Tessarine::GamePlay::GameLog()->Error("奖励配置出错");
    }
    int32_t count = 0;
    // The colon test must come first: npos + 1 wraps to 0, and the id would then be parsed as the
    // count.
    if (colon != std::string::npos && engine::text::TryParseInt(std::string_view(info).substr(colon + 1), count)) {
        if (engine::Text* t = _count.get()) t->text = CountText(id, count, "X");
    }
    if (engine::Image* add = _add.get()) add->gameObject()->SetActive(showAdd);
}

// Shows the plain number without "X". The check mark is not touched, and a count text hidden by
// the isGet overload stays hidden.
void PropItem::SetFailPropInfo(int id, int count, bool showAdd) {
    _propId = id;
    SetIcon(id);
    if (engine::Text* t = _count.get()) t->text = CountText(id, count, "");
    if (engine::Image* add = _add.get()) add->gameObject()->SetActive(showAdd);
}

PropItem* PropItem::Build(engine::GameObject* parent, const std::string& name, glm::vec2 pos) {
    using namespace HudParts;
    engine::GameObject* root = Node(name, parent, {160, 190}, pos);
    engine::Image* icon = Picture(Node("Icon", root, {130, 130}, {0, 22}), "", kYellow);
    engine::Text* count = Label(Node("Count", root, {160, 56}, {0, -66}), "", 44, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    engine::GameObject* add = Node("Add", root, {56, 56}, {56, 70});
    engine::Image* addImage = Picture(add, "ui_badge_add", kGreen);
    // A child of the badge, so switching the badge's object on or off takes the plus sign with it.
    Label(Node("Plus", add, {56, 56}, {0, 3}), "+", 46, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    add->SetActive(false);
    engine::GameObject* hook = Node("Hook", root, {80, 64}, {0, -62});
    Picture(hook, "ui_check", kGreen);
    hook->SetActive(false);
    auto* item = root->AddComponent<PropItem>();
    item->_icon = icon;
    item->_count = count;
    item->_add = addImage;
    item->_hook = hook;
    return item;
}
