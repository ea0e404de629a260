// The editing aids' scans over random text, caret and selection: results lie within the text, and the
// quotes to escape give back the text with backslashes added and nothing else.
#include "app/documents/aids/text_aids.h"
#include "editor/core/text/plain_store_view.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void CheckAt(bool ok, int line)
{
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
// A macro, so that __LINE__ is the line of the failed check and not one inside CheckAt.
#define Check(ok) CheckAt(ok, __LINE__)

// Empty ranges pass, also one at the very end of the text, where Start and End both equal length.
bool Within(const TTextRange& range, int32_t length)
{
    return range.Start >= 0 && range.Start <= range.End && range.End <= length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const unsigned caretSeed = data[0] | (data[1] << 8), firstSeed = data[2] | (data[3] << 8);
    const unsigned lastSeed = data[4] | (data[5] << 8);
    const std::string raw(reinterpret_cast<const char*>(data + 6), size - 6);
    TPlainStoreView view;
    view.SetRawText(raw);
    // The results are positions in the store's text, which need not equal the raw bytes, so the
    // checks measure against what the store gives back.
    const std::string text = view.Store().GetText();
    const int32_t length = int32_t(text.size());
    view.SetCaret(int32_t(caretSeed % (length + 1)));

    Check(Within(TagBoundsAtCaret(view), length));
    const std::string tag = TagTextAtCaret(view);
    Check(tag.size() <= size_t(kTagTextLimit) + 2);
    Check(tag.empty() || tag[0] == '<');
    const TTagCompletion completion = CompleteTagAtCaret(view, {int32_t(caretSeed % 3), {"br", "img"}, true});
    // Four outcomes are allowed: nothing, the two slash forms, or a closing tag with at least one
    // character of name, such as "</b>" with its 4 characters.
    Check(completion.Text.empty() || completion.Text == "/" || completion.Text == " /" ||
          (completion.Text.size() > 3 && completion.Text.compare(0, 2, "</") == 0 && completion.Text.back() == '>'));
    const TMnemonicWord word = MnemonicWordAtCaret(view);
    Check(word.Word.empty() || (Within(word.Range, length) && word.Range.Length() == int32_t(word.Word.size())));
    const TTextRange color = ColorValueAtCaret(view);
    // Either an empty range or '#' with six characters after it.
    Check(Within(color, length) && (color.Length() == 0 || (color.Length() == 7 && text[size_t(color.Start)] == '#')));
    if (const std::optional<TTextRange> block = StyleBlockAtCaret(view)) {
        Check(Within(*block, length) && text[size_t(block->End - 1)] == '>');
        const TStyleBlockParts parts = SplitStyleBlock(text.substr(size_t(block->Start), size_t(block->Length())));
        Check(parts.Head.size() + parts.Sheet.size() <= size_t(block->Length()));
    }
    const std::string href = LinkedStyleSheetHref(raw);
    Check(href.size() <= raw.size());

    // Escaping: each position is a quote, last first, and the text with a backslash before each is the
    // text with only backslashes added.
    const int32_t first = int32_t(firstSeed % (length + 2)), last = int32_t(lastSeed % (length + 2));
    const std::vector<int32_t> quotes = QuotesToEscape(view, std::max(first, last), std::min(first, last));
    std::string escaped = text;
    for (size_t i = 0; i < quotes.size(); ++i) {
        Check(quotes[i] >= 0 && quotes[i] < length && text[size_t(quotes[i])] == '"');
        // Strictly falling positions mean no quote comes twice, and inserting from the back leaves
        // the positions still to come valid.
        Check(i == 0 || quotes[i] < quotes[i - 1]);
        escaped.insert(size_t(quotes[i]), 1, '\\');
    }
    Check(escaped.size() == text.size() + quotes.size());
    std::string back;
    for (size_t i = 0, q = quotes.size(); i < escaped.size(); ++i) {
        // Walks the quotes in rising order; each backslash already passed shifts the next by one.
        // Quotes {5, 2} put backslashes at 2 + 0 = 2 and 5 + 1 = 6 of the escaped text.
        if (q > 0 && i == size_t(quotes[q - 1]) + (quotes.size() - q)) {
            Check(escaped[i] == '\\');
            --q;
            continue;
        }
        back += escaped[i];
    }
    Check(back == text);
    return 0;
}
