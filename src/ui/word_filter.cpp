#include "src/ui/word_filter.h"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/ordered_map.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/ui/utf8.h"

namespace Orvel::WordBlocker {

namespace {

void Decode(std::string_view text, std::u32string& out, std::vector<size_t>* offsets) {
    // Sized once for the worst case (one character per byte), then cut.
    out.resize(text.size());
    if (offsets) offsets->resize(text.size() + 1);
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        if (offsets) (*offsets)[n] = i;
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out[n] = b;
            ++i;
        } else {
            out[n] = engine::utf8::Next(text, i);
        }
    }
    out.resize(n);
    if (offsets) {
        (*offsets)[n] = text.size();
        offsets->resize(n + 1);
    }
}

// Up to this many children are searched one by one; a node with at least
// kTableFrom children also has a table of its ASCII ones.
constexpr uint32_t kScanLimit = 8;
constexpr size_t kTableFrom = 6;
// Up to this many different matched words, masking searches the text once
// for each; more, and it finds every place of every word in one scan.
constexpr size_t kFewWords = 8;

bool OnlySpaces(std::string_view word) { return word.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// ---- matcher ----

DFAMatcher::DFAMatcher() : build_(1), buildEnd_(1, 0) { Compile(); }

void DFAMatcher::AddWords(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (!OnlySpaces(w)) AddWord(w);
}

void DFAMatcher::AddWord(std::string_view word) {
    if (word.empty()) return;
    uint32_t node = 0;
    for (size_t i = 0; i < word.size();) {
        const char32_t c = engine::utf8::Next(word, i);
        std::vector<Edge>& kids = build_[node];
        auto it = std::lower_bound(kids.begin(), kids.end(), c, [](const Edge& e, char32_t x) { return e.c < x; });
        if (it != kids.end() && it->c == c) {
            node = it->child;
            continue;
        }
        const uint32_t child = static_cast<uint32_t>(build_.size());
        kids.insert(it, Edge{c, child});  // kids is not used again below
        build_.emplace_back();
        buildEnd_.push_back(0);
        node = child;
    }
    if (!buildEnd_[node]) ++words_;
    buildEnd_[node] = 1;
    dirty_ = true;
}

void DFAMatcher::Compile() {
    const size_t n = build_.size();
    std::vector<uint32_t> order;  // breadth first
    std::vector<uint32_t> place(n, 0);
    order.reserve(n);
    order.push_back(0);
    for (size_t i = 0; i < order.size(); ++i)
        for (const Edge& e : build_[order[i]]) {
            place[e.child] = static_cast<uint32_t>(order.size());
            order.push_back(e.child);
        }
    std::fill(std::begin(asciiSlot_), std::end(asciiSlot_), uint8_t(0));
    slots_ = 0;
    for (const std::vector<Edge>& kids : build_)
        for (const Edge& e : kids)
            if (e.c < 128 && !asciiSlot_[e.c]) asciiSlot_[e.c] = static_cast<uint8_t>(++slots_);

    nodes_.assign(n, Node{});
    edges_.clear();
    edges_.reserve(n);
    tables_.clear();
    for (size_t i = 0; i < n; ++i) {
        const std::vector<Edge>& kids = build_[order[i]];
        Node& nd = nodes_[i];
        nd.firstEdge = static_cast<uint32_t>(edges_.size());
        nd.edgeCount = static_cast<uint32_t>(kids.size());
        nd.isEnd = buildEnd_[order[i]];
        for (const Edge& e : kids) edges_.push_back(Edge{e.c, place[e.child]});
        if (kids.size() < kTableFrom) continue;
        nd.table = static_cast<int32_t>(tables_.size());
        tables_.resize(tables_.size() + slots_, 0);
        for (const Edge& e : kids)
            if (e.c < 128) tables_[static_cast<size_t>(nd.table) + asciiSlot_[e.c] - 1] = place[e.child];
    }
    dirty_ = false;
}

// The child of node by c, or 0 (the root is nobody's child).
[[gnu::always_inline]] inline uint32_t DFAMatcher::Next(uint32_t node, char32_t c) const {
    const Node& nd = nodes_[node];
    if (c < 128) {
        const uint8_t slot = asciiSlot_[c];
        if (!slot) return 0;
        if (nd.table >= 0) return tables_[static_cast<size_t>(nd.table) + slot - 1];
    }
    const Edge* first = edges_.data() + nd.firstEdge;
    const Edge* last = first + nd.edgeCount;
    if (nd.edgeCount <= kScanLimit) {
        for (const Edge* e = first; e != last; ++e)
            if (e->c == c) return e->child;
        return 0;
    }
    const Edge* it = std::lower_bound(first, last, c, [](const Edge& e, char32_t x) { return e.c < x; });
    return it != last && it->c == c ? it->child : 0;
}

[[gnu::always_inline]] inline bool DFAMatcher::FindMatch(std::u32string_view text, int start) {
    // Locals, so the walk keeps the tree in registers.
    int matchStart = -1, matchEnd = -1;
    const char32_t* t = text.data();
    const int n = static_cast<int>(text.size());
    for (int p = start; p < n; ++p) {
        uint32_t node = Next(0, t[p]);
        if (!node) continue;
        matchStart = p;
        // The longest word from p: every node passed that ends a word moves
        // the end along.
        for (int at = p;;) {
            if (nodes_[node].isEnd) matchEnd = at;
            if (at + 1 >= n) break;
            const uint32_t next = Next(node, t[at + 1]);
            if (!next) break;
            node = next;
            ++at;
        }
        break;
    }
    _matchStartIndex = matchStart;
    _matchEndIndex = matchEnd;
    return matchStart >= 0 && matchEnd >= 0;
}

bool DFAMatcher::MatchWord(std::u32string_view text, std::vector<Result>* receiver) {
    if (receiver) receiver->clear();
    if (dirty_) Compile();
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

void DFAMatcher::FindAll(std::u32string_view text, std::vector<Occurrence>& out) {
    out.clear();
    if (dirty_) Compile();
    const char32_t* t = text.data();
    const int n = static_cast<int>(text.size());
    for (int p = 0; p < n; ++p) {
        for (uint32_t node = Next(0, t[p]), at = static_cast<uint32_t>(p); node;) {
            if (nodes_[node].isEnd) out.push_back({p, static_cast<int>(at), node});
            if (static_cast<int>(++at) >= n) break;
            node = Next(node, t[at]);
        }
    }
}

uint32_t DFAMatcher::WordOf(std::u32string_view word) {
    if (dirty_) Compile();
    uint32_t node = 0;
    for (char32_t c : word)
        if (!(node = Next(node, c))) return 0;
    return nodes_[node].isEnd ? node : 0;
}

bool DFAMatcher::MatchWord(std::string_view text, std::vector<Result>* receiver) {
    Decode(text, buffer_, nullptr);
    return MatchWord(std::u32string_view(buffer_), receiver);
}

// ---- filter ----

std::string TextFilter::AlterWord(std::string_view text, char32_t c) {
    Decode(text, chars_, &offsets_);
    if (!_matcher.MatchWord(std::u32string_view(chars_), &_resultReceiver)) return std::string(text);
    // Each matched word masks every place of it still whole in the text,
    // word by word in the order first matched, left to right and without
    // overlapping itself. A word matched again changes nothing more.
    const size_t n = chars_.size();
    masked_.assign(n, 0);
    rank_.clear();
    bool maskInWord = false;
    firsts_.clear();
    for (const DFAMatcher::Result& r : _resultReceiver) {
        const std::u32string_view part(chars_.data() + r.StartIndex, static_cast<size_t>(r.EndIndex - r.StartIndex + 1));
        if (!rank_.emplace(_matcher.WordOf(part), static_cast<uint32_t>(rank_.size())).second) continue;
        firsts_.push_back(r);
        if (part.find(c) != std::u32string_view::npos) maskInWord = true;
    }
    if (maskInWord || firsts_.size() <= kFewWords) {
        // Few words: one search of the text for each. Where the mask
        // character is in a word, masking can make new places of it, so
        // there every match searches again.
        result_.assign(chars_);
        const std::u32string_view all(result_);
        for (const DFAMatcher::Result& r : maskInWord ? _resultReceiver : firsts_) {
            const std::u32string_view part(chars_.data() + r.StartIndex,
                                           static_cast<size_t>(r.EndIndex - r.StartIndex + 1));
            for (size_t at = all.find(part); at != std::u32string_view::npos; at = all.find(part, at + part.size()))
                for (size_t k = at; k < at + part.size(); ++k) {
                    result_[k] = c;
                    masked_[k] = 1;
                }
        }
    } else {
        // A masked character is in none of the words, so a place is still
        // whole exactly when none of its characters is masked.
        _matcher.FindAll(std::u32string_view(chars_), places_);
        std::vector<uint32_t> first(rank_.size() + 1, 0);
        for (const DFAMatcher::Occurrence& o : places_) {
            auto it = rank_.find(o.Word);
            if (it != rank_.end()) ++first[it->second + 1];
        }
        for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
        byRank_.resize(first.back());
        for (uint32_t i = 0; i < places_.size(); ++i) {
            auto it = rank_.find(places_[i].Word);
            if (it != rank_.end()) byRank_[first[it->second]++] = i;  // by start within a word
        }
        // A place overlapping one masked before it, of its own word or an
        // earlier one, is no longer whole.
        for (uint32_t i : byRank_) {
            const DFAMatcher::Occurrence& o = places_[i];
            bool whole = true;
            for (int k = o.StartIndex; k <= o.EndIndex && whole; ++k) whole = !masked_[static_cast<size_t>(k)];
            if (!whole) continue;
            std::fill(masked_.begin() + o.StartIndex, masked_.begin() + o.EndIndex + 1, uint8_t(1));
        }
    }
    std::string mask;
    engine::utf8::Append(mask, c);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < n;) {
        size_t j = i;
        if (masked_[i]) {
            for (; j < n && masked_[j]; ++j) out.append(mask);
        } else {
            while (j < n && !masked_[j]) ++j;
            out.append(text.data() + offsets_[i], offsets_[j] - offsets_[i]);  // unmasked bytes as they were
        }
        i = j;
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
