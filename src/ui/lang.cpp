/*
 * Keeps the current language of the number-keyed texts and answers lookups in it. Everything
 * shared sits in one LangState: the language and its name, the table and the list of started tags.
 * The table is read on the first Get, not at start-up. SetL changes the language and then has
 * every tag apply itself again, and each tag in turn calls back into Get or GetLangImage. Get can
 * itself call SetL, so a plain lookup may change the language for everyone.
 */
#include "src/ui/lang.h"

#include <algorithm>
#include <charconv>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/assets/load_mgr.h"
#include "src/ui/resource_path.h"
#include "src/ui/ui_services.h"

using engine::SystemLanguage;

namespace {

struct LangState {
    // SetL compares against this start value, so a first call asking for exactly this value
    // returns early and leaves langString empty. Readers therefore fall back to langStringDefault.
    SystemLanguage l = static_cast<SystemLanguage>(0);
    std::optional<std::string> langString;
    std::vector<engine::Ref<LangTag>> langTags;
    engine::OrderedMap<int, engine::OrderedMap<std::string, std::string>> cf_langDic;
    // Set once a read has been tried, whether or not it succeeded.
    bool _isInit = false;
};

LangState& S() {
    static engine::ResetSlot<LangState> state;
    return *state;
}

// The whole text must be a number that fits an int: "7" and "-7" pass, while "", " 7", "+7", "7a"
// and overflowing values fail. Use out only on true, since "7a" stores 7 before it is refused.
bool ParseId(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

SystemLanguage Lang::L() { return S().l; }

const std::optional<std::string>& Lang::langString() { return S().langString; }

const std::vector<engine::Ref<LangTag>>& Lang::langTags() { return S().langTags; }

void Lang::SetL(SystemLanguage value) {
    LangState& s = S();
    // The requested value is compared with the reduced one that is stored. A request for French
    // while English is current therefore passes this test, stores English again and refreshes all
    // tags.
    if (value == s.l) return;
    bool chinese = value == SystemLanguage::ChineseSimplified || value == SystemLanguage::ChineseTraditional;
    s.l = chinese && engine::Service<IGlobalFlags>::Get().CanUseChinese() ? SystemLanguage::Chinese
                                                                         : SystemLanguage::English;
    // The name must be in place before the tags are refreshed, because Get and GetLangImage read
    // it.
    s.langString = engine::SystemLanguageName(s.l);
    UpdateLangItem();
}

void Lang::ReadTable() {
    LangState& s = S();
    // Set before loading, so a missing or broken table is tried once and not again on every Get.
    s._isInit = true;
    std::optional<std::string> text = LoadMgr::LoadText(PATH, ".json");
    if (!text) {
        engine::LogWarning(std::string(PATH) + " is not among the resources; numeric texts are missing");
        return;
    }
    engine::json::Json doc;
    if (!engine::json::Parse(*text, doc) || !doc.is_array()) {
        engine::LogError(std::string(PATH) + " is not a JSON array");
        return;
    }
    for (const auto& row : doc) {
        if (!row.is_object()) continue;
        std::string idText;
        int id = 0;
        if (!engine::json::Read(row, "id", idText) || !ParseId(idText, id)) {
            engine::LogError(std::string(PATH) + ": a row without a decimal id is skipped");
            continue;
        }
        engine::OrderedMap<std::string, std::string> texts;
        // Each string field besides the id becomes one text keyed by its language name; fields of
        // other types are dropped. A row with id "7" and English "Hi" is stored as
        // cf_langDic[7]["English"] = "Hi".
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.key() != "id" && it->is_string()) texts[it.key()] = it->get<std::string>();
        // A later row with the same id replaces the earlier one as a whole.
        s.cf_langDic[id] = std::move(texts);
    }
}

std::string Lang::Get(int id) {
    if (!S()._isInit) ReadTable();
    std::string missing = "CFG NO ID:" + std::to_string(id);
    auto row = S().cf_langDic.find(id);
    if (row == S().cf_langDic.end()) return missing;
    const auto& texts = row->second;
    // A row without a text in the current language switches the whole module to English, tags
    // included, not just this call. The tags call Get again from inside SetL; that ends because
    // SetL(English) returns at once when English is already set. The reference texts stays valid,
    // as the table is not read a second time.
    if (!S().langString || !texts.count(*S().langString)) SetL(SystemLanguage::English);
    auto text = texts.find(S().langString.value_or(langStringDefault));
    if (text == texts.end()) {
        engine::LogError("Lang.Get: row " + std::to_string(id) + " has no " + S().langString.value_or("") + " text");
        return missing;
    }
    return text->second;
}

// Entries are split at '|' and then at their first '=', so "English=a=b" yields "a=b", but a value
// cannot contain '|'. Names must match exactly, spaces included, and entries without '=' are
// ignored. The current language wins wherever it stands in the line; the first English entry is
// remembered as the fallback.
std::string Lang::GetStringLang(const std::string& text) {
    std::optional<std::string> english;
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string_view entry(text.data() + start, (bar == std::string::npos ? text.size() : bar) - start);
        size_t eq = entry.find('=');
        if (eq != std::string_view::npos) {
            std::string_view name = entry.substr(0, eq);
            std::string_view value = entry.substr(eq + 1);
            if (S().langString && name == *S().langString) return std::string(value);
            if (!english && name == langStringDefault) english = std::string(value);
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (english) return *english;
    std::string message = "GetStringLang: no cfg:" + text;
    engine::LogError(message);
    return message;
}

std::optional<engine::bundle::Asset> Lang::GetLangImage(const std::string& fileName, bool force) {
    // None here means that the caller should keep the picture it already has, not that something
    // failed, so nothing is logged.
    if (S().l == SystemLanguage::English && !force) return std::nullopt;
    std::string language = S().langString.value_or(langStringDefault);
    if (auto file = ResourcePath::Join("_LangImages/" + language + "/", fileName))
        if (auto sprite = LoadMgr::LoadSprite(*file)) return sprite;
    // Reached when the name cannot be joined to the folder or the sprite does not load; the
    // English folder is then the last attempt.
    engine::LogError("Lang GetLangImage is null," + fileName);
    if (auto file = ResourcePath::Join("_LangImages/English/", fileName)) return LoadMgr::LoadSprite(*file);
    return std::nullopt;
}

engine::GameObject* Lang::GetLangSpine(const std::string& fileName, engine::GameObject* parent) {
    std::string language = S().langString.value_or(langStringDefault);
    // Tries the current language, then English, and logs each miss. When the current language is
    // English, a missing animation is looked up and logged twice.
    for (const std::string& tried : {language, std::string(langStringDefault)}) {
        auto file = ResourcePath::Join("_LangSpines/" + tried + "/", fileName);
        if (file)
            if (auto tmpl = LoadMgr::Load<engine::bundle::AssetType::Template>(*file))
                return engine::Instantiate(tmpl->tmpl, parent);
        engine::LogError("Lang GetLangSpine is null," + fileName + ",langString" + tried);
    }
    return nullptr;
}

bool Lang::IsNowChinese() {
    // The permission is asked again on each call, so the answer turns false if it is withdrawn,
    // even while L is still Chinese.
    return engine::Service<IGlobalFlags>::Get().CanUseChinese() && S().l == SystemLanguage::Chinese;
}

void Lang::UpdateLangItem() {
    std::vector<engine::Ref<LangTag>> tags = S().langTags;  // a tag may start or go meanwhile
    // The copy may hold tags destroyed by an earlier Init in this loop; their Ref gives null and
    // they are passed over.
    for (auto& tag : tags)
        if (LangTag* t = tag.get()) t->Init();
}

// ---- tag ----

void LangTag::Start() {
    // Registering here lets UpdateLangItem reach the tag on later language changes. The target is
    // looked up once for the present tp; if tp changes afterwards, the cast in Init fails and logs
    // an error.
    S().langTags.emplace_back(this);
    switch (tp) {
        case TagType::Text:
            target_ = GetComponent<engine::Text>();
            break;
        case TagType::Image:
            target_ = GetComponent<engine::Image>();
            break;
        case TagType::RawImage:
            target_ = GetComponent<engine::RawImage>();
            break;
    }
    Init();
}

// A tag that never started is not in the list, and the erase then removes nothing.
void LangTag::OnDestroy() {
    auto& tags = S().langTags;
    engine::Ref<LangTag> self(this);
    tags.erase(std::remove(tags.begin(), tags.end(), self), tags.end());
}

void LangTag::Init() {
    switch (tp) {
        case TagType::Text: {
            auto* label = dynamic_cast<engine::Text*>(target_.get());
            if (!label) {
                engine::LogError("LangTag myText is null");
                return;
            }
            // The id is read on every Init, so a changed id takes effect with the next call.
            label->text = Lang::Get(id);
            break;
        }
        case TagType::Image: {
            auto* image = dynamic_cast<engine::Image*>(target_.get());
            if (!image) {
                engine::LogError("LangTag image is null");
                return;
            }
            // The component's own sprite name serves as the file name to look up, and the name of
            // the sprite found replaces it. With no result the picture stays as it is.
            if (auto sprite = Lang::GetLangImage(image->sprite, false)) image->sprite = sprite->name;
            break;
        }
        case TagType::RawImage: {
            auto* raw = dynamic_cast<engine::RawImage*>(target_.get());
            if (!raw) {
                engine::LogError("LangTag rawImage is null");
                return;
            }
            if (auto texture = Lang::GetLangImage(raw->texture, false)) raw->texture = texture->name;
            break;
        }
    }
}
