/*
 * Turns language values into names and back through one table indexed by the enum's value. A
 * listed value's name therefore leads back to the same value, and input off the list ends in
 * Unknown in both directions.
 */
#include "engine/device/system_language.h"

#include <array>

namespace engine {

namespace {

// Entries must keep the enum's order: French has value 15, so its name must stay at index 15. One
// entry too few would still compile and leave a null pointer at the end.
constexpr std::array<const char*, static_cast<size_t>(SystemLanguage::Unknown) + 1> kNames = {
    "Afrikaans",  "Arabic",     "Basque",     "Belarusian", "Bulgarian", "Catalan",           "Chinese",
    "Croatian",   "Czech",      "Danish",     "Dutch",      "English",   "Estonian",          "Faroese",
    "Finnish",    "French",     "German",     "Greek",      "Hebrew",    "Hindi",             "Hungarian",
    "Icelandic",  "Indonesian", "Italian",    "Japanese",   "Korean",    "Latvian",           "Lithuanian",
    "Malay",      "Norwegian",  "Persian",    "Polish",     "Portuguese", "Romanian",         "Russian",
    "Serbian",    "Slovak",     "Slovenian",  "Spanish",    "Swedish",   "Thai",              "Turkish",
    "Ukrainian",  "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Unknown",
};

}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    // A negative value becomes a huge index here, so one bound check covers both ends.
    size_t i = static_cast<size_t>(language);
    return i < kNames.size() ? kNames[i] : "Unknown";
}

SystemLanguage SystemLanguageFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<SystemLanguage>(i);
    return SystemLanguage::Unknown;
}

}  // namespace engine
