// The word filter on a chat line. Target: masking a 200-character line
// against a 10 000-word list in under 5 us. And on a long text made of one
// listed word over and over (Arg: characters), where every character is
// a match: the cost should grow with the length, not its square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/utf8.h"
#include "src/ui/word_filter.h"

namespace {

using Orvel::WordBlocker::TextFilter;

// A fixed generator, so every run filters the same line.
struct Lcg {
    uint32_t s = 20240601;
    uint32_t Next() { return s = s * 1664525u + 1013904223u; }
    int In(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// 10 000 words: mostly lower-case Latin of 4 to 8 letters, one in five
// two to four CJK ideographs.
std::vector<std::string> Words() {
    Lcg r;
    std::vector<std::string> words;
    while (words.size() < 10000) {
        std::string w;
        if (r.In(0, 4) == 0) {
            for (int n = r.In(2, 4); n > 0; --n) engine::utf8::Append(w, static_cast<char32_t>(0x4E00 + r.In(0, 2000)));
        } else {
            for (int n = r.In(4, 8); n > 0; --n) w.push_back(static_cast<char>('a' + r.In(0, 25)));
        }
        words.push_back(std::move(w));
    }
    return words;
}

// 200 characters of chat: Latin words of 2 to 7 letters, a few ideographs,
// and, when asked, three listed words.
std::string Line(const std::vector<std::string>& words, bool withListed) {
    Lcg r{7};
    std::u32string chars;
    int listed = withListed ? 3 : 0;
    while (chars.size() < 200) {
        if (listed > 0 && r.In(0, 9) == 0) {
            const std::string& w = words[static_cast<size_t>(r.In(0, 9999))];
            for (size_t i = 0; i < w.size();) chars.push_back(engine::utf8::Next(w, i));
            --listed;
        } else if (r.In(0, 7) == 0) {
            chars.push_back(static_cast<char32_t>(0x6000 + r.In(0, 500)));
        } else {
            for (int n = r.In(2, 7); n > 0; --n) chars.push_back(static_cast<char32_t>('a' + r.In(0, 25)));
        }
        chars.push_back(U' ');
    }
    chars.resize(200);
    std::string out;
    for (char32_t c : chars) engine::utf8::Append(out, c);
    return out;
}

void Run(benchmark::State& state, bool withListed) {
    const std::vector<std::string> words = Words();
    TextFilter filter;
    filter.LoadKeyWords(words);
    const std::string line = Line(words, withListed);
    std::string masked;
    for (auto _ : state) {
        masked = filter.AlterWord(line, U'*');
        benchmark::DoNotOptimize(masked);
    }
    state.counters["changed"] = masked != line ? 1 : 0;
}

void BM_AlterWord_ChatLine(benchmark::State& state) { Run(state, false); }
void BM_AlterWord_ChatLineWithThreeListedWords(benchmark::State& state) { Run(state, true); }

void BM_CheckWord_ChatLine(benchmark::State& state) {
    const std::vector<std::string> words = Words();
    TextFilter filter;
    filter.LoadKeyWords(words);
    const std::string line = Line(words, false);
    for (auto _ : state) benchmark::DoNotOptimize(filter.CheckWord(line));
}

BENCHMARK(BM_AlterWord_ChatLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlterWord_ChatLineWithThreeListedWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckWord_ChatLine)->Unit(benchmark::kMicrosecond);


// The scan alone, every match collected.
void BM_MatchWord_ChatLine(benchmark::State& state) {
    const std::vector<std::string> words = Words();
    Orvel::WordBlocker::DFAMatcher matcher;
    matcher.AddWords(words);
    const std::string line = Line(words, false);
    std::vector<Orvel::WordBlocker::DFAMatcher::Result> found;
    for (auto _ : state) benchmark::DoNotOptimize(matcher.MatchWord(std::string_view(line), &found));
    state.counters["matches"] = static_cast<double>(found.size());
}
BENCHMARK(BM_MatchWord_ChatLine)->Unit(benchmark::kMicrosecond);

void BM_AlterWord_OneWordRepeated(benchmark::State& state) {
    std::vector<std::string> words = Words();
    words.push_back("x");
    TextFilter filter;
    filter.LoadKeyWords(words);
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    std::string masked;
    for (auto _ : state) {
        masked = filter.AlterWord(text, U'*');
        benchmark::DoNotOptimize(masked);
    }
    state.counters["changed"] = masked == std::string(text.size(), '*') ? 1 : 0;
}
BENCHMARK(BM_AlterWord_OneWordRepeated)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
