// The blocked-word filter for texts players type and others read (team
// names, board and chat lines, ranking names). A DFAMatcher holds the words
// in a character tree and finds, at each position of a text, the longest
// blocked word starting there; a TextFilter answers whether a text holds one
// and masks them; TextFilterCenter keeps the default filter (the word list
// "WordsBlock") and named ones.
//
//   auto& filter = Orvel::WordBlocker::TextFilterCenter::Default();
//   filter.LoadKeyWords({"bad", "worse"});
//   filter.CheckWord("so bad");             // true
//   filter.AlterWord("so bad", U'*');       // "so ***"
//
// Matching is exact and case-sensitive on whole characters (code points:
// CJK and emoji count as one each); indexes of matches count characters.
// Every blocked word is masked, also inside "[name:value]" codes. Main
// thread only; a filter reuses its result list, so one caller at a time.
//
// Components: BlockedTextInput reports, when an edit of the input field on
// its object ends, whether the text is free of blocked words; FilteredText
// shows a text with its blocked words masked on the label of its object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace Orvel::WordBlocker {

class DFAMatcher {
public:
    struct Result {
        int StartIndex = 0;  // both inclusive, in characters
        int EndIndex = 0;
        friend bool operator==(const Result&, const Result&) = default;
    };

    DFAMatcher();

    // Each word that is not empty and not only spaces.
    void AddWords(const std::vector<std::string>& words);
    void AddWord(std::string_view word);
    // Whether text holds a blocked word. With a receiver: every match, in
    // order, none overlapping (the search goes on behind each one).
    bool MatchWord(std::string_view text, std::vector<Result>* receiver = nullptr);
    bool MatchWord(std::u32string_view text, std::vector<Result>* receiver = nullptr);

    // One place of a blocked word in a text; Word is the same number for
    // equal words.
    struct Occurrence {
        int StartIndex = 0;  // both inclusive, in characters
        int EndIndex = 0;
        uint32_t Word = 0;
    };
    // Every place of every blocked word in text, overlapping ones included,
    // by start and then by length.
    void FindAll(std::u32string_view text, std::vector<Occurrence>& out);
    // The number FindAll gives word, or 0 when it is not a blocked word.
    uint32_t WordOf(std::u32string_view word);

    size_t WordCount() const { return words_; }

private:
    // The tree as words are added: node 0 is the root, each node's children
    // sorted by character.
    struct Edge {
        char32_t c;
        uint32_t child;
    };
    // What matching walks: the same tree laid out breadth first (the nodes
    // near the root, which every position visits, sit together), each
    // node's edges in one sorted run. A node with many children also finds
    // its ASCII ones through a table with a slot per ASCII character the
    // words use. Rebuilt after words were added.
    struct Node {
        uint32_t firstEdge = 0;
        uint32_t edgeCount = 0;
        int32_t table = -1;  // first slot in tables_
        uint32_t isEnd = 0;
    };

    void Compile();
    uint32_t Next(uint32_t node, char32_t c) const;
    bool FindMatch(std::u32string_view text, int start);

    std::vector<std::vector<Edge>> build_;
    std::vector<uint8_t> buildEnd_;
    bool dirty_ = false;
    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    uint8_t asciiSlot_[128] = {};  // 0: no word has the character
    uint32_t slots_ = 0;
    std::vector<uint32_t> tables_;
    size_t words_ = 0;
    std::u32string buffer_;
    int _matchStartIndex = -1;
    int _matchEndIndex = -1;
};

class TextFilter {
public:
    // Words add up over calls.
    void LoadKeyWords(const std::vector<std::string>& words) { _matcher.AddWords(words); }
    bool CheckWord(std::string_view text) { return _matcher.MatchWord(text); }
    // The text with every blocked word (each occurrence of a matched word)
    // replaced by c, one c per character; everything else kept byte for byte.
    std::string AlterWord(std::string_view text, char32_t c);
    // True unless the text is one or more CJK ideographs (U+4E00..U+9FA5)
    // and ASCII letters.
    static bool ContainInvalidSymbols(std::string_view text);

    DFAMatcher& matcher() { return _matcher; }

private:
    DFAMatcher _matcher;
    std::vector<DFAMatcher::Result> _resultReceiver;
    std::u32string chars_;
    std::vector<size_t> offsets_;
    std::u32string result_;
    std::vector<uint8_t> masked_;
    std::unordered_map<uint32_t, uint32_t> rank_;  // word -> order first matched
    std::vector<DFAMatcher::Result> firsts_;        // each word's first match
    std::vector<DFAMatcher::Occurrence> places_;
    std::vector<uint32_t> byRank_;
};

class TextFilterCenter {
public:
    TextFilterCenter() = delete;

    // The filter the word list goes into.
    static TextFilter& Default();
    // The filter of that name, made empty on first request.
    static TextFilter& GetFilter(const std::string& name);
    // Reads the text resource "WordsBlock" (one word per line, "\r\n" or
    // "\n") into Default; false when the resource is missing.
    static bool LoadWordsBlock();
};

// A component that uses a filter: the one named by _customFilter, else the
// default one.
class UIBase : public engine::Component {
public:
    std::string _customFilter;
    TextFilter& GetFilter() const;
};

class BlockedInputBase : public UIBase {
public:
    using CheckInputValidCallback = engine::Event<bool>;
    CheckInputValidCallback _onValidation;

    // Raises _onValidation: true when content holds no blocked word.
    virtual void CheckValid(const std::string& content);
};

class BlockedTextInput : public BlockedInputBase {
public:
    engine::Ref<engine::InputField> _inputField;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnEndEdit(const std::string& content) { CheckValid(content); }
};

// The engine has one input field; this is the same check under the name the
// text-rendering component's templates use.
class BlockedTMPInput : public BlockedTextInput {};

class FilteredLabelBase : public UIBase {
public:
    char32_t _replaceChar = U'*';

    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    std::string FilterContent(const std::string& content) const { return GetFilter().AlterWord(content, _replaceChar); }
};

class FilteredText : public FilteredLabelBase {
public:
    engine::Ref<engine::Text> _text;

    // The label shows text with its blocked words masked.
    void SetText(const std::string& text) override;
    // What the label shows (already masked).
    std::string Text() const override;

protected:
    void Awake() override;
};

// The engine has one label kind; the same component under the name the
// text-rendering component's templates use.
class FilteredTMPText : public FilteredText {};

}  // namespace Orvel::WordBlocker
