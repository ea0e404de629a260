// Keyword matching speed: a 2000-word table run over 10 MB of text, as the tokenizer walks it.
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/lang/syntax_keywords.h"
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string RandomWord(std::mt19937& rng)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz_";
    // Both ends are included: 26 is the underscore, and the literal's closing zero at 27 is never
    // drawn.
    std::uniform_int_distribution<int> length(2, 10), letter(0, 26);
    std::string w;
    for (int i = length(rng); i > 0; --i)
        w += letters[letter(rng)];
    return w;
}

struct Fixture {
    TSyntaxKeywords keywords;
    TPlainStoreView view;
    int64_t bytes = 0;

    Fixture()
    {
        std::mt19937 rng(42);
        std::vector<std::string> words;
        TQP_CharGroup wordEnd;
        wordEnd.Parse("[^a-z_0-9]", 1);
        while (words.size() < 2000) {
            std::string w = RandomWord(rng);
            // A word that is in the table already is drawn again, so that words ends up with 2000
            // different ones.
            if (keywords.Find(w, 0) && keywords.Find(w, 0)->Keywords)
                continue;
            // The values run from 1 to 250 and start over: word 249 gets 250, word 250 gets 1.
            keywords.AddKeyword(w, 0, intptr_t(words.size() % 250 + 1), TStateSet{0}, wordEnd);
            words.push_back(w);
        }
        // Half keywords, half other words, with blanks, punctuation and line ends between them.
        std::string text;
        text.reserve(10u << 20);
        std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
        std::uniform_int_distribution<int> coin(0, 9);
        int column = 0;
        while (text.size() < (10u << 20)) {
            const std::string w = coin(rng) < 5 ? words[pick(rng)] : RandomWord(rng);
            text += w;
            column += int(w.size());
            const int sep = coin(rng);
            text += sep < 6 ? " " : sep < 8 ? "(" : sep < 9 ? "; " : ", ";
            // column adds up the words only, not the separators, so rows come out somewhat longer
            // than 70 characters.
            if (column > 70) {
                text += '\r';
                column = 0;
            }
        }
        view.Store().SetText(text);
        // The last word may carry the text past 10 MB, so the throughput uses the real size.
        bytes = int64_t(text.size());
    }
};

void BM_KeywordMatch(benchmark::State& state)
{
    // Static, because the library may call this function several times while it looks for an
    // iteration count.
    static Fixture f;
    int64_t matched = 0;
    for (auto _ : state) {
        // Each pass needs a new stream, as the last one was read to its end.
        auto stream = CreateEdStreamAt(&f.view, 0);
        int32_t length, start, offset;
        while (!stream->Eof())
            if (f.keywords.Match(*stream, 0, length, start, offset, true))
                ++matched;
        benchmark::DoNotOptimize(matched);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    // matched adds up over all passes; the division gives the matches of one.
    state.counters["matches"] = benchmark::Counter(double(matched) / double(state.iterations()));
}
BENCHMARK(BM_KeywordMatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
