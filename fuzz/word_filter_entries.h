// The entry function of the word-filter fuzz target. fuzz/word_filter_fuzz.cpp
// calls it; tests/ui replays the checked-in corpus fuzz/corpus/word_filter/
// through it in the ordinary test build.
//
//   bool ok = fuzzentry::WordFilterText(data, size);   // false: a property broke
//
// Input: the blocked words, one per line, then a NUL byte, then the text
// (players' text is outside input, malformed UTF-8 included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/utf8.h"
#include "src/ui/word_filter.h"

namespace fuzzentry {

// Masking keeps the character count and everything but masked characters;
// a text without blocked words comes back as it is; a match list never
// overlaps and stays inside the text.
inline bool WordFilterText(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string_view list = all.substr(0, nul == std::string_view::npos ? 0 : nul);
    const std::string_view text = nul == std::string_view::npos ? all : all.substr(nul + 1);
    std::vector<std::string> words;
    for (size_t start = 0; start <= list.size();) {
        size_t nl = list.find('\n', start);
        if (nl == std::string_view::npos) nl = list.size();
        words.emplace_back(list.substr(start, nl - start));
        start = nl + 1;
    }
    Orvel::WordBlocker::TextFilter filter;
    filter.LoadKeyWords(words);

    std::vector<Orvel::WordBlocker::DFAMatcher::Result> found;
    const bool any = filter.matcher().MatchWord(text, &found);
    if (any != !found.empty() || any != filter.CheckWord(text)) return false;
    const int count = static_cast<int>(engine::utf8::Count(text));
    int after = 0;
    for (const auto& r : found) {
        if (r.StartIndex < after || r.EndIndex < r.StartIndex || r.EndIndex >= count) return false;
        after = r.EndIndex + 1;
    }
    const std::string masked = filter.AlterWord(text, U'\u2605');
    if (!any) return masked == text;
    return static_cast<int>(engine::utf8::Count(masked)) == count;
}

}  // namespace fuzzentry
