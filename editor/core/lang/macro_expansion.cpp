/*
 * Replaces a typed macro name before the caret with the macro's text, as one edit in the view. The
 * kind of list decides which event sees the text first, and for auto-replace that event is
 * followed by a check that can end the call before anything changes. After that the name is
 * selected, the text is normalised, indented and stripped of its caret marker, and the selection
 * is replaced. The order matters because each offset is counted on the text as the earlier steps
 * left it.
 */
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include <algorithm>

namespace {

constexpr int32_t kTemplateUndoGroup = 18;

char CharAt(TQuillopaneView& editor, int32_t position)
{
    // Positions outside the text give '\0', which the word checks in ExpandMacro take as no
    // neighbour at all.
    if (position < 0 || position >= editor.Store().TextLength())
        return '\0';
    return CreateEdStreamAt(&editor, position)->CurChar();
}

} // namespace

void ExpandMacro(TQuillopaneView& editor, TMacroKeywords& list, const std::string& name, std::string text)
{
    if (dynamic_cast<TCodeTemplates*>(&list))
        editor.TemplateEvent(name, text);
    if (dynamic_cast<TAutoReplace*>(&list)) {
        const int32_t caret = editor.CaretPosition();
        // With "teh" typed and the caret at 10, nameStart is 7, so the neighbours looked at are
        // positions 6 and 10.
        const int32_t nameStart = caret - int32_t(name.size());
        bool allowed = true;
        const char after = CharAt(editor, caret);
        if (!name.empty() && editor.CharIsInWord(name.back()) && after && editor.CharIsInWord(after))
            allowed = false;
        const char before = CharAt(editor, nameStart - 1);
        if (!text.empty() && editor.CharStartsWord(text[0]) && before && editor.CharIsInWord(before))
            allowed = false;
        auto stream = CreateEdStreamAt(&editor, caret);
        editor.AutoReplaceEvent(*stream, allowed, text, name);
        if (!allowed)
            return;
    }

    int32_t start = std::min(editor.SelectionStart(), editor.SelectionEnd());
    // The typed name is selected so that ReplaceSelection overwrites it: start 10 and a
    // three-letter name select 7 to 10. ExpandChosen passes an empty name, which leaves its own
    // selection as it is.
    if (start >= int32_t(name.size()) && !name.empty()) {
        editor.SetSelection(start - int32_t(name.size()), start);
        start -= int32_t(name.size());
    }

    text = NormalizeTextForStore(text);
    if (list.Switches().IndentLines && !text.empty()) {
        const std::string indent(size_t(std::max(0, editor.DisplayColumn(start))), ' ');
        if (!indent.empty()) {
            std::string indented;
            for (char c : text) {
                indented += c;
                // Normalised text breaks lines at '\r', so the indent follows each one; the first
                // line already stands at that column.
                if (c == '\r')
                    indented += indent;
            }
            text.swap(indented);
        }
    }
    int32_t marker = -1;
    if (list.Switches().CaretMarker) {
        // Searched after indenting, so the offset includes the added spaces: "a\r|b" at column 4
        // gives 6.
        const size_t bar = text.find('|');
        if (bar != std::string::npos) {
            text.erase(bar, 1);
            marker = int32_t(bar);
        }
    }
    editor.ReplaceSelection(text, kTemplateUndoGroup);
    if (marker >= 0)
        editor.SetSelection(start + marker, start + marker);
}
