/*
 * Default behaviour for an editor view on a text store. Row queries go straight to the store,
 * while replacing a selection and finding a display column are worked out here on top of it.
 * Parsers register themselves in a list without duplicates, and the destructor tells those still
 * registered that the view is going away.
 */
#include "quillopane_view.h"
#include "text_store.h"
#include "quillopane_parser.h"
#include "macro_keywords.h"
#include "qp_settings.h"
#include "platform/codepage.h"
#include <algorithm>

int32_t TQuillopaneView::LineFromChar(int32_t position)
{
    return Store().RowFromChar(position);
}

int32_t TQuillopaneView::LineIndex(int32_t line)
{
    return Store().RowStart(line);
}

bool TQuillopaneView::CharIsInWord(char c)
{
    return c == '\'' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

bool TQuillopaneView::CharStartsWord(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

void TQuillopaneView::ReplaceSelection(std::string_view text, int32_t /*group*/)
{
    // The selection may run backwards, so its ends are sorted before use. Deleting comes first and
    // leaves start valid for the insert; replacing 5 to 8 with "ab" puts the caret at 7.
    const int32_t start = std::min(SelectionStart(), SelectionEnd());
    const int32_t end = std::max(SelectionStart(), SelectionEnd());
    if (end > start)
        Store().DeleteText(start, end - start);
    if (!text.empty())
        Store().InsertText(start, text);
    SetSelection(start + int32_t(text.size()), start + int32_t(text.size()));
}

int32_t TQuillopaneView::DisplayColumn(int32_t position)
{
    static const TQP_Settings defaults;
    const TQP_Settings& settings = Settings() ? *Settings() : defaults;
    const TRowPosition at = Store().RowAt(position);
    // After a final CR the position starts a line of its own.
    if (!at.Row || (position - at.RowStart >= at.Row->Length && at.Row->EndsInCR()))
        return 0;
    const int32_t upTo = std::min(position - at.RowStart, at.Row->Length);
    const auto* text = reinterpret_cast<const unsigned char*>(at.Row->Text);
    int32_t column = 0;
    for (int32_t i = 0; i < upTo;) {
        if (text[i] == '\t') {
            column = settings.NextTabColumn(column);
            ++i;
        } else {
            // A UTF-8 sequence takes one column however many bytes it has. Its length is bounded
            // by what is left of the row, and a tab jumps to the next tab stop instead.
            ++column;
            i += Utf8SequenceLength(text + i, size_t(at.Row->Length - i));
        }
    }
    return column;
}

std::unique_ptr<TMacroPickList> TQuillopaneView::CreateMacroPickList(TMacroKeywords& /*owner*/)
{
    return nullptr;
}

TQuillopaneView::~TQuillopaneView()
{
    // The list may shrink while schemes react; take it first.
    const std::vector<TCustomQuillopaneParser*> schemes = std::move(freeNotifies_);
    freeNotifies_.clear();
    for (TCustomQuillopaneParser* scheme : schemes)
        scheme->Notification(this);
}

void TQuillopaneView::FreeNotification(TCustomQuillopaneParser* scheme)
{
    // A second registration would bring a second notice, so duplicates are dropped, as is null.
    if (scheme && std::find(freeNotifies_.begin(), freeNotifies_.end(), scheme) == freeNotifies_.end())
        freeNotifies_.push_back(scheme);
}

void TQuillopaneView::RemoveFreeNotification(TCustomQuillopaneParser* scheme)
{
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), scheme), freeNotifies_.end());
}
