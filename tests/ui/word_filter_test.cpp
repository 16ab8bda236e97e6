/*
 * Covers word blocking from the matcher up to the UI. DFAMatcher finds listed words as character
 * ranges, TextFilter masks them, TextFilterCenter hands out the default and the named filters, and
 * the text components apply those to typed and displayed text. Matching and masking are checked
 * against tables, and masking also against a slower replacement done match by match.
 */
#include "src/ui/word_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/resources/resources.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/files.h"
#include "tests/support/world.h"

using namespace Orvel::WordBlocker;
using Result = DFAMatcher::Result;
using shelftest::World;

namespace {

TEST(WordFilter, MatchesTheLongestWordAtEachPlaceOnWholeCharacters) {
    World w;
    DFAMatcher m;
    m.AddWords({"ab", "abc", "   ", "", "bad", "坏蛋", "💩", "e\u0301"});
    EXPECT_EQ(m.WordCount(), 6u) << "blank lines add nothing";
    struct Case {
        const char* text;
        // Both ends are inclusive: {1, 3} in "xabcx" is the three characters of "abc", which wins
        // over "ab". Characters are code points, so an e with its combining accent takes two
        // places, hence {3, 4}.
        std::vector<Result> matches;
    };
    const Case cases[] = {
        {"xabcx", {{1, 3}}},
        {"xabx", {{1, 2}}},
        {"ABC", {}},                             // case counts
        {"a bad abc", {{2, 4}, {6, 8}}},         // matches never overlap
        {"你是坏蛋吗", {{2, 3}}},                  // indexes count characters
        {"ok 💩 ok", {{3, 3}}},                   // an emoji is one character
        {"cafe\u0301", {{3, 4}}},
        {"\xe5\x9d", {}},                         // a broken byte sequence matches nothing
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with a bogus entry, so the comparison also proves that MatchWord discards old
        // contents, even when it finds nothing.
        std::vector<Result> got{{9, 9}};
        EXPECT_EQ(m.MatchWord(std::string_view(c.text), &got), !c.matches.empty());
        EXPECT_EQ(got, c.matches);
        EXPECT_EQ(m.MatchWord(std::string_view(c.text)), !c.matches.empty());
    }
}

TEST(WordFilter, MasksEveryOccurrenceCharacterForCharacterIncludingInsideCodes) {
    World w;
    TextFilter f;
    f.LoadKeyWords({"ab", "bad", "坏蛋", "💩", "item"});
    struct Case {
        const char* text;
        // A code point, not a byte: the star case swaps one-byte letters for a three-byte
        // character, so the text grows in bytes but not in characters.
        char32_t c;
        const char* masked;
    };
    // In "abad" the match on "ab" uses up the b that "bad" would need, so two characters are
    // masked and "ad" stays.
    const Case cases[] = {
        {"ab ab", U'*', "** **"},
        {"so bad", U'#', "so ###"},
        {"你是坏蛋", U'*', "你是**"},
        {"ok 💩!", U'*', "ok *!"},
        {"clean text", U'*', "clean text"},
        // The "[name:value]" form is no way round the list: the words in it
        // and around it are masked, the rest of the code stays.
        {"[gift:1] bad", U'*', "[gift:1] ***"},
        {"[bad:item] ab", U'*', "[***:****] **"},
        {"[x:y]", U'*', "[x:y]"},
        {"bad \xff ab", U'*', "*** \xff **"},  // other bytes kept as they were
        {"abad", U'\u2605', "\u2605\u2605ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.AlterWord(c.text, c.c), c.masked);
    }
    EXPECT_TRUE(f.CheckWord("[team:ab]"));
    EXPECT_FALSE(f.CheckWord("a b"));
}

// Masking as the rule puts it, one match after another: every place of the
// matched word still whole in the text so far, left to right.
std::string MaskMatchByMatch(TextFilter& f, const std::string& text, char c) {
    std::vector<Result> found;
    f.matcher().MatchWord(std::string_view(text), &found);
    std::string out = text;
    for (const Result& r : found) {
        // Result counts characters and substr counts bytes; the two agree only because these texts
        // are plain ASCII. The + 1 is for the inclusive end.
        const std::string part = text.substr(static_cast<size_t>(r.StartIndex),
                                             static_cast<size_t>(r.EndIndex - r.StartIndex + 1));
        // The search resumes after the replaced part. With mask 'a' the word "aa" turns into
        // itself, and searching from the same place again would never finish.
        for (size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + part.size()))
            out.replace(at, part.size(), part.size(), c);
    }
    return out;
}

TEST(WordFilter, MaskingGivesWhatReplacingMatchByMatchGives) {
    World w;
    TextFilter f;
    // Words inside words, words that overlap themselves and each other, and
    // enough different ones that a text holds many; '*' is in one of them.
    std::vector<std::string> words = {"aa", "aba", "ab", "ba", "b", "bab", "a*b"};
    for (char d = '1'; d <= '9'; ++d) words.push_back(std::string("c") + d);
    f.LoadKeyWords(words);
    const char alphabet[] = "abcc123456789 ";
    // A fixed seed gives the same 400 texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int t = 0; t < 400; ++t) {
        std::string text;
        for (int i = 0; i < 80; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the higher bits of the generator, and the - 1 leaves out the terminating zero,
            // so 14 characters can be drawn. The doubled c makes the c-and-digit words more
            // frequent.
            text.push_back(alphabet[(seed >> 16) % (sizeof alphabet - 1)]);
        }
        // The alphabet has no '*', so the word that contains one gets in only here, in every
        // fourth text.
        if (t % 4 == 0) text.insert(text.size() / 2, "a*b");
        SCOPED_TRACE(text);
        // '*' and 'a' also occur in listed words, so masked output can look like part of a word;
        // '#' cannot.
        for (char c : {'*', '#', 'a'}) EXPECT_EQ(f.AlterWord(text, static_cast<char32_t>(c)), MaskMatchByMatch(f, text, c)) << c;
    }
}

