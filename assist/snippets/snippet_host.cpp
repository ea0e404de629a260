#include "snippet_host.h"
#include "assist/webutil/esi_funcs.h"

bool InsertHTMLTag(TSnippetHost& host, const THTMLTagCollectionItem& tag, const std::string& dataDir)
{
    if (!host.HasTextDocument() && tag.Mode != tmActiveScript)
        return false;
    const THTMLTagTexts texts = GetHTMLTagTexts(tag, dataDir);
    if (!texts.Ok)
        return false;
    if (tag.Mode == tmActiveScript) {
        host.RunScriptFile(texts.Begin, tag.ScriptLanguage);
        return true;
    }
    const std::string end = NormalizeLineBreaks(texts.End);
    const std::string text = NormalizeLineBreaks(texts.Begin) + host.GetSelectedText() + end;
    const int start = host.GetSelectionStart();
    host.ReplaceSelection(text);
    host.SetSelectionStart(start + int(text.size() - end.size()));
    host.SetSelectionLength(0);
    return true;
}
