// The editor's own find and replace: the search messages, the modeless dialogs, find next, replace and
// replace all over the plain search and the editor's regular expressions.
#include "editor/control/quillopane.h"
#include "editor/core/search/re_parser.h"
#include "editor/core/search/search_ed_stream.h"
#include "editor/core/text/ed_stream.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

namespace {

// A modeless find dialog, or with replace its replace form; the buttons call back into the editor.
class TFindReplaceDialog final : public QDialog {
public:
    // Builds both forms from one layout: the replace form gets the second line edit and the two
    // replace buttons, the find form the direction buttons. The members of the other form stay
    // null, which the accessors below test for.
    TFindReplaceDialog(QWidget* owner, bool replace) : QDialog(owner), replace_(replace)
    {
        setWindowTitle(BytesToQString(replace ? Dialogs().Translate("Replace") : Dialogs().Translate("Find")));
        setModal(false);
        auto* grid = new QGridLayout(this);
        findText_ = AddLine(grid, 0, Dialogs().Translate("Fi&nd what:"), "FindText");
        if (replace)
            replaceText_ = AddLine(grid, 1, Dialogs().Translate("Re&place with:"), "ReplaceText");
        wholeWord_ = new QCheckBox(BytesToQString(Dialogs().Translate("Match &whole word only")), this);
        wholeWord_->setObjectName("WholeWord");
        matchCase_ = new QCheckBox(BytesToQString(Dialogs().Translate("Match &case")), this);
        matchCase_->setObjectName("MatchCase");
        grid->addWidget(wholeWord_, 2, 0, 1, 2);
        grid->addWidget(matchCase_, 3, 0, 1, 2);
        if (!replace) {
            up_ = new QRadioButton(BytesToQString(Dialogs().Translate("&Up")), this);
            up_->setObjectName("Up");
            down_ = new QRadioButton(BytesToQString(Dialogs().Translate("&Down")), this);
            down_->setObjectName("Down");
            down_->setChecked(true);
            grid->addWidget(up_, 4, 0);
            grid->addWidget(down_, 4, 1);
        }
        auto* buttons = new QVBoxLayout;
        grid->addLayout(buttons, 0, 2, 5, 1);
        // The callbacks are looked up when a button is clicked, so the editor can assign them
        // after construction, and an unassigned one makes the click do nothing. As the default
        // button this one also answers Enter.
        AddButton(buttons, Dialogs().Translate("&Find Next"), "FindNext", [this] { if (OnFind) OnFind(); })->setDefault(true);
        if (replace) {
            AddButton(buttons, Dialogs().Translate("&Replace"), "Replace", [this] { if (OnReplace) OnReplace(false); });
            AddButton(buttons, Dialogs().Translate("Replace &All"), "ReplaceAll", [this] { if (OnReplace) OnReplace(true); });
        }
        // Closing hides the dialog without deleting it, so its text and check marks are still
        // there for a later FindNext.
        AddButton(buttons, Dialogs().Translate("Cancel"), "Cancel", [this] { close(); });
        buttons->addStretch();
    }

    std::string FindText() const { return QStringToBytes(findText_->text()); }
    std::string ReplaceText() const { return replaceText_ ? QStringToBytes(replaceText_->text()) : std::string(); }
    // Match case, whole word and backwards as search flags.
    uint32_t Flags() const
    {
        // The replace form has no direction buttons, so its flags lack qfBackwards and its
        // searches run forwards.
        return (matchCase_->isChecked() ? qfMatchCase : 0) | (wholeWord_->isChecked() ? qfWholeWord : 0) |
               (up_ && up_->isChecked() ? qfBackwards : 0);
    }
    void Set(const std::string& text, uint32_t flags)
    {
        findText_->setText(BytesToQString(text));
        matchCase_->setChecked(flags & qfMatchCase);
        wholeWord_->setChecked(flags & qfWholeWord);
        if (up_) {
            up_->setChecked(flags & qfBackwards);
            down_->setChecked(!(flags & qfBackwards));
        }
    }
    bool IsReplace() const { return replace_; }

    std::function<void()> OnFind;
    std::function<void(bool all)> OnReplace;

private:
    // The caption is the edit's buddy, so the shortcut letter marked by & in the label moves the
    // focus into the edit.
    QLineEdit* AddLine(QGridLayout* grid, int row, const std::string& label, const char* name)
    {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        auto* caption = new QLabel(BytesToQString(label), this);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    }
    template <class F>
    QPushButton* AddButton(QVBoxLayout* box, const std::string& text, const char* name, F&& f)
    {
        auto* button = new QPushButton(BytesToQString(text), this);
        button->setObjectName(name);
        // The dialog is the context object of the connection, so the callback is dropped together
        // with the dialog.
        connect(button, &QPushButton::clicked, this, std::forward<F>(f));
        box->addWidget(button);
        return button;
    }

