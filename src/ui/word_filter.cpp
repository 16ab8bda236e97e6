#include "src/ui/word_filter.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/ordered_map.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/ui/utf8.h"
#include "src/assets/load_mgr.h"

namespace Orvel::WordBlocker {

namespace {

void Decode(std::string_view text, std::u32string& out, std::vector<size_t>* offsets) {
    out.clear();
    if (offsets) offsets->clear();
    for (size_t i = 0; i < text.size();) {
        if (offsets) offsets->push_back(i);
        out.push_back(engine::utf8::Next(text, i));
    }
    if (offsets) offsets->push_back(text.size());
}

bool OnlySpaces(std::string_view word) { return word.find_first_not_of(' ') == std::string_view::npos; }

inline uint64_t Key(uint32_t node, char32_t c) { return (uint64_t(node) << 21) | uint64_t(c & 0x1FFFFF); }

inline size_t Hash(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

}  // namespace

// ---- matcher ----

DFAMatcher::DFAMatcher() : slots_(64), isEnd_(1, 0) {}

uint32_t DFAMatcher::Child(uint32_t node, char32_t c) const {
    const uint64_t key = Key(node, c);
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key, mask);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.key == key) return s.child;
        if (s.key == kEmpty) return 0;
    }
}

void DFAMatcher::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.key == kEmpty) continue;
        size_t i = Hash(s.key, mask);
        while (slots_[i].key != kEmpty) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

uint32_t DFAMatcher::AddChild(uint32_t node, char32_t c) {
    if (uint32_t found = Child(node, c)) return found;
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const uint64_t key = Key(node, c);
    const size_t mask = slots_.size() - 1;
    size_t i = Hash(key, mask);
    while (slots_[i].key != kEmpty) i = (i + 1) & mask;
    const uint32_t child = static_cast<uint32_t>(isEnd_.size());
    slots_[i] = Slot{key, child};
    isEnd_.push_back(0);
    ++used_;
    return child;
}

void DFAMatcher::AddWords(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (!OnlySpaces(w)) AddWord(w);
}

void DFAMatcher::AddWord(std::string_view word) {
    if (word.empty()) return;
    uint32_t node = 0;
    for (size_t i = 0; i < word.size();) node = AddChild(node, engine::utf8::Next(word, i));
    if (!isEnd_[node]) ++words_;
    isEnd_[node] = 1;
}

bool DFAMatcher::FindMatch(std::u32string_view text, int start) {
    _matchStartIndex = -1;
    _matchEndIndex = -1;
    const int n = static_cast<int>(text.size());
    for (int p = start; p < n; ++p) {
        uint32_t node = Child(0, text[static_cast<size_t>(p)]);
        if (!node) continue;
        _matchStartIndex = p;
        // The longest word from p: every node passed that ends a word moves
        // the end along.
        for (int at = p;;) {
            if (isEnd_[node]) _matchEndIndex = at;
            if (at + 1 >= n) break;
            uint32_t next = Child(node, text[static_cast<size_t>(at + 1)]);
            if (!next) break;
            node = next;
            ++at;
        }
        break;
    }
    return _matchStartIndex >= 0 && _matchEndIndex >= 0;
}

bool DFAMatcher::MatchWord(std::u32string_view text, std::vector<Result>* receiver) {
    if (receiver) receiver->clear();
    const int n = static_cast<int>(text.size());
    int start = 0;
    bool found = false;
    while (start < n) {
        if (FindMatch(text, start)) {
            if (!receiver) return true;
            receiver->push_back({_matchStartIndex, _matchEndIndex});
            start = _matchEndIndex + 1;
            found = true;
        } else if (_matchStartIndex < 0) {
            break;  // nothing from start on begins a word
        } else {
            start = _matchStartIndex + 1;
        }
    }
    return found;
}

bool DFAMatcher::MatchWord(std::string_view text, std::vector<Result>* receiver) {
    Decode(text, buffer_, nullptr);
    return MatchWord(std::u32string_view(buffer_), receiver);
}

// ---- filter ----

std::string TextFilter::AlterWord(std::string_view text, char32_t c) {
    Decode(text, chars_, &offsets_);
    if (!_matcher.MatchWord(std::u32string_view(chars_), &_resultReceiver)) return std::string(text);
    // Masks in place on the characters; each match masks every occurrence of
    // its word still unmasked.
    std::u32string result = chars_;
    std::vector<uint8_t> masked(result.size(), 0);
    for (const DFAMatcher::Result& r : _resultReceiver) {
        std::u32string part = chars_.substr(static_cast<size_t>(r.StartIndex),
                                            static_cast<size_t>(r.EndIndex - r.StartIndex + 1));
        for (size_t at = result.find(part); at != std::u32string::npos; at = result.find(part, at + part.size())) {
            for (size_t k = 0; k < part.size(); ++k) {
                result[at + k] = c;
                masked[at + k] = 1;
            }
        }
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < result.size(); ++i) {
        if (masked[i])
            engine::utf8::Append(out, c);
        else
            out.append(text.substr(offsets_[i], offsets_[i + 1] - offsets_[i]));
    }
    return out;
}

bool TextFilter::ContainInvalidSymbols(std::string_view text) {
    if (text.empty()) return true;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = engine::utf8::Next(text, i);
        bool ideograph = cp >= 0x4E00 && cp <= 0x9FA5;
        bool letter = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
        if (!ideograph && !letter) return true;
    }
    return false;
}

// ---- centre ----

namespace {

struct Filters {
    std::shared_ptr<TextFilter> defaultFilter = std::make_shared<TextFilter>();
    engine::OrderedMap<std::string, std::shared_ptr<TextFilter>> named;
};

Filters& F() {
    static engine::ResetSlot<std::shared_ptr<Filters>> slot(nullptr);
    if (!*slot) *slot = std::make_shared<Filters>();
    return **slot;
}

}  // namespace

TextFilter& TextFilterCenter::Default() { return *F().defaultFilter; }

TextFilter& TextFilterCenter::GetFilter(const std::string& name) {
    auto& named = F().named;
    auto it = named.find(name);
    if (it == named.end()) it = named.emplace(name, std::make_shared<TextFilter>()).first;
    return *it->second;
}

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

// ---- components ----

TextFilter& UIBase::GetFilter() const {
    return _customFilter.empty() ? TextFilterCenter::Default() : TextFilterCenter::GetFilter(_customFilter);
}

void BlockedInputBase::CheckValid(const std::string& content) { _onValidation.Invoke(!GetFilter().CheckWord(content)); }

void BlockedTextInput::Awake() {
    _inputField = GetComponent<engine::InputField>();
    if (engine::InputField* field = _inputField.get()) field->onEndEdit.Add(engine::Bind(this, &BlockedTextInput::OnEndEdit));
}

void BlockedTextInput::OnDestroy() {
    if (engine::InputField* field = _inputField.get())
        field->onEndEdit.Remove(engine::Bind(this, &BlockedTextInput::OnEndEdit));
}

void FilteredText::Awake() { _text = GetComponent<engine::Text>(); }

void FilteredText::SetText(const std::string& text) {
    if (engine::Text* label = _text.get()) label->text = FilterContent(text);
}

std::string FilteredText::Text() const {
    engine::Text* label = _text.get();
    return label ? label->text : std::string();
}

}  // namespace Orvel::WordBlocker
