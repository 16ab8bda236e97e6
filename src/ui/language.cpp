/*
 * Manages the string-keyed language tables and applies their entries to labels, pictures and
 * prefabs. A single LanguageManager, built on first use, reads the list of languages, picks one
 * and loads its table. SetLanguage then passes the choice on to Lang, reloads the table and calls
 * the subscribed handlers, in that order. LanguageBase components subscribe in Awake and
 * unsubscribe when destroyed; their OnSet looks up the entry for their key, for texts and pictures
 * through the LanguageExtend helpers. An entry's value is a text, a picture name or a prefab name,
 * depending on who asks.
 */
#include "src/ui/language.h"

#include <array>
#include <memory>

#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_bundle_utils.h"
#include "src/assets/load_mgr.h"
#include "src/core/storage_mgr.h"
#include "src/ui/lang.h"
#include "src/ui/resource_path.h"
#include "src/ui/ui_services.h"

// Gives none, without logging, for a path that is not plain and relative, cannot be split into
// bundle and asset, or names something that is not there. Callers decide how serious that is.
std::optional<std::string> BundleLanguageSource::LoadText(const std::string& path) {
    std::string_view bundle, asset;
    if (!engine::IsPlainRelativePath(path) ||
        !Orvel::AssetBundles::AssetBundleUtils::SplitAssetPath(path, bundle, asset))
        return std::nullopt;
    auto* abm = Orvel::AssetBundles::AssetBundleManager::Instance();
    if (!abm->AssetBundleExists(std::string(bundle))) return std::nullopt;
    auto text = abm->LoadAsset<engine::bundle::AssetType::Text>(std::string(bundle), std::string(asset));
    if (!text) return std::nullopt;
    return std::move(text->data);
}

namespace Language {

namespace {

using engine::json::OrderedJson;

// A missing file gives none silently and a malformed one is logged, so callers add their own
// message about what is lost.
std::optional<OrderedJson> ReadJson(const std::string& file) {
    std::optional<std::string> text = engine::Service<ILanguageSource>::Get().LoadText(file);
    if (!text) return std::nullopt;
    OrderedJson doc;
    if (!engine::json::Parse(*text, doc)) {
        engine::LogError(file + " is not JSON");
        return std::nullopt;
    }
    return doc;
}

// The search goes on behind the inserted text, so a replacement that contains the searched string
// is not replaced again. An empty from would match forever and must not be passed.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Holds the one manager, or null before first use. LanguageBase::OnDestroy reads it directly to
// see whether a manager exists without creating one.
std::shared_ptr<LanguageManager>& Slot() {
    static engine::ResetSlot<std::shared_ptr<LanguageManager>> slot;
    return *slot;
}

}  // namespace

// ---- fonts ----

const std::vector<std::string> FontManager::na = {"BalooBhaijaan-Regular"};

FontManager::FontManager() {
    // Only fonts that load enter the list, so an index into fonts counts the fonts found, not the
    // names in na.
    for (const std::string& name : na) {
        if (LoadMgr::Load<engine::bundle::AssetType::Bytes>("_Fonts/" + name))
            fonts.push_back(name);
        else
            engine::LogWarning("Font _Fonts/" + name + " is not among the resources");
    }
}

std::optional<std::string> FontManager::GetFont(int index) const {
    // A negative index is as far outside the list as one past its end.
    if (index < 0 || static_cast<size_t>(index) >= fonts.size()) {
        engine::LogError(engine::text::Format("没有找到下标为{0}的字体！", index));
        return std::nullopt;
    }
    return fonts[static_cast<size_t>(index)];
}

// ---- manager ----

LanguageManager& LanguageManager::Instance() {
    std::shared_ptr<LanguageManager>& slot = Slot();
    // The slot is filled only after the constructor has returned. Nothing the constructor runs may
    // call Instance(), or a second construction would begin inside the first.
    if (!slot) slot = std::make_shared<LanguageManager>();
    return *slot;
}

LanguageManager::LanguageManager() {
    // The list has to be read first, because both the device language below and SetLanguage are
    // checked against cfgs.
    std::optional<std::string> defaultName = ReadConfigs();
    std::string name = StorageMgr::GetString(LanguageIdentify, "");
    // Without a saved name the order is device language, the entry marked Default, then "English".
    // If the device language is not listed and the Default entry names French, French is chosen.
    if (name.empty()) {
        name = engine::Device::Current().LanguageName();
        if (!cfgs.count(name)) {
            if (defaultName) {
                name = *defaultName;
            } else {
                engine::LogInfo("语言种类配置文件中，没有Default标识!");
                name = "English";
            }
        }
    }
    // A saved name is taken as it is; SetLanguage refuses one the list lacks.
    SetLanguage(name);
}

// Fills cfgs, keyed by each entry's name field instead of its key in the file, and returns the
// name of the entry whose key is "Default". That entry is listed like the others; when two entries
// share a name, the later one stays.
std::optional<std::string> LanguageManager::ReadConfigs() {
    std::optional<OrderedJson> list = ReadJson(std::string(path) + "LanguageConfig");
    if (!list || !list->is_object()) {
        engine::LogWarning(std::string(path) + "LanguageConfig is missing; no language is listed");
        return std::nullopt;
    }
    std::optional<std::string> defaultName;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (!it->is_object()) continue;
        ConfigurationData cfg;
        engine::json::ReadIgnoreCase(*it, "index", cfg.index);
        engine::json::ReadIgnoreCase(*it, "name", cfg.name);
        engine::json::ReadIgnoreCase(*it, "describe", cfg.describe);
        if (cfg.name.empty()) continue;  // names no language
        if (it.key() == "Default") defaultName = cfg.name;
        cfgs[cfg.name] = cfg;
    }
    return defaultName;
}