    bool replace_;
    QLineEdit* findText_ = nullptr;
    QLineEdit* replaceText_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
};

// One match to replace: where it lies in the text before any replacement, and what takes its place.
struct TPendingReplacement {
    // End is the offset just past the match; Start equal to End is an empty match, which a regular
    // expression can give.
    int32_t Start, End;
    std::string Text;
};

} // namespace

// The engine hands out positions into the search stream (a reference to the engine is 0xC0B's result, and
// its sub-expressions are read through the stream afterwards), so the stream lives as long as the state.
namespace {

// A pattern as the document's bytes, so that it matches what the text shows; one the page cannot hold
// stays as typed and matches nothing there.
std::string PageText(const TTextStore& doc, const std::string& text)
{
    std::optional<TPageBytes> bytes = TextToPage(text, doc.CodePage(), false);
    return bytes ? std::move(*bytes).TakeBytes() : text;
}

} // namespace

// What the searches of one editor share between calls: the last request, both dialogs, and the
// stream and compiled pattern of the engine. Parser is declared after Stream and is therefore
// destroyed before the stream it reads from.
struct TCustomQuillopane::TFindState {
    explicit TFindState(TQuillopaneView* editor) : Stream(editor) {}
    // The stream placed at offset; rows may have changed since the last search.
    TEdStream& StreamAt(int32_t offset)
    {
        Stream.Place(offset);
        return Stream;
    }
    std::string LastText;
    uint32_t LastFlags = 0;
    // Kept here because the dialogs have no control for it: the call that opens a dialog sets it,
    // and FindNext and ReplaceEvent add it back to the dialog's flags.
    bool RegExpr = false;
    // Start of the match selected last, or -1 after a dialog was opened. No selection starts at
    // -1, so the first FindNext after that does not step.
    int32_t LastMatch = -1;
    // The editor owns the dialogs as their parent; these pointers turn null if a dialog is
    // destroyed first.
    QPointer<TFindReplaceDialog> Find;
    QPointer<TFindReplaceDialog> Replace;
    TSkipTable Skip;
    TEdStream Stream;
    TREParser Parser;
};

// The state is made on the first search, so the const queries below must test find_ themselves and
// take null as no dialog.
TCustomQuillopane::TFindState& TCustomQuillopane::FindState()
{
    if (!find_)
        find_ = std::make_shared<TFindState>(this);
    return *find_;
}

QDialog* TCustomQuillopane::FindDialog() const
{
    return find_ && find_->Find && find_->Find->isVisible() ? find_->Find.data() : nullptr;
}

QDialog* TCustomQuillopane::ReplaceDialog() const
{
    return find_ && find_->Replace && find_->Replace->isVisible() ? find_->Replace.data() : nullptr;
}

namespace {

// A handler in OnSearchFail replaces the message box, so an application can report the failure in
// its own way.
void ShowNotFound(TCustomQuillopane& e, const std::string& text)
{
    if (e.OnSearchFail)
        e.OnSearchFail(e, text);
    else
        Dialogs().MessageDlgFmt("Search string \"%s\" not found.", {text}, mtInformation, Btn(mbOK), 0);
}

// Shows the message, the pattern and a ^ under the faulty character. The error position counts
// from 1: position 4 gives three blanks and puts the mark under the fourth character, while 0 is
// held at no blanks.
void ShowPatternError(const TREParser& parser, const std::string& pattern)
{
    const int blanks = std::max(0, parser.LastErrorPos() - 1);
    Dialogs().MessageDlg(parser.LastErrorMessage() + "\r\n" + pattern + "\r\n" + std::string(size_t(blanks), ' ') + "^",
                         mtError, Btn(mbOK), 0);
}

} // namespace

// ---- 0xC0B and 0xC0C ----