TEST(WordFilter, InvalidSymbolsAreAnythingButIdeographsAndAsciiLetters) {
    EXPECT_FALSE(TextFilter::ContainInvalidSymbols("Team中文"));
    // Empty text counts as invalid too, and U+9FA6 shows that the accepted ideographs stop before
    // the end of their Unicode block.
    for (const char* text : {"", "Team 1", "ã", "😀", "\u9FA6"}) EXPECT_TRUE(TextFilter::ContainInvalidSymbols(text)) << text;
}

TEST(WordFilter, TheWordListLoadsIntoTheDefaultFilterAndNamedFiltersStartEmpty) {
    World w;
    const std::string res = w.dataDir() + "/res";
    // The first line ends in CR LF, so "bad" can be masked further down only if the carriage
    // return was stripped.
    shelftest::WriteText(res + "/WordsBlock.txt", "bad\r\nworse\n   \n\n");
    engine::Resources::SetRoot(res);
    ASSERT_TRUE(TextFilterCenter::LoadWordsBlock());
    EXPECT_EQ(TextFilterCenter::Default().matcher().WordCount(), 2u);
    EXPECT_TRUE(TextFilterCenter::Default().CheckWord("worse"));
    EXPECT_FALSE(TextFilterCenter::GetFilter("Team").CheckWord("worse"));
    // Asking twice for a name must give the same object, or words loaded into a named filter would
    // be lost to later callers.
    EXPECT_EQ(&TextFilterCenter::GetFilter("Team"), &TextFilterCenter::GetFilter("Team"));

    engine::Template tmpl("Chat", [](engine::GameObject& root) {
        root.UseTransform<engine::RectTransform>();
        engine::GameObject* input = engine::GameObject::Create("Input", &root);
        input->AddComponent<engine::InputField>();
        input->AddComponent<BlockedTextInput>();
        engine::GameObject* line = engine::GameObject::Create("Line", &root);
        line->AddComponent<engine::Text>();
        line->AddComponent<FilteredText>();
        engine::GameObject* named = engine::GameObject::Create("Named", &root);
        named->AddComponent<engine::Text>();
        named->AddComponent<FilteredTMPText>()->_customFilter = "Team";
    });
    engine::GameObject* chat = engine::Instantiate(tmpl);
    auto* input = chat->Find("Input")->GetComponent<engine::InputField>();
    std::vector<bool> valid;
    chat->Find("Input")->GetComponent<BlockedTextInput>()->_onValidation.Add([&](bool ok) { valid.push_back(ok); });
    // The newline ends the edit, and each ended edit reports one validation result.
    for (const char* typed : {"hello\n", "so bad\n"}) {
        input->SetText("");
        input->ActivateInputField();
        input->Type(typed);
    }
    input->SetText("");
    input->ActivateInputField();
    // Ending an edit with empty text reports too, and passes: this is the third value, true.
    input->DeactivateInputField();
    EXPECT_EQ(valid, (std::vector<bool>{true, false, true}));

    auto* line = chat->Find("Line")->GetComponent<FilteredText>();
    line->SetText("worse and bad");
    EXPECT_EQ(line->Text(), "***** and ***");
    // Looked up as FilteredText although a FilteredTMPText was added, so the lookup relies on the
    // two types staying related.
    auto* named = chat->Find("Named")->GetComponent<FilteredText>();
    named->SetText("worse");
    EXPECT_EQ(named->Text(), "worse") << "a filter that was never loaded masks nothing";
}

}  // namespace