// Does nothing when the language is already current. An unlisted name selects "English", and the
// table is then reloaded and the handlers are called even if English was current before. The
// choice is not written to storage here.
void LanguageManager::SetLanguage(const std::string& name) {
    if (!_curLanguage.empty() && _curLanguage == name) return;
    if (cfgs.count(name)) {
        _curLanguage = name;
    } else {
        engine::LogError("不支持该语言 " + name);
        _curLanguage = "English";
    }
    Lang::SetL(engine::SystemLanguageFromName(_curLanguage));
    // The new table must be loaded before the handlers run, since they look their entries up in
    // it.
    ReadTable();
    _handler.Invoke();
}

void LanguageManager::ReadTable() {
    // Cleared first, so any failure below leaves an empty table instead of the previous language's
    // texts.
    languagesData.clear();
    // The name comes from the list file: it must name a file of the folder.
    std::optional<std::string> file = ResourcePath::Join(path, _curLanguage);
    // Join alone would let a name with a slash reach into a subfolder, hence the extra test.
    if (!file || _curLanguage.find('/') != std::string::npos) {
        engine::LogError("Language name \"" + _curLanguage + "\" names no file of " + path + "; the table is empty");
        return;
    }
    std::optional<OrderedJson> table = ReadJson(*file);
    if (!table || !table->is_object()) {
        engine::LogWarning(*file + " is missing; the language table is empty");
        return;
    }
    for (auto it = table->begin(); it != table->end(); ++it) {
        if (!it->is_object()) continue;
        LanguageData entry;
        engine::json::ReadIgnoreCase(*it, "value", entry.value);
        engine::json::ReadIgnoreCase(*it, "fontSize", entry.fontSize);
        engine::json::ReadIgnoreCase(*it, "fontIndex", entry.fontIndex);
        languagesData[it.key()] = std::move(entry);
    }
}

// The pointer refers to the table itself and is valid until the next language change or Clear;
// null means that the key is unknown.
LanguageData* LanguageManager::GetLanguageDataByKey(const std::string& key) {
    auto it = languagesData.find(key);
    if (it == languagesData.end()) return nullptr;
    std::string& value = it.value().value;
    // The file may spell these characters out. The four characters A, backslash, n, B become
    // three, with a real line break in the middle. The stored value is changed in place, so later
    // lookups find nothing left to replace.
    ReplaceAll(value, "\\u3000", "\u3000");
    ReplaceAll(value, "\\n", "\n");
    return &it.value();
}

