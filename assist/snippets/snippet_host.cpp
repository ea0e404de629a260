/*
 * Applies a tag to the host, either picked directly or found by its mnemonic. Both ways get the
 * texts from GetHTMLTagTexts and ask TagScriptEngine for an engine: a non-empty name means that
 * Begin is a script path to run, an empty one that the texts go into the document through
 * PutTexts. PutTexts works on the host's current selection, so that has to be set beforehand.
 */
#include "snippet_host.h"
#include "assist/webutil/esi_funcs.h"
#include "platform/strutil.h"

namespace {

// The texts replace the host's selection; the caret goes before the end text, which counts a line break
// as one character like the host's positions.
void PutTexts(TSnippetHost& host, const THTMLTagTexts& texts, const std::string& selected)
{
    // Normalized apart from the rest because its length in the inserted form is needed for the
    // caret.
    const std::string end = NormalizeLineBreaks(texts.End);
    const std::string text = NormalizeLineBreaks(texts.Begin) + selected + end;
    // Read before the replacement, which may move the selection.
    const int start = host.GetSelectionStart();
    host.ReplaceSelection(text);
    // With start 10, "<b>", the selection "hi" and "</b>", the text has 9 characters and the end
    // 4, so the caret goes to 15, right after "hi".
    host.SetSelectionStart(start + int(text.size() - end.size()));
    host.SetSelectionLength(0);
}

} // namespace

std::string TagScriptEngine(const THTMLTagCollectionItem& tag)
{
    switch (tag.Mode) {
    case tmActiveScript: return tag.ScriptLanguage.empty() ? "ActivePHP" : tag.ScriptLanguage;
    case 3: return "JScript";
    case 4: return "VBScript";
    default: return {};
    }
}

bool InsertHTMLTag(TSnippetHost& host, const THTMLTagCollectionItem& tag, const std::string& dataDir)
{
    const std::string engine = TagScriptEngine(tag);
    // A script can run without a text document. Testing this before the texts are fetched avoids
    // reading a file, and perhaps reporting an error, for nothing.
    if (!host.HasTextDocument() && engine.empty())
        return false;
    const THTMLTagTexts texts = GetHTMLTagTexts(tag, dataDir);
    if (!texts.Ok)
        return false;
    if (!engine.empty()) {
        host.RunScriptFile(texts.Begin, engine);
        return true;
    }
    PutTexts(host, texts, host.GetSelectedText());
    return true;
}

bool ExpandMnemonic(TSnippetHost& host, const THTMLPageCollection& pages, const std::string& word, int start,
                    int end, const std::string& dataDir)
{
    // Without this, an empty word would match the first tag that has no mnemonic.
    if (word.empty())
        return false;
    for (int p = 0; p < pages.Count(); ++p) {
        const THTMLTagCollection& tags = pages.GetItem(p).HTMLTags();
        for (int t = 0; t < tags.Count(); ++t) {
            const THTMLTagCollectionItem& tag = tags.GetItem(t);
            // Only Steno is lowered here, so word must already be in small letters to match.
            if (LowerCaseAscii(tag.Steno) != word)
                continue;
            const THTMLTagTexts texts = GetHTMLTagTexts(tag, dataDir);
            // A tag whose file gives no texts does not end the search; a later tag with the same
            // mnemonic can still apply.
            if (!texts.Ok)
                continue;
            // The first tag that gives its texts is the one: a second would replace a word no longer there.
            if (const std::string engine = TagScriptEngine(tag); !engine.empty()) {
                host.RunScriptFile(texts.Begin, engine);
            } else if (host.HasTextDocument()) {
                // Selects the typed word so that PutTexts replaces it: a word at 5..8 gives start
                // 5 and length 3. The empty selected text keeps the word out of the result.
                host.SetSelectionStart(start);
                host.SetSelectionLength(end - start);
                PutTexts(host, texts, {});
            }
            return true;
        }
    }
    return false;
}
