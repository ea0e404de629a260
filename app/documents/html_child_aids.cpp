// The text window's editing aids: the tag at the caret for the tag inspector, tag completion, entities for
// accented letters, mnemonics, escaped quotes, colour values, style blocks and sheets in the outside CSS
// editor, edit-side includes and the PHP function at the caret. The scans are in aids/text_aids.h.
#include "app/documents/aids/text_aids.h"
#include "app/documents/document_host.h"
#include "app/documents/html_child_form.h"
#include "assist/cssbridge/topstyle_integration.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "platform/gui/key_event_map.h"
#include "platform/virtual_keys.h"
#include "settings/internal_options.h"
#include "settings/manual_options.h"
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The accented letters and their entity names are built in.
const TInternalOptions& BuiltInTables()
{
    static const TInternalOptions tables;
    return tables;
}

bool IsFolder(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_directory(name, ec);
}

bool IsFile(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

bool IsSnippetKey(const TSnippetKeys& keys, uint16_t key, TShiftState shift)
{
    if (shift & ssShift)
        return (key == VK_RETURN && keys.ShiftEnter) || (key == VK_SPACE && keys.ShiftSpace);
    return (shift & ssCtrl) && key == VK_RETURN && keys.CtrlEnter;
}

// The scheme's language and the name of the style that paints the character at offset; both empty
// without a scheme.
struct TStyleAt {
    std::string Language, Style;
};

TStyleAt StyleAt(TQuillopane& editor, int32_t offset)
{
    const TQP_Settings* settings = editor.Settings();
    if (!settings || settings->LanguageName().empty())
        return {};
    const uint8_t style = settings->GetStyleIndex(editor.TokenAt(offset));
    for (int n = 1; n <= TQP_Settings::kEditableStyles; ++n) {
        const TQP_EditableStyle e = settings->GetEditableStyle(n);
        if (!e.Name.empty() && e.StyleIndex == style)
            return {settings->LanguageName(), e.Name};
    }
    return {settings->LanguageName(), {}};
}

bool HasWord(const std::string& text, const char* word)
{
    return LowerCaseAscii(text).find(word) != std::string::npos;
}

char CharAt(TQuillopane& editor, int32_t offset)
{
    const std::string c = editor.Store().GetText(offset, 1);
    return c.empty() ? '\0' : c[0];
}

// The quote that opens the string the character at offset stands in, over the runs of that string
// (a PHP string is split where it holds a variable), or 0 when it stands in none.
char StringQuoteAt(TQuillopane& editor, int32_t offset)
{
    constexpr int kMaxRuns = 8;
    for (int run = 0; run < kMaxRuns && offset >= 0 && HasWord(StyleAt(editor, offset).Style, "string"); ++run) {
        int32_t start = offset;
        std::string text;
        editor.GetTokenTextAt(offset, start, text);
        for (int32_t at : {start, start - 1}) {
            const char c = CharAt(editor, at);
            if (at >= 0 && (c == '"' || c == '\''))
                return c;
        }
        offset = start - 1;
    }
    return 0;
}

// The ">" at offset ends the start tag of a script or a style block: what follows is code.
bool EndsCodeBlockTag(TQuillopane& editor, int32_t offset)
{
    const int32_t from = std::max(0, offset - kTagTextLimit);
    const std::string before = LowerCaseAscii(editor.Store().GetText(from, offset - from));
    const size_t open = before.rfind('<');
    if (open == std::string::npos)
        return false;
    const std::string name = before.substr(open + 1, before.find_first_of(" \t\r\n/", open + 1) - open - 1);
    return name == "script" || name == "style";
}

// Text before offset (read back at most kCodeBlockScan bytes) lies inside a <script> or <style> block:
// the PHP scheme shows the text outside PHP plain, so its code blocks are found by their tags.
bool InsideCodeBlock(TQuillopane& editor, int32_t offset)
{
    constexpr int32_t kCodeBlockScan = 256 * 1024;
    const int32_t from = std::max(0, offset - kCodeBlockScan);
    const std::string before = LowerCaseAscii(editor.Store().GetText(from, offset - from));
    size_t last = std::string::npos;
    bool opens = false;
    for (const char* name : {"<script", "</script", "<style", "</style"}) {
        const size_t length = std::char_traits<char>::length(name);
        for (size_t at = before.rfind(name); at != std::string::npos; at = at ? before.rfind(name, at - 1) : std::string::npos) {
            const size_t end = at + length;
            if (end < before.size() && std::string_view(" \t\r\n>/").find(before[end]) == std::string_view::npos)
                continue; // "<scripts", "<styles": other names
            if (last == std::string::npos || at > last) {
                last = at;
                opens = name[1] != '/';
            }
            break;
        }
    }
    // Inside the start tag itself the caret is in the tag's attributes, not in code yet.
    return opens && before.find('>', last) != std::string::npos;
}

} // namespace

