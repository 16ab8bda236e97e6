// The older texts keyed by number: Lang reads the numeric table "Json/cf_lang"
// (a built-in resource: [{"id": "7", "English": "...", "French": "..."}, ...]),
// finds per-language pictures and skeletal animations, and picks a text out
// of a multilingual "English=...|French=..." line. LangTag components show
// a numeric text or a per-language picture and follow Lang.L.
//
//   std::string s = Lang::Get(7);                    // "CFG NO ID:7" when the table lacks it
//   std::string t = Lang::GetStringLang("English=Hi|French=Salut");
//
// Lang.L is English, or Chinese for a Chinese device language when the common
// facade allows Chinese texts (IGlobalFlags; it never does). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/bundle.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ordered_map.h"
#include "engine/device/system_language.h"

class LangTag;

class Lang {
public:
    static constexpr const char* langStringDefault = "English";
    static constexpr const char* PATH = "Json/cf_lang";

    Lang() = delete;

    static engine::SystemLanguage L();
    // When value differs from L: L becomes Chinese (value ChineseSimplified or
    // ChineseTraditional, Chinese allowed) or English, and every LangTag
    // applies itself again.
    static void SetL(engine::SystemLanguage value);
    // The name of L; none before L is first set.
    static const std::optional<std::string>& langString();

    // The row's text in the current language; "CFG NO ID:" + id when the
    // table has no such row.
    static std::string Get(int id);
    // The text of the current language's entry, else of the English one;
    // else "GetStringLang: no cfg:" + text (logged).
    static std::string GetStringLang(const std::string& text);
    // "_LangImages/<language>/" + fileName, falling back to English; none
    // while L is English and force is false.
    static std::optional<engine::bundle::Asset> GetLangImage(const std::string& fileName, bool force);
    // A copy of "_LangSpines/<language>/" + fileName (else the English one),
    // or null.
    static engine::GameObject* GetLangSpine(const std::string& fileName, engine::GameObject* parent = nullptr);
    static bool IsNowChinese();
    static void UpdateLangItem();

    // The live tags, in the order they started.
    static const std::vector<engine::Ref<LangTag>>& langTags();

private:
    friend class LangTag;
    static void ReadTable();
};

class LangTag : public engine::Component {
public:
    enum class TagType { Text = 0, Image = 1, RawImage = 2 };

    int id = 0;
    TagType tp = TagType::Text;

    void Init();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Component> target_;
};