intptr_t TCustomQuillopane::Find(uint32_t flags, const char* text)
{
    // Works in two ways. Without qfNoDialog it fills and shows the find dialog and returns -1, and
    // the search itself comes later through FindNext. With qfNoDialog it searches at once from the
    // selection, selects the match and returns its start, or the parser's address for a regular
    // expression; -1 means nothing was selected.
    TFindState& st = FindState();
    if (!(flags & qfNoDialog)) {
        st.RegExpr = flags & qfRegExpr;
        const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
        std::string shown;
        // Text given by the caller wins over the selection. A selection is not offered as a
        // regular expression, where its characters could act as operators.
        if (text)
            shown = text;
        else if (start < end && !st.RegExpr)
            shown = doc_->GetText(start, end - start);
        st.LastMatch = -1;
        // Closing the other dialog leaves one visible, the one OpenDialog then picks for FindNext.
        if (st.Replace)
            st.Replace->close();
        SetHideSelection(false);
        if (!st.Find) {
            st.Find = new TFindReplaceDialog(this, false);
            st.Find->OnFind = [this] { FindNext(); };
        }
        st.Find->Set(shown, flags);
        st.Find->show();
        st.Find->activateWindow();
        return -1;
    }

    const int32_t length = doc_->TextLength();
    if (!text || length == 0 || !*text)
        return -1;
    const std::string pattern(text);
    const bool backward = flags & qfBackwards;
    const auto [selStart, selEnd] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    // Nothing is left to search in that direction; the search does not wrap around.
    if ((backward && selStart == 0) || (!backward && selEnd >= length))
        return -1;
    // The search leaves out the selected text: with 10 to 15 selected it starts at 15 going
    // forwards and at 10 going backwards.
    const int32_t from = sel_.Anchor() == sel_.Caret() ? sel_.Caret() : (backward ? selStart : selEnd);
    TEdStream& stream = st.StreamAt(from);
    try {
        if (flags & qfRegExpr) {
            if (!st.Parser.Compile(pattern)) {
                ShowPatternError(st.Parser, pattern);
                return -1;
            }
            if (!st.Parser.MatchStream(&stream, !backward))
                return -1;
            SetSel(st.Parser.MatchStart(), st.Parser.MatchEnd(), true);
            st.LastMatch = st.Parser.MatchStart();
            // The address is that of the parser kept in the state, so the caller reads the match
            // through it before the next search, which compiles and matches in the same object.
            return reinterpret_cast<intptr_t>(&st.Parser);
        }
        int32_t end = 0;
        const int32_t at = SearchEdStream(this, stream, length - 1, st.Skip, flags & qfWholeWord, flags & qfMatchCase,
                                          backward, from, pattern, &end);
        // The plain search reports failure by a position past the last character, not by -1: in a
        // text of 100 characters, a result above 99 means not found.
        if (at > length - 1)
            return -1;
        SetSel(at, end, true);
        st.LastMatch = at;
        return at;
    } catch (const std::exception& error) {
        // An exception from the engine or the stream is shown and counts as no match, so it does
        // not travel on into the caller.
        Dialogs().MessageDlg(error.what(), mtError, Btn(mbOK), 0);
        return -1;
    }
}

// The replace counterpart of the dialog half of Find. A selection fills the search line unless a
// regular expression is asked for, and the replacement line keeps what was typed before.
void TCustomQuillopane::OpenReplaceDialog(uint32_t flags)
{
    TFindState& st = FindState();
    st.RegExpr = flags & qfRegExpr;
    const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    st.LastMatch = -1;
    if (st.Find)
        st.Find->close();
    SetHideSelection(false);
    if (!st.Replace) {
        st.Replace = new TFindReplaceDialog(this, true);
        st.Replace->OnFind = [this] { FindNext(); };
        st.Replace->OnReplace = [this](bool all) { ReplaceEvent(all); };
    }
    st.Replace->Set(start < end && !st.RegExpr ? doc_->GetText(start, end - start) : std::string(), flags);
    st.Replace->show();
    st.Replace->activateWindow();
}

// ---- the dialogs' events ----

namespace {

// Chooses the dialog whose fields drive FindNext: a visible one first, otherwise a hidden one,
// with the replace form preferred in both cases. A find repeated after closing the dialog thus
// still has its text; the result is null if neither was ever made.
TFindReplaceDialog* OpenDialog(QPointer<TFindReplaceDialog>& find, QPointer<TFindReplaceDialog>& replace)
{
    if (replace && replace->isVisible())
        return replace.data();
    if (find && find->isVisible())
        return find.data();
    return replace ? replace.data() : find.data();
}

} // namespace