bool THTMLChildForm::TypingHTMLText()
{
    // A blank line goes on with what stands before it.
    int32_t at = Editor->CaretPosition() - 1;
    constexpr int32_t kMaxLineBreaks = 4096;
    for (int32_t n = 0; at >= 0 && n < kMaxLineBreaks && (CharAt(*Editor, at) == '\r' || CharAt(*Editor, at) == '\n');
         ++n)
        --at;
    const TStyleAt style = at >= 0 ? StyleAt(*Editor, at) : TStyleAt{};
    const std::string language = style.Language.empty() && Editor->Settings() ? Editor->Settings()->LanguageName()
                                                                              : style.Language;
    std::vector<std::string> texts;
    if (language.empty() || SameTextAscii(language, "HTML"))
        texts = {"Text", "Attribute value", "Entity"};
    else if (SameTextAscii(language, "PHP"))
        texts = {"Text outside PHP"};
    else
        return false;
    // The start of the text, and a text without a scheme, are HTML text.
    if (at < 0 || style.Language.empty())
        return true;
    const bool text =
        std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return SameTextAscii(t, style.Style); }) ||
        // Right after a tag (or "?>") comes text, unless the tag opens a script or a style block.
        (CharAt(*Editor, at) == '>' && HasWord(style.Style, "tag") && !EndsCodeBlockTag(*Editor, at));
    return text && (!SameTextAscii(language, "PHP") || !InsideCodeBlock(*Editor, Editor->CaretPosition()));
}

// ---- the tag at the caret ----

void THTMLChildForm::ReadTagAtCaret()
{
    std::string tag;
    if (Editor->Store().TextLength() > 0 && Options().HTMLTagInspector && TagInspector) {
        try {
            tag = PageToText(TagTextAtCaret(*Editor), Editor->Store().CodePage());
        } catch (const std::exception&) {
            tag.clear();
        }
    }
    if (tag == TagText)
        return;
    TagText = tag;
    TagStringQuote = 0;
    if (!tag.empty()) {
        try {
            TagStringQuote = StringQuoteAt(*Editor, TagBoundsAtCaret(*Editor).Start);
        } catch (const std::exception&) {
            TagStringQuote = 0;
        }
    }
    if (TDocumentHost* host = DocumentHost())
        host->CaretTagChanged(TagText);
}

void THTMLChildForm::ReplaceTagAtCaret(const std::string& text)
{
    const std::string read = TagText;
    TagText = text;
    const TTextRange bounds = TagBoundsAtCaret(*Editor);
    // The inspector's edit belongs to the tag it was given: after another edit or in another window it
    // would replace whatever stands at the caret now.
    if (bounds.Length() <= 0 ||
        PageToText(Editor->Store().GetText(bounds.Start, bounds.Length()), Editor->Store().CodePage()) != read)
        return;
    if (text != read) {
        Editor->SetSel(bounds.Start, bounds.End, false);
        Editor->SetSelText(NormalizeTextForStore(text));
    }
    Editor->SetSel(bounds.Start, bounds.Start, true);
}

void THTMLChildForm::Act_SelHtmlTagExecute()
{
    if (Editor->Store().TextLength() < 3)
        return;
    const TTextRange bounds = TagBoundsAtCaret(*Editor);
    if (bounds.Length() > 1)
        Editor->SetSel(bounds.Start, bounds.End, true);
}

void THTMLChildForm::EditorTripleClick(TCustomQuillopane&, QPoint, int32_t charOffset)
{
    Editor->SetSel(charOffset, charOffset, false);
    Act_SelHtmlTagExecute();
}

// ---- typing ----