// The entry's value is the file name below Language/Prefab/. Every failure returns an empty
// template, but only a template that does not load is logged.
engine::Template LanguageManager::GetPrefab(const std::string& key) {
    LanguageData* entry = GetLanguageDataByKey(key);
    if (!entry) return {};
    std::optional<std::string> file = ResourcePath::Join("Language/Prefab/", entry->value);
    if (!file) return {};
    std::optional<engine::bundle::Asset> tmpl = LoadMgr::Load<engine::bundle::AssetType::Template>(*file);
    if (!tmpl || !tmpl->tmpl) {
        engine::LogError("没有找到预制体 " + entry->value);
        return {};
    }
    return tmpl->tmpl;
}

// Walks cfgs in the same order as GetLanguagesDescribe, so equal positions in the two lists
// describe the same language.
std::vector<std::string> LanguageManager::GetLanguagesName() const {
    std::vector<std::string> out;
    for (const auto& [name, cfg] : cfgs) out.push_back(name);
    return out;
}

std::vector<std::string> LanguageManager::GetLanguagesDescribe() const {
    std::vector<std::string> out;
    for (const auto& [name, cfg] : cfgs) out.push_back(cfg.describe);
    return out;
}

std::string LanguageManager::GetLanguageName(int index) const {
    // Compares the index field from the list file, not the position in cfgs. If several entries
    // share an index, the first one found wins.
    for (const auto& [name, cfg] : cfgs)
        if (cfg.index == index) return cfg.name;
    // A fixed answer for an unknown index; it is not checked against cfgs.
    return "en";
}

std::vector<std::string> LanguageManager::GetLanguageDataKeys() const {
    std::vector<std::string> out;
    for (const auto& [k, entry] : languagesData) out.push_back(k);
    return out;
}

// Starts over with a new manager, which reads the list and chooses a language again. Handlers
// added to the old manager are not carried over, and references obtained earlier from Instance()
// must not be used afterwards.
void LanguageManager::Clear() {
    cfgs.clear();
    languagesData.clear();
    // Keeps this manager alive until the call is over.
    std::shared_ptr<LanguageManager> self = Slot();
    Slot() = std::make_shared<LanguageManager>();
}

// ---- components ----

void LanguageBase::Awake() {
    if (bAwake) OnSet();
    // Kept in a member because the same handler is needed again to unsubscribe.
    func_event = engine::Bind(this, &LanguageBase::Refresh);
    LanguageManager::Instance().AddEventHandler(func_event);
}

void LanguageBase::OnDestroy() {
    // The manager is not made again for a component going away.
    if (func_event && Slot()) Slot()->RemoveEventHandler(func_event);
}

// Applies the new key at once, without waiting for a language change.
void LanguageBase::SetContents(const std::string& newKey) {
    key = newKey;
    OnSet();
}

// The callback takes the place of Refresh, so from then on the component reacts to a language
// change only as the callback does. An empty callback leaves it unsubscribed. Call it after Awake,
// which assigns func_event itself.
void LanguageBase::SetEventFunc(LanguageManager::EventFunc callback) {
    LanguageManager& lm = LanguageManager::Instance();
    // The old handler must be removed before func_event is overwritten, since no other copy of it
    // is kept here.
    if (func_event) lm.RemoveEventHandler(func_event);
    func_event = std::move(callback);
    if (func_event) lm.AddEventHandler(func_event);
}

void LanguageBase::ExecuteEventFunc() {
    if (func_event) func_event();
}

void LanguageText::OnSet() {
    if (auto* label = GetComponent<engine::Text>()) LanguageExtend::SetLBy(label);
}

void LanguageImage::OnSet() {
    // The key is not passed along: SetLBy finds it through the LanguageBase on the picture's
    // object.
    if (auto* picture = GetComponent<engine::Image>()) LanguageExtend::SetLBy(picture);
}

void LanguagePrefab::OnSet() {
    engine::Template tmpl = LanguageManager::Instance().GetPrefab(key);
    if (!tmpl) return;
    // The new copy is made before the old one is destroyed, so an unknown key or a failed load
    // leaves the previous copy in place.
    engine::GameObject* copy = engine::Instantiate(tmpl, gameObject());
    if (!copy) return;
    if (engine::GameObject* old = targetTransform.get()) engine::DestroyImmediate(old);
    targetTransform = copy;
}

}  // namespace Language

