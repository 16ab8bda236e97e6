// The platform's list of system languages. The device layer reports the
// device's language by one of these names (Device::LanguageName), and the
// game's language files are named after them.
//
//   engine::SystemLanguage l = engine::SystemLanguageFromName("French");
//   std::string name = engine::SystemLanguageName(l);   // "French"
#pragma once

#include <string_view>

namespace engine {

enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Croatian,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Malay,
    Norwegian,
    Persian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Serbian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

// "English", "ChineseSimplified", ...
const char* SystemLanguageName(SystemLanguage language);
// Exact, case-sensitive; Unknown for a name not on the list.
SystemLanguage SystemLanguageFromName(std::string_view name);

}  // namespace engine
