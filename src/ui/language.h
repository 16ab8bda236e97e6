// Localised texts. Every visible text is a language key ("Language135")
// looked up in the current language's table. LanguageManager picks the
// language at start (the saved choice, else the device's language, else the
// list's default), reads that language's table from "config/language/" and
// tells its listeners when the language changes. Components on UI objects
// (LanguageText, LanguageImage, LanguagePrefab) apply their key when created
// and on every change; LanguageExtend sets a label from a key with format
// arguments.
//
//   auto& lm = Language::LanguageManager::Instance();
//   if (auto* entry = lm.GetLanguageDataByKey("Language27")) ...;
//   LanguageExtend::SetLKey(label, "Language494", collected);   // "{0}" filled
//   go->AddComponent<Language::LanguageText>()->SetContents("Language50");
//   lm.SetLanguage("French");     // the settings screen then stores it under "LanguageIdentify"
//
// Files, read through the ILanguageSource service (src/ui/ui_services.h):
//   config/language/LanguageConfig  {"<member>": {"index", "name", "describe"}, ...};
//                                   the member "Default" is the default language
//   config/language/<name>          {"<key>": {"value", "fontSize", "fontIndex"}, ...}
// A value's two-character "\n" is a line break and its "\u3000" the
// ideographic space.
//
// A value whose placeholders do not fit the arguments shows as it stands
// (logged). Pictures and templates named by a value must be plain paths
// below their folder; others are refused (logged). Main thread only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Language {

struct ConfigurationData {
    int index = 0;
    std::string name;
    std::string describe;
};

struct LanguageData {
    std::string value;
    int fontSize = -1;   // -1: the label keeps its size
    int fontIndex = -1;  // -1: the label keeps its font
};

// The fonts a language entry can switch a label to, by index.
class FontManager {
public:
    // Loads "_Fonts/" + each name of na.
    FontManager();

    // Names of the fonts loaded, in the order of na.
    std::vector<std::string> fonts;
    static const std::vector<std::string> na;

    // The font's name; none (logged) for an index outside the list.
    std::optional<std::string> GetFont(int index) const;
};

class LanguageManager {
public:
    using EventFunc = engine::Delegate<void()>;

    static constexpr const char* LanguageIdentify = "LanguageIdentify";
    static constexpr const char* path = "config/language/";

    // Created on first use; reads the list and the chosen language's table.
    static LanguageManager& Instance();
    LanguageManager();

    FontManager font;

    const std::string& Language() const { return _curLanguage; }
    // Nothing for the current name; a name the list lacks gives English
    // (logged). Reads the table, then calls every listener in order.
    void SetLanguage(const std::string& name);

    void AddEventHandler(const EventFunc& callback) { _handler.Add(callback); }
    void RemoveEventHandler(const EventFunc& callback) { _handler.Remove(callback); }

    // The entry of key in the current table with its "\u3000" and "\n"
    // sequences replaced, or null. Valid until the table is read again.
    LanguageData* GetLanguageDataByKey(const std::string& key);
    // The template "Language/Prefab/" + the key's value; empty when there is
    // none (logged).
    engine::Template GetPrefab(const std::string& key);

    const engine::OrderedMap<std::string, ConfigurationData>& Cfgs() const { return cfgs; }
    std::vector<std::string> GetLanguagesName() const;
    std::vector<std::string> GetLanguagesDescribe() const;
    // The name of the entry with that index; "en" when none has it.
    std::string GetLanguageName(int index) const;
    std::vector<std::string> GetLanguageDataKeys() const;
    bool IsEnglish() const { return _curLanguage == "en"; }
    // Empties the list and the table, then replaces Instance by a new manager.
    void Clear();

private:
    // Fills cfgs; the name of the "Default" entry, when there is one.
    std::optional<std::string> ReadConfigs();
    void ReadTable();

    std::string _curLanguage;
    engine::Event<> _handler;
    engine::OrderedMap<std::string, ConfigurationData> cfgs;
    engine::OrderedMap<std::string, LanguageData> languagesData;
};

// A key on a UI object, applied when the object is created (bAwake) and on
// every language change.
class LanguageBase : public engine::Component {
public:
    std::string language;
    std::string key;
    std::string value;
    bool bAwake = true;

    void SetContents(const std::string& newKey);
    // Replaces what runs on a language change (by default: apply the key).
    void SetEventFunc(LanguageManager::EventFunc callback);
    void ExecuteEventFunc();

    virtual void OnSet() {}

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Refresh() { OnSet(); }
    LanguageManager::EventFunc func_event;
};

// The label on its object shows the key's text.
class LanguageText : public LanguageBase {
public:
    void OnSet() override;
};

// The picture on its object shows the sprite "Language/Picture/" + value.
class LanguageImage : public LanguageBase {
public:
    void OnSet() override;
};

// Shows the template "Language/Prefab/" + value in place of targetTransform.
class LanguagePrefab : public LanguageBase {
public:
    engine::Ref<engine::GameObject> targetTransform;
    void OnSet() override;
};

}  // namespace Language

// One row of the settings screen's language list.
class LanguageItem : public engine::Component {
public:
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::GameObject> lineObject;
    std::string key;

    void SetLineStatus(bool show);
};

class LanguageExtend {
public:
    using Arg = engine::text::detail::Arg;

    LanguageExtend() = delete;

    // The key's entry applied to label; a key without an entry leaves it.
    template <class... A>
    static void SetLKey(engine::Text* label, const std::string& key, const A&... args) {
        const std::array<Arg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        SetLKeyArgs(label, key, list);
    }
    // The same with the key of the label's own LanguageBase.
    template <class... A>
    static void SetLBy(engine::Text* label, const A&... args) {
        const std::array<Arg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        SetLByArgs(label, list);
    }
    // The picture's sprite from the key of its own LanguageBase, at its
    // native size.
    static void SetLBy(engine::Image* picture);
    static void SetLBaseKey(engine::Text* label, const std::string& key);
    static void SetLEvent(engine::Text* label, Language::LanguageManager::EventFunc callback);
    static void ExecuteLEvent(engine::Text* label);

    // The entry's text (formatted when arguments are given), size and font.
    template <class... A>
    static void _SetLanguageText(engine::Text* label, const Language::LanguageData& entry, const A&... args) {
        const std::array<Arg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        ApplyEntry(label, entry, list);
    }

    static void SetLKeyArgs(engine::Text* label, const std::string& key, std::span<const Arg> args);
    static void SetLByArgs(engine::Text* label, std::span<const Arg> args);
    static void ApplyEntry(engine::Text* label, const Language::LanguageData& entry, std::span<const Arg> args);
    // The entry's text with the arguments filled; the value as it stands
    // (logged) when they do not fit.
    static std::string FormatEntry(const std::string& value, std::span<const Arg> args);
};