void LanguageItem::SetLineStatus(bool show) {
    if (engine::GameObject* line = lineObject.get()) line->SetActive(show);
}

// ---- helpers ----

using Language::LanguageBase;
using Language::LanguageData;
using Language::LanguageManager;

void LanguageExtend::SetLKeyArgs(engine::Text* label, const std::string& key, std::span<const Arg> args) {
    if (!label) return;
    // An unknown key leaves the label as it was, with its former text and font.
    if (const LanguageData* entry = LanguageManager::Instance().GetLanguageDataByKey(key))
        ApplyEntry(label, *entry, args);
}

void LanguageExtend::SetLByArgs(engine::Text* label, std::span<const Arg> args) {
    if (!label) return;
    // The key comes from the LanguageBase beside the label; a label without one is left alone.
    auto* base = label->GetComponent<LanguageBase>();
    if (!base) return;
    SetLKeyArgs(label, base->key, args);
}

void LanguageExtend::SetLBy(engine::Image* picture) {
    if (!picture) return;
    auto* base = picture->GetComponent<LanguageBase>();
    if (!base) return;
    const LanguageData* entry = LanguageManager::Instance().GetLanguageDataByKey(base->key);
    if (!entry) return;
    std::optional<std::string> file = ResourcePath::Join("Language/Picture/", entry->value);
    if (!file) return;
    std::optional<engine::bundle::Asset> sprite = LoadMgr::LoadSprite(*file);
    // Checked before anything is assigned, so a missing picture keeps both the old sprite and the
    // old size.
    if (!sprite) {
        engine::LogError("Language picture " + *file + " is not among the resources");
        return;
    }
    picture->sprite = sprite->name;
    engine::RectTransform& rt = picture->rectTransform();
    // The rect takes the sprite's own size: one of 120 by 40 gives a width of 120 and a height of
    // 40, replacing the size the template had.
    rt.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, static_cast<float>(sprite->width));
    rt.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, static_cast<float>(sprite->height));
}

void LanguageExtend::SetLBaseKey(engine::Text* label, const std::string& key) {
    if (!label) return;
    // Stores the key only; the label shows it the next time its entry is applied.
    if (auto* base = label->GetComponent<LanguageBase>()) base->key = key;
}

void LanguageExtend::SetLEvent(engine::Text* label, LanguageManager::EventFunc callback) {
    if (!label) return;
    if (auto* base = label->GetComponent<LanguageBase>()) base->SetEventFunc(std::move(callback));
}

void LanguageExtend::ExecuteLEvent(engine::Text* label) {
    if (!label) return;
    // Runs the handler of this one label, with no language change and without touching other
    // subscribers.
    if (auto* base = label->GetComponent<LanguageBase>()) base->ExecuteEventFunc();
}

std::string LanguageExtend::FormatEntry(const std::string& value, std::span<const Arg> args) {
    // Without arguments the value is not treated as a format, so braces in it are shown literally.
    // With the argument 5, "Level {0}" becomes "Level 5".
    if (args.empty()) return value;
    std::string out;
    // The invariant culture keeps numbers in the same form on every device.
    if (engine::text::detail::TryFormatArgs(engine::text::Culture::Invariant(), value, args, out)) return out;
    engine::LogError(engine::text::Format("Language value \"{0}\" does not fit its {1} argument(s); shown as it stands",
                                          value, static_cast<int>(args.size())));
    return value;
}

void LanguageExtend::ApplyEntry(engine::Text* label, const LanguageData& entry, std::span<const Arg> args) {
    if (!label) return;
    label->text = FormatEntry(entry.value, args);
    // -1 means no setting of its own: the label keeps its present size, including one that an
    // earlier entry gave it. The same holds for the font below.
    if (entry.fontSize != -1) label->fontSize = entry.fontSize;
    if (entry.fontIndex != -1) {
        // An index outside the list is logged by GetFont, and the label keeps its font.
        if (std::optional<std::string> f = LanguageManager::Instance().font.GetFont(entry.fontIndex)) label->font = *f;
    }
}
