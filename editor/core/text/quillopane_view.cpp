/*
 * Gives the default behaviour of an editor view on top of its store: row queries, word rules,
 * replacing a selection and display columns. It also keeps the list of users to be told when the
 * view goes away; each user is in it once.
 */
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/tab_stops.h"
#include "editor/core/text/text_store.h"
#include <algorithm>

int32_t TQuillopaneView::LineFromChar(int32_t position) const
{
    return Store().RowFromChar(position);
}

int32_t TQuillopaneView::LineIndex(int32_t line) const
{
    return Store().RowStart(line);
}

bool TQuillopaneView::CharIsInWord(char c) const
{
    return c == '\'' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

bool TQuillopaneView::CharStartsWord(char c) const
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Both ends are read before the store changes, because an edit may move the selection. The old
// text goes first, so the new text goes in at the same start.
void TQuillopaneView::ReplaceSelection(std::string_view text, int32_t /*group*/)
{
    const int32_t start = std::min(SelectionStart(), SelectionEnd());
    const int32_t end = std::max(SelectionStart(), SelectionEnd());
    if (end > start)
        Store().DeleteText(start, end - start);
    if (!text.empty())
        Store().InsertText(start, text);
    SetSelection(start + int32_t(text.size()), start + int32_t(text.size()));
}

int32_t TQuillopaneView::DisplayColumn(int32_t position) const
{
    return DisplayColumnAt(Store(), position, TTabStops());
}

// The derived part is already destroyed here, so a user must not call pure virtual methods such as
// Store on the pointer it gets.
TQuillopaneView::~TQuillopaneView()
{
    // The list may shrink while schemes react; take it first.
    const std::vector<TEditorUser*> users = std::move(freeNotifies_);
    freeNotifies_.clear();
    for (TEditorUser* user : users)
        user->Notification(this);
}

void TQuillopaneView::FreeNotification(TEditorUser* scheme)
{
    if (scheme && std::find(freeNotifies_.begin(), freeNotifies_.end(), scheme) == freeNotifies_.end())
        freeNotifies_.push_back(scheme);
}

void TQuillopaneView::RemoveFreeNotification(TEditorUser* scheme)
{
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), scheme), freeNotifies_.end());
}
