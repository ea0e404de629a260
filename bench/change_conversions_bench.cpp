// The Change-menu conversions over a 10 MB HTML text with the shipped entity list (bytes per second).
#include "assist/changes/chg_func.h"
#include "assist/entities/entity_collection.h"
#include "settings/internal_options.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <functional>

namespace {

// Loaded once, on the first call, so later iterations pay only for the conversion. The lambda
// returns a value, which outlives the collection it came from.
const std::vector<std::string>& CodeList()
{
    static const std::vector<std::string> list = [] {
        TEntityCollection entities;
        // Two steps up from this source file lead to the project's root, so the source tree must
        // be present where the benchmark runs.
        entities.LoadFromFile(
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "lib/snippet/entities.xml").string());
        return entities.CodeList();
    }();
    return list;
}

const TInternalOptions& Options()
{
    static const TInternalOptions options;
    return options;
}

// Markup, German and French text in UTF-8, entities, references, indented lines with trailing blanks.
const std::string& Html()
{
    static const std::string text = [] {
        // Some literals are split after a \x escape because the following "e" would otherwise be
        // read as another hex digit.
        const std::string block =
            "<div class=\"article\">\n"
            "\t<h2>Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln &amp; M\xC3\xBCnchen</h2>\n"
            "\t\t<p>Der Preis betr\xC3\xA4gt 20 \xE2\x82\xAC &ndash; &quot;g\xC3\xBCnstig&quot; f\xC3\xBCr "
            "ein caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e.   \n"
            "        <a href=\"/news.php?id=42&amp;lang=de\">Weiterlesen &raquo;</a>&nbsp;&#228;&#xE4;</p>  \n"
            "    <!-- a comment with <b>tags</b> and an \\\"escaped\\\" quote -->\n"
            "</div>\n";
        std::string html;
        html.reserve(10u << 20);
        // Whole blocks only: the text ends at or just above 10,485,760 bytes, never inside a tag
        // or a UTF-8 sequence.
        while (html.size() < (10u << 20))
            html += block;
        return html;
    }();
    return text;
}

void Run(benchmark::State& state, const std::function<std::string(const std::string&)>& convert)
{
    // Fetched before the timed loop, so building the text is not measured. The rate below counts
    // input bytes, whatever length the conversion returns.
    const std::string& text = Html();
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

const auto& Letters() { return Options().AccentedLetters; }
const auto& Names() { return Options().EntityNames; }

} // namespace

// call is an expression over t, the text. Its commas stand inside parentheses, so it remains one
// macro argument, and the lambda captures nothing.
#define CONVERSION(name, call)                                                                                     \
    void BM_##name(benchmark::State& state) { Run(state, [](const std::string& t) { return call; }); }              \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

// Every conversion gets the same unchanged text, so a pair of opposite ones does not work on each
// other's output.
CONVERSION(EntityToHTML, EntityToHTML(t, Letters(), Names()));
CONVERSION(HTMLToEntity, HTMLToEntity(t, Letters(), Names()));
CONVERSION(EntityToXMLDec, EntityToXMLDec(t, Letters()));
CONVERSION(EntityToXMLHex, EntityToXMLHex(t, Letters()));
CONVERSION(XMLToEntity, XMLToEntity(t, Letters()));
CONVERSION(CodeToHTML, CodeToHTML(t, CodeList()));
CONVERSION(HTMLToCode, HTMLToCode(t, CodeList()));
CONVERSION(CodeToXMLDec, CodeToXMLDec(t, CodeList()));
CONVERSION(CodeToXMLHex, CodeToXMLHex(t, CodeList()));
CONVERSION(XMLToCode, XMLToCode(t, CodeList()));
CONVERSION(QuoteDelBackSlash, QuoteDelBackSlash(t));
CONVERSION(TabToSpace, TabToSpace(t, 4, true));
CONVERSION(SpaceToTab, SpaceToTab(t, 4, true));
CONVERSION(Chop, Chop(t));

BENCHMARK_MAIN();