// Searches once with the fields of the current dialog and selects the match, or reports that there
// is none. It reads the dialog anew at each call, so edits made between two finds take effect.
void TCustomQuillopane::FindNext()
{
    TFindState& st = FindState();
    TFindReplaceDialog* dialog = OpenDialog(st.Find, st.Replace);
    if (!dialog)
        return;
    st.LastText = dialog->FindText();
    st.LastFlags = dialog->Flags() | (st.RegExpr ? qfRegExpr : 0);
    const std::string pattern = PageText(*doc_, st.LastText);
    const bool up = st.LastFlags & qfBackwards;
    const int32_t length = doc_->TextLength();
    const auto [selStart, selEnd] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    // The exits from here on go through this, so a new selection is painted and reported whether
    // or not the search succeeded.
    auto done = [this] {
        DoChange();
    };
    // With the selection already at the end it would search towards, the text counts as not found
    // without a search. An empty pattern ends quietly.
    if (pattern.empty() || length == 0 || (up && selStart == 0) || (!up && selEnd >= length)) {
        if (!pattern.empty())
            ShowNotFound(*this, pattern);
        return done();
    }
    // A repeated find steps one character past the last match, so it is not found again.
    int32_t from = selEnd;
    // Stepping one character, not the whole match, lets overlapping matches be found: with "aa"
    // selected at 4 in a run of a's, the next forward search starts at 5.
    if (selStart == st.LastMatch)
        from = up ? PrevCharPos(selStart) : NextCharPos(selStart);
    TEdStream& stream = st.StreamAt(from);
    if (st.RegExpr) {
        if (!st.Parser.Compile(pattern)) {
            ShowPatternError(st.Parser, pattern);
            return done();
        }
        // An empty match would select nothing, so it is reported as not found. LastError then
        // tells a failure during matching from a plain miss.
        if (st.Parser.MatchStream(&stream, !up) && st.Parser.MatchEnd() > st.Parser.MatchStart()) {
            SetSel(st.Parser.MatchStart(), st.Parser.MatchEnd(), true);
            st.LastMatch = st.Parser.MatchStart();
        } else if (st.Parser.LastError() != reNoError) {
            ShowPatternError(st.Parser, pattern);
        } else {
            ShowNotFound(*this, pattern);
        }
        return done();
    }
    int32_t end = 0;
    const int32_t at = SearchEdStream(this, stream, length - 1, st.Skip, st.LastFlags & qfWholeWord,
                                      st.LastFlags & qfMatchCase, up, from, pattern, &end);
    if (at <= length - 1) {
        SetSel(at, end, true);
        st.LastMatch = at;
    } else {
        ShowNotFound(*this, pattern);
    }
    done();
}