bool THTMLChildForm::CompleteTag(QKeyEvent& greater)
{
    if (!Options().XMLCompleteTags || Editor->CaretPosition() <= 0 || !TagCompletion)
        return false;
    TTagCompletionSettings settings;
    settings.Mode = Options().XMLCompleteTagsMode;
    settings.SingleTags = Options().XMLSingleTags;
    settings.AllowSingles = Options().XMLAllowSingles;
    TTagCompletion completion;
    try {
        completion = CompleteTagAtCaret(*Editor, settings);
    } catch (const std::exception&) {
        return false;
    }
    if (completion.Text.empty())
        return false;
    // What completion adds and the ">" typed into it are one undo step: an undo never leaves the end tag
    // without the ">" the user typed.
    Editor->BeginUndoGroup(ugDocument);
    struct End {
        TQuillopane& editor;
        ~End() { editor.EndUndoGroup(ugDocument); }
    } end{*Editor};
    const int32_t caret = Editor->CaretPosition();
    Editor->SetSel(caret, caret, false);
    Editor->SetSelText(completion.Text);
    if (completion.CaretBefore)
        Editor->SetSel(caret, caret, true);
    Redispatch(greater);
    return true;
}

bool THTMLChildForm::Redispatch(QEvent& replacement)
{
    redispatching_ = true;
    QCoreApplication::sendEvent(Editor, &replacement);
    redispatching_ = false;
    return true;
}

namespace {

// The text with each accented letter replaced by its entity; "" when none was.
std::string ReplaceAccentedLetters(const QString& typed, bool numeric)
{
    const TInternalOptions& tables = BuiltInTables();
    std::string replaced;
    bool any = false;
    for (char32_t code : typed.toUcs4()) {
        const std::string entity = EntityForCharacter(code, numeric, tables.AccentedLetters, tables.EntityNames);
        any = any || !entity.empty();
        replaced += entity.empty() ? QStringToBytes(QString::fromUcs4(&code, 1)) : entity;
    }
    return any ? replaced : std::string();
}

} // namespace

bool THTMLChildForm::EditorKeyPress(QKeyEvent& event)
{
    uint16_t key = 0;
    TShiftState shift = 0;
    KeyEventToVirtualKey(event, key, shift);
    TDocumentHost* host = DocumentHost();
    // Key down.
    std::string entity;
    if (host && IsSnippetKey(host->SnippetShortcutKeys(), key, shift)) {
        SwallowKey = true;
    } else {
        if (Options().ReplaceEntities)
            entity = ReplaceAccentedLetters(event.text(), Options().EntitesToXML);
        // Only HTML takes entities: in code, its strings and comments a letter stays a letter.
        if (!entity.empty() && !TypingHTMLText())
            entity.clear();
        if (key == VK_TAB && shift == 0 && Editor->GetSel().Anchor != Editor->GetSel().Caret)
            IndentOnTab = true;
    }
    // Key press.
    if (!entity.empty()) {
        // As a key without a virtual key the editor's bindings pass it by and it types its text.
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, BytesToQString(entity));
        return Redispatch(typed);
    }
    if (SwallowKey && (key == VK_RETURN || key == VK_SPACE)) {
        Editor->KeyDown(key, shift);
        return true;
    }
    if (event.text() == QLatin1String(">") && CompleteTag(event))
        return true;
    if (IndentOnTab && key == VK_TAB) {
        act_edit_indent();
        return true;
    }
    return false;
}

void THTMLChildForm::EditorKeyUp()
{
    SwallowKey = false;
    IndentOnTab = false;
}

bool THTMLChildForm::EditorInputMethod(QInputMethodEvent& event)
{
    if (!Options().ReplaceEntities || event.commitString().isEmpty())
        return false;
    const std::string entity = ReplaceAccentedLetters(event.commitString(), Options().EntitesToXML);
    if (entity.empty() || !TypingHTMLText())
        return false;
    QInputMethodEvent typed(event.preeditString(), event.attributes());
    typed.setCommitString(BytesToQString(entity), event.replacementStart(), event.replacementLength());
    return Redispatch(typed);
}

void THTMLChildForm::Act_StenoExecute()
{
    const TMnemonicWord word = MnemonicWordAtCaret(*Editor);
    if (word.Word.empty())
        return;
    if (TDocumentHost* host = DocumentHost())
        host->ExpandMnemonic(this, word.Word, word.Range.Start, word.Range.End);
}

// ---- commands ----

