// The word list resource, kept apart from the filter so the filter builds
// on the engine alone (its fuzz target).
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "src/assets/load_mgr.h"
#include "src/ui/word_filter.h"

namespace Orvel::WordBlocker {

bool TextFilterCenter::LoadWordsBlock() {
    std::optional<std::string> text = LoadMgr::LoadText("WordsBlock", ".txt");
    if (!text) {
        engine::LogError("The word list WordsBlock is not among the resources");
        return false;
    }
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text->size()) {
        size_t nl = text->find('\n', start);
        size_t end = nl == std::string::npos ? text->size() : nl;
        size_t len = end - start;
        if (len > 0 && (*text)[end - 1] == '\r') --len;  // "\r\n" line ends
        words.push_back(text->substr(start, len));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    Default().LoadKeyWords(words);
    return true;
}

}  // namespace Orvel::WordBlocker