// Replaces in two stages. The Replace button asks about one match after another until the user
// cancels, no match is left or the answer is All. Replace All, or that answer, then collects the
// remaining matches and replaces them in a single undo group.
void TCustomQuillopane::ReplaceEvent(bool all)
{
    TFindState& st = FindState();
    TFindReplaceDialog* dialog = st.Replace.data();
    if (!dialog)
        return;
    // The matches are those of the whole text: the rest of a file still being read comes first.
    if (ReadingRest() && !FinishReading())
        return;
    st.LastText = dialog->FindText();
    st.LastFlags = dialog->Flags() | (st.RegExpr ? qfRegExpr : 0);
    const std::string pattern = PageText(*doc_, st.LastText);
    if (pattern.empty())
        return;
    // The replacement in the page's bytes, as the matches and their sub-expressions are.
    const std::optional<std::string> replacementBytes = DocumentBytes(dialog->ReplaceText());
    // A replacement without a form in the document's bytes ends the event before any text is
    // changed.
    if (!replacementBytes)
        return;
    const std::string& replacement = *replacementBytes;
    const TCodePage page = doc_->CodePage();
    // Compiled once for the whole event; the searches below reuse it. A bad pattern gives a beep
    // for Replace All and the message with the marked position otherwise.
    if (st.RegExpr && !st.Parser.Compile(pattern)) {
        if (all)
            QApplication::beep();
        else
            ShowPatternError(st.Parser, pattern);
        return;
    }
    const bool wholeWord = st.LastFlags & qfWholeWord, matchCase = st.LastFlags & qfMatchCase;
    // The next match at or after from: its start and end, and the replacement it gets.
    auto next = [&](int32_t from, TPendingReplacement& match) {
        // Read again for each search, because the confirmed replacements change the length of the
        // text.
        const int32_t length = doc_->TextLength();
        if (from >= length)
            return false;
        TEdStream& stream = st.StreamAt(from);
        if (st.RegExpr) {
            if (!st.Parser.MatchStream(&stream, true))
                return false;
            // The replacement is expanded at once, while the parser still holds this match; the
            // next search overwrites the sub-expressions it refers to.
            match = {st.Parser.MatchStart(), st.Parser.MatchEnd(), ExpandReplacement(st.Parser, replacement)};
            return true;
        }
        int32_t end = 0;
        const int32_t at =
            SearchEdStream(this, stream, length - 1, st.Skip, wholeWord, matchCase, false, from, pattern, &end);
        if (at > length - 1)
            return false;
        match = {at, end, replacement};
        return true;
    };

    // A selected match is offered first; the search goes on after each answer, never into a replacement.
    int32_t from = std::min(sel_.Anchor(), sel_.Caret());
    bool confirming = !all;
    const QPoint place = dialog->pos() - QPoint(10, 10);
    while (confirming) {
        TPendingReplacement match;
        if (!next(from, match)) {
            if (st.RegExpr && st.Parser.LastError() != reNoError)
                ShowPatternError(st.Parser, pattern);
            else
                ShowNotFound(*this, pattern);
            DoChange();
            return;
        }
        // The selection shows the user which match is meant and is also what ReplaceSelection acts
        // on after a Yes or All.
        SetSel(match.Start, match.End, true);
        st.LastMatch = match.Start;
        const int answer = Dialogs().MessageDlgPosHelpFmt("Replace this occurence of '%s' with '%s' ?",
                                                          {PageToText(pattern, page), PageToText(match.Text, page)},
                                                          mtConfirmation,
                                                          Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | Btn(mbAll), 0,
                                                          place.x(), place.y());
        // Closing the box without an answer counts as Cancel. Replacements already confirmed stay
        // in the text.
        if (answer == mrCancel || answer == mrNone) {
            DoChange();
            return;
        }
        if (answer == mrNo) {
            // An empty match ends where it starts, so the search must move on by a character or it
            // would offer the same place again.
            from = match.End > match.Start ? match.End : NextCharPos(match.End);
            continue;
        }
        ReplaceSelection(TPageBytes(match.Text, page), ugReplace);
        // The caret now stands behind the inserted text, so replacing "a" with "aa" does not find
        // the new letters again.
        from = sel_.Caret();
        if (match.End == match.Start)
            from = NextCharPos(from);
        // The current match has just been replaced, so the collection below begins behind it.
        if (answer == mrAll)
            confirming = false;
    }

    // All matches are found before the first one is replaced, so their offsets refer to one
    // unchanged text and no replacement can be matched.
    std::vector<TPendingReplacement> matches;
    for (TPendingReplacement match; next(from, match);) {
        // A regular expression's empty match ends the collection: it would be found again and again.
        if (st.RegExpr && match.End == match.Start)
            break;
        matches.push_back(match);
        from = match.End;
    }
    // After an All answer in the confirming stage at least one match was replaced, so finding no
    // more is not reported as a failure.
    if (matches.empty()) {
        if (st.RegExpr && st.Parser.LastError() != reNoError)
            ShowPatternError(st.Parser, pattern);
        else if (all)
            ShowNotFound(*this, pattern);
        DoChange();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Ends the undo group and restores the cursor however the function is left, also by an
    // exception.
    struct Restore {
        TCustomQuillopane& e;
        ~Restore()
        {
            e.EndUndoGroup(ugReplace);
            QApplication::restoreOverrideCursor();
        }
    } restore{*this};
    BeginUndoGroup(ugReplace);
    // The shift is the difference between offsets now and at collection. With matches at 2 to 4
    // and 6 to 8 and a five-byte replacement, the caret is at 7 after the first, the shift is 3,
    // and the second is selected at 9 to 11.
    int32_t shift = 0, lastStart = 0;
    for (const TPendingReplacement& match : matches) {
        lastStart = match.Start + shift;
        SetSel(lastStart, match.End + shift, false);
        if (!readOnly_)
            ReplaceSelectionCore(StoreFormOf(match.Text));
        shift = sel_.Caret() - match.End;
    }
    // Highlighting waits until the loop is over, so one request covers the changes of all
    // replacements.
    Rehighlight();
    // The caret ends behind the last replacement for a regular expression and at its start for a
    // plain search.
    const int32_t end = st.RegExpr ? sel_.Caret() : lastStart;
    SetSel(end, end, false);
    // The flags must be set before DoChange, which reads and clears them: cfRepaintAll makes it
    // update the whole view, and any flag makes it call OnChange.
    changeFlags_ |= cfCaret | cfText | cfRepaintAll;
    ScrollCaretIntoView(sel_.Caret());
    DoChange();
    Repaint();
}