void THTMLChildForm::EscapeQuotes(int32_t first, int32_t last)
{
    std::vector<int32_t> quotes;
    try {
        quotes = QuotesToEscape(*Editor, first, last);
    } catch (const std::exception&) {
        return;
    }
    // No caret walk and no events between the edits: each backslash goes in where it belongs, from the
    // last quote to the first. A line marker stays at its line's start, which moves by the backslashes
    // before it; on a line that starts with a quote the store would move it past the line's first one.
    TTextStore& store = Editor->Store();
    std::vector<std::pair<TQP_BreakpointData*, int32_t>> markers;
    for (TQP_Breakpoints* list : {&store.Breakpoints(), static_cast<TQP_Breakpoints*>(&store.CodeBreak())})
        for (int i = 0; i < list->Count(); ++i) {
            const int32_t start = list->Item(i)->Offset;
            const auto before = std::count_if(quotes.begin(), quotes.end(), [start](int32_t q) { return q < start; });
            markers.emplace_back(list->Item(i), start + int32_t(before));
        }
    Editor->BeginUndoGroup(ugDocument);
    Editor->Lines().BeginUpdate();
    bulkEdit_ = true;
    try {
        for (int32_t at : quotes) {
            Editor->SetSel(at, at, false);
            Editor->ReplaceSelection("\\");
        }
    } catch (const std::exception&) {
    }
    bulkEdit_ = false;
    for (const auto& [marker, offset] : markers)
        marker->Offset = offset;
    Editor->Lines().EndUpdate();
    Editor->EndUndoGroup(ugDocument);
    AdjustGutter();
    const int32_t caret = std::max(last - 1, 0);
    Editor->SetSel(caret, caret, true);
    Editor->ScrollCaretIntoView(caret);
    RefreshDocumentState();
}

void THTMLChildForm::InsertColor(const std::string& color)
{
    if (color.empty())
        return;
    const int32_t caret = Editor->CaretPosition();
    Editor->SetSel(caret, caret, false);
    TTextRange value{caret, caret};
    try {
        value = ColorValueAtCaret(*Editor);
    } catch (const std::exception&) {
    }
    Editor->SetSel(value.Start, value.End, false);
    Editor->SetSelText(NormalizeTextForStore(color));
}

void THTMLChildForm::EditStyleBlock()
{
    const int32_t caret = Editor->CaretPosition();
    if (caret <= 0)
        return;
    std::optional<TTextRange> block;
    try {
        block = StyleBlockAtCaret(*Editor);
    } catch (const std::exception&) {
    }
    if (block) {
        Editor->SetSel(block->Start, block->End, true);
        TStyleBlockParts parts = SplitStyleBlock(GetSelectedText());
        TDocumentHost* host = DocumentHost();
        if (TTopStyleBridge* bridge = host ? host->TopStyle() : nullptr)
            if (bridge->TopStyleEditBlock(parts.Sheet, this))
                SetSelectedText(JoinStyleBlock(parts.Head, parts.Sheet));
    }
    Editor->SetSel(caret, caret, true);
}

void THTMLChildForm::EditLinkedStyleSheet()
{
    const std::string href = LinkedStyleSheetHref(GetDocumentText());
    if (href.empty())
        return;
    TDocumentHost* host = DocumentHost();
    const std::string folder = IsFolder(FilePath()) ? FilePath() : host ? host->CurrentBrowserDir() : std::string();
    const std::string sheet = ResolveRelativeUrl(AddTrailingDelimiter(BackslashToSlash(folder)), href);
    if (!IsFile(sheet)) {
        Dialogs().MessageDlgFmt("File \"%s\" not Found!", {sheet}, mtInformation, Btn(mbCancel), 0);
        return;
    }
    if (TTopStyleBridge* bridge = host ? host->TopStyle() : nullptr)
        bridge->TopStyleEditSheet(sheet);
    else if (host)
        host->OpenFiles({sheet});
}

int THTMLChildForm::RefreshIncludes(std::string& text)
{
    return EsiUpdateDates(text) + EsiIncludeFiles(text, FilePath());
}

bool THTMLChildForm::PHPFunctionAtCaret()
{
    const int32_t caret = Editor->CaretPosition();
    if (!PHPScheme || caret <= 0)
        return false;
    const uint8_t token = Editor->TokenAt(caret);
    if (token != 110 && token != 111)
        return false;
    int32_t start = 0;
    std::string name;
    Editor->GetTokenTextAt(caret, start, name);
    TDocumentHost* host = DocumentHost();
    return host && host->ShowPHPFunctionByName(name);
}

void THTMLChildForm::ShowContextHelp()
{
    TDocumentHost* host = DocumentHost();
    if (host && Profile && (PHPFunctionAtCaret() || host->TagHelpHasTag()))
        host->ShowPHPHelper();
}
