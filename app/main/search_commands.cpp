/*
 * Builds the Search dock, the Search menu and the result list's popup, and carries out searching,
 * replacing, removing and stepping through the matches. The match groups held by the search dialog
 * are the data behind it all; the list shows them, so a handler that changes a group or opens it
 * refills the list, selects a row again and recomputes the action states. Work on a match goes
 * through its document: the group's window is found or its file opened, the match is selected
 * there, and the replacement overwrites that selection. While replacements are confirmed one by
 * one, later matches are shifted by the change in length so that their positions still fit the
 * text.
 */
#include "search_commands.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist/search/widgets/search_result_list.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/file_cache.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QComboBox>
#include "app/main/assist_windows.h"
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <functional>

namespace {

QString Text(const std::string& bytes) { return BytesToQString(bytes); }

} // namespace

TSearchCommands::TSearchCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions)
    : QObject(&window), window_(window), workspace_(workspace), actions_(actions)
{
    // The order matters. The list needs the panel from BuildTab and the match groups of the
    // dialog, Connect needs the list and the popup menu, and the closing PopUp_SearchPopup reads
    // the list to set the first action states.
    BuildTab();
    SearchForm = new TSearchReplaceForm(workspace_, *this);
    SearchForm->hide();
    lb_searchresults = new TSearchResultList(SearchForm->MatchGroups, Panel_searchresults);
    lb_searchresults->setObjectName("lb_searchresults");
    lb_searchresults->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel_searchresults->layout()->addWidget(lb_searchresults);
    // The status bar was created in BuildTab but joins the layout here, after the list, so that it
    // sits below it.
    Panel_searchresults->layout()->addWidget(SearchStatus);
    BuildMenus();
    Connect();
    PopUp_SearchPopup();
}

// The dialog is deleted by hand; the dock and the two top menus have the main window as their
// parent and go with it.
TSearchCommands::~TSearchCommands() { delete SearchForm; }

void TSearchCommands::BuildTab()
{
    SearchDock = new QDockWidget(Tr(Phrase("Search")), &window_);
    SearchDock->setObjectName("SearchDock");
    TabAssist_Search = new QWidget(SearchDock);
    TabAssist_Search->setObjectName("TabAssist_Search");
    auto* layout = new QVBoxLayout(TabAssist_Search);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* quick = new QHBoxLayout;
    Edit_SearchText = new QLineEdit(TabAssist_Search);
    Edit_SearchText->setObjectName("Edit_SearchText");
    Edit_SearchText->installEventFilter(this);
    btn_searchtext = new QPushButton(Tr(Phrase("Search")), TabAssist_Search);
    btn_searchtext->setObjectName("btn_searchtext");
    btn_searchtext->setAutoDefault(false);
    quick->addWidget(Edit_SearchText, 1);
    quick->addWidget(btn_searchtext);
    layout->addLayout(quick);
    Panel_searchresults = new QWidget(TabAssist_Search);
    Panel_searchresults->setObjectName("Panel_searchresults");
    auto* panel = new QVBoxLayout(Panel_searchresults);
    panel->setContentsMargins(0, 0, 0, 0);
    SearchStatus = new QStatusBar(Panel_searchresults);
    SearchStatus->setObjectName("SearchStatus");
    SearchStatus->setSizeGripEnabled(false);
    // The index ties each label to a counter in ShowSearchCounters: 0 files searched, 1 matches
    // found, 2 matches replaced.
    for (size_t i = 0; i < SearchStatusPanels.size(); ++i) {
        auto* label = new QLabel(SearchStatus);
        label->setObjectName(QStringLiteral("SearchStatus%1").arg(i));
        label->setMinimumWidth(40);
        SearchStatus->addWidget(label, 1);
        SearchStatusPanels[i] = label;
    }
    layout->addWidget(Panel_searchresults, 1);
    SearchDock->setWidget(TabAssist_Search);
    window_.addDockWidget(Qt::RightDockWidgetArea, SearchDock);
    SearchDock->hide();
}

void TSearchCommands::BuildMenus()
{
    TMainActions& a = actions_;
    menu_search = new QMenu(Tr(Phrase("&Search")), &window_);
    menu_search->setObjectName("menu_search");
    menu_search->addActions({a.Act_Search, a.Act_Search_Dialog, a.Act_SearchSelectNext});
    menu_search->addSeparator();
    menu_search_replace = menu_search->addMenu(Tr(Phrase("&Replace")));
    menu_search_replace->setObjectName("menu_search_replace");
    menu_search_replace->addActions({a.Act_Search_Replace_Match, a.Act_Search_Replace_File, a.Act_Search_Replace_All});
    menu_search_remove = menu_search->addMenu(Tr(Phrase("Remo&ve")));
    menu_search_remove->setObjectName("menu_search_remove");
    menu_search_remove->addActions({a.Act_Search_Remove_Match, a.Act_Search_Remove_File, a.Act_Search_Remove_All});
    // After the Edit menu.
    QMenuBar* bar = window_.menuBar();
    // Stays null when the Edit menu is the last one or is not in the bar, and insertMenu then
    // appends. With File, Edit, View in the bar, the loop finds Edit at index 1 and the new menu
    // goes before View.
    QAction* before = nullptr;
    const QList<QAction*> menus = bar->actions();
    for (qsizetype i = 0; i + 1 < menus.size(); ++i)
        if (menus[i] == a.menu_edit->menuAction())
            before = menus[i + 1];
    bar->insertMenu(before, menu_search);

    PopUp_Search = new QMenu(&window_);
    PopUp_Search->setObjectName("PopUp_Search");
    PopUp_Search->addActions({a.Act_Search_Show, a.Act_Search_OpenFile});
    PopUp_Search->addSeparator();
    PopUp_Search->addActions({a.Act_Search_Replace, a.Act_Search_Replace_Match, a.Act_Search_Replace_File,
                              a.Act_Search_Replace_All});
    PopUp_Search->addSeparator();
    PopUp_Search->addActions({a.Act_Search_Remove, a.Act_Search_Remove_Match, a.Act_Search_Remove_File,
                              a.Act_Search_Remove_All});
}

void TSearchCommands::Connect()
{
    TMainActions& a = actions_;
    // These three do not depend on the selected row, so they are enabled once here;
    // PopUp_SearchPopup sets the states of the other search actions.
    for (QAction* action : {a.Act_Search, a.Act_Search_Dialog, a.Act_SearchSelectNext})
        action->setEnabled(true);
    connect(a.Act_Search, &QAction::triggered, this, &TSearchCommands::Search);
    connect(a.Act_Search_Dialog, &QAction::triggered, this, &TSearchCommands::SearchDialog);
    connect(a.Act_SearchSelectNext, &QAction::triggered, this, &TSearchCommands::SelectNext);
    connect(a.Act_Search_Show, &QAction::triggered, this, &TSearchCommands::Show);
    connect(a.Act_Search_OpenFile, &QAction::triggered, this, &TSearchCommands::OpenFile);
    connect(a.Act_Search_Replace, &QAction::triggered, this, &TSearchCommands::Replace);
    // Replace() acts on the whole file when a group row is selected. This action is for a single
    // match, so a group row is turned away first; the removing action below does the same.
    connect(a.Act_Search_Replace_Match, &QAction::triggered, this, [this] {
        if (lb_searchresults->SelectedObject().IsMatch())
            Replace();
    });
    connect(a.Act_Search_Replace_File, &QAction::triggered, this, &TSearchCommands::ReplaceFile);
    connect(a.Act_Search_Replace_All, &QAction::triggered, this, &TSearchCommands::ReplaceAll);
    connect(a.Act_Search_Remove, &QAction::triggered, this, &TSearchCommands::Remove);
    connect(a.Act_Search_Remove_Match, &QAction::triggered, this, [this] {
        if (lb_searchresults->SelectedObject().IsMatch())
            Remove();
    });
    connect(a.Act_Search_Remove_File, &QAction::triggered, this, &TSearchCommands::RemoveFile);
    connect(a.Act_Search_Remove_All, &QAction::triggered, this, &TSearchCommands::RemoveAll);
    connect(btn_searchtext, &QPushButton::clicked, this, &TSearchCommands::btn_searchtextClick);
    connect(PopUp_Search, &QMenu::aboutToShow, this, &TSearchCommands::PopUp_SearchPopup);
    // The list reports the point in viewport coordinates, so the viewport has to map it; mapping
    // from the list itself would be off by its frame.
    connect(lb_searchresults, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopUp_Search->popup(lb_searchresults->viewport()->mapToGlobal(at));
    });
    lb_searchresults->OnGroupClick = [this](int row) { GroupClick(row); };
    lb_searchresults->OnShowMatch = [this] { Show(); };
    lb_searchresults->OnStateRefresh = [this] { PopUp_SearchPopup(); };
}

bool TSearchCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the quick-search box searches; the key goes no further.
    if (watched == Edit_SearchText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt gives the main Enter key and the keypad's different codes, so both are tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btn_searchtextClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- the host's side ----

QWidget* TSearchCommands::MainWindow() { return &window_; }

void TSearchCommands::SetQuickSearchText(const std::string& text) { Edit_SearchText->setText(Text(text)); }

// With 12 files searched and 3 folders left out, the first panel reads "12 (3 folders left out)"
// when untranslated; with none left out it is just "12".
void TSearchCommands::ShowSearchCounters(const TSearchCounters& counters)
{
    // One value for each panel, in panel order. The loop is bounded by the panels, so adding a
    // panel needs a value here too, or the read runs past this array.
    const int64_t values[] = {counters.FilesSearched, counters.MatchesFound, counters.MatchesReplaced};
    for (size_t i = 0; i < SearchStatusPanels.size(); ++i)
        SearchStatusPanels[i]->setText(QString::number(values[i]));
    // The files count says what a folder run did not look at.
    if (!SearchStatusPanels.empty() && counters.FoldersLeftOut > 0)
        SearchStatusPanels[0]->setText(
            QString::number(counters.FilesSearched) + " (" +
            Text(Phrases().TranslateFmt("%d folders left out", {counters.FoldersLeftOut})) + ")");
}

// Gives no result back: an empty name, a document already open, a missing file and a failed
// opening all just return. ShowMatch and ReplaceGroupConfirmed therefore check the active document
// after calling it.
void TSearchCommands::OpenFileWindow(const std::string& fileName)
{
    // Only an existing file: a window whose load failed would stay open without a name.
    if (fileName.empty() || IsDocumentOpen(workspace_, fileName, true) || !IsRegularFile(fileName))
        return;
    if (TMDIChildForm* window = OpenDocumentWindow(workspace_, dkText, fileName))
        workspace_.Area.setActiveSubWindow(window);
}

void TSearchCommands::ShiftSearchMatches(TMDIChildForm* window, int32_t start, int32_t extent)
{
    SearchForm->AdjustForEdit(window, start, extent);
}

THTMLChildForm* TSearchCommands::ActiveText() const
{
    // The two calls can differ when the application itself is not active, where the current window
    // may still be known. The result is null without a window and also when the window in front is
    // not a text document.
    QMdiSubWindow* sub = workspace_.Area.currentSubWindow();
    if (!sub)
        sub = workspace_.Area.activeSubWindow();
    return qobject_cast<THTMLChildForm*>(sub);
}

THTMLChildForm* TSearchCommands::WindowOf(const TMatchGroupCollectionItem& group) const
{
    const QList<QMdiSubWindow*> windows = workspace_.Area.subWindowList();
    // The remembered window counts only while it is still in the area. Otherwise the file name
    // decides, and an empty name is skipped, since it would match any document that has no name
    // yet.
    auto* own = qobject_cast<THTMLChildForm*>(group.Window.data());
    if (own && windows.contains(own))
        return own;
    for (QMdiSubWindow* sub : windows)
        if (auto* text = qobject_cast<THTMLChildForm*>(sub))
            if (!group.Filename.empty() && text->FileName() == group.Filename)
                return text;
    return nullptr;
}

void TSearchCommands::FocusEditor() { actions_.Act_FocusOnEdit->trigger(); }

// ---- the quick search and the dialog ----

void TSearchCommands::Search()
{
    TAssistWindows::ShowSheet(TabAssist_Search);
    Edit_SearchText->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected so that typing replaces it.
    Edit_SearchText->selectAll();
}

void TSearchCommands::SearchDialog()
{
    Search();
    // A dialog already on screen keeps what it holds. When it is hidden it takes over the
    // quick-search text, but an empty box leaves the dialog's previous text alone.
    if (SearchForm->isVisible())
        return;
    if (!Edit_SearchText->text().isEmpty())
        SearchForm->FindHistoryBox->setEditText(Edit_SearchText->text());
    SearchForm->ShowDialog();
}

void TSearchCommands::btn_searchtextClick()
{
    const std::string text = QStringToBytes(Edit_SearchText->text());
    THTMLChildForm* active = ActiveText();
    if (text.empty() || !active)
        return;
    // The end of the selection, or the caret when nothing is selected. A start of 10 and a length
    // of 4 give 14, which lies past the text that an earlier hit left selected.
    const int32_t position = active->GetSelectionStart(false) + active->GetSelectionLength(false);
    if (SearchForm->QuickSearch(text, position))
        FocusEditor();
    else
        Dialogs().MessageDlg("Text not found!", mtInformation, Btn(mbOK), 0);
    PopUp_SearchPopup();
}

// ---- the action states ----

void TSearchCommands::PopUp_SearchPopup()
{
    // The selected row decides: a match enables showing and the single-match commands, a group
    // enables opening the file, and either enables the commands for one file. The commands for all
    // files need only some row in the list, so they work without a selection.
    TMainActions& a = actions_;
    const TResultRow row = lb_searchresults->SelectedObject();
    const bool rows = lb_searchresults->Model().rowCount() > 0;
    QAction* onMatch[] = {a.Act_Search_Show, a.Act_Search_Replace_Match, a.Act_Search_Remove_Match};
    for (QAction* action : onMatch)
        action->setEnabled(row.IsMatch());
    a.Act_Search_OpenFile->setEnabled(row.IsGroup());
    const bool any = row.IsMatch() || row.IsGroup();
    for (QAction* action : {a.Act_Search_Replace, a.Act_Search_Remove, a.Act_Search_Replace_File, a.Act_Search_Remove_File})
        action->setEnabled(any);
    a.Act_Search_Replace_All->setEnabled(any || rows);
    a.Act_Search_Remove_All->setEnabled(a.Act_Search_Replace_All->isEnabled());
    menu_search_replace->setEnabled(a.Act_Search_Replace_All->isEnabled());
    menu_search_remove->setEnabled(a.Act_Search_Replace_All->isEnabled());
    // With neither kind of row selected, the Replace action keeps its last text and tooltip, but
    // it has been disabled above.
    if (row.IsMatch()) {
        const std::string shown = MakeDisplayText(SearchForm->GetReplaceText(*row.Match), 50);
        // The replacement's own "&" is shown, not taken for the item's mnemonic.
        a.Act_Search_Replace->setText(Text(Phrases().TranslateFmt(
            "&Replace with \"%s\"", {QStringToBytes(Text(shown).replace(QLatin1Char('&'), QStringLiteral("&&")))})));
        // The tooltip takes the text undoubled. A replacement of "A&B" is written "A&&B" in the
        // menu item, which draws it as "A&B".
        a.Act_Search_Replace->setToolTip(Text(Phrases().TranslateFmt("Replace with \"%s\"", {shown})));
    } else if (row.IsGroup()) {
        a.Act_Search_Replace->setText(Tr(Phrase("&Replace File")));
        a.Act_Search_Replace->setToolTip(Tr(Phrase("Replace all matches in this file.")));
    }
}

// ---- showing, opening and the group rows ----

void TSearchCommands::GroupClick(int row)
{
    const TResultRow object = lb_searchresults->Model().Row(row);
    if (!object.IsGroup())
        return;
    // The open state lives in the group, not in the row, so it survives the refill. Toggling it
    // changes only the rows below the header, and the same row number still stands for this group
    // afterwards.
    object.Group->Opened = !object.Group->Opened;
    SearchForm->FillResultList(lb_searchresults);
    lb_searchresults->SelectRow(row, true);
    PopUp_SearchPopup();
}

THTMLChildForm* TSearchCommands::ShowMatch(TMatchCollectionItem& match)
{
    TMatchGroupCollectionItem* group = match.Group();
    if (!group)
        return nullptr;
    if (THTMLChildForm* window = WindowOf(*group)) {
        workspace_.Area.setActiveSubWindow(window);
        window->show();
    } else {
        OpenFileWindow(group->Filename);
    }
    // Neither branch above reports a failure, so the active document is compared with the group by
    // window or by file name. Without this the selection could land in an unrelated document;
    // callers take null as "not shown" and leave the text alone.
    THTMLChildForm* active = ActiveText();
    if (!active || !(active == group->Window.data() || active->FileName() == group->Filename))
        return nullptr;
    // SelStart counts from 1 and the editor from 0: a SelStart of 11 with a SelLength of 4 selects
    // 10 to 14. The lower bound keeps a SelStart of 0 from becoming -1.
    const int32_t start = int32_t(std::max<int64_t>(match.SelStart - 1, 0));
    active->Editor->SetSel(start, start + int32_t(match.SelLength), true);
    active->Editor->ScrollCaretIntoView(start + int32_t(match.SelLength));
    return active;
}

void TSearchCommands::Show()
{
    const TResultRow row = lb_searchresults->SelectedObject();
    if (row.IsMatch() && ShowMatch(*row.Match))
        FocusEditor();
}

void TSearchCommands::OpenFile()
{
    const TResultRow row = lb_searchresults->SelectedObject();
    if (row.IsGroup())
        OpenFileWindow(row.Group->Filename);
}

// ---- replacing from the list ----

void TSearchCommands::SelectRowOrLast(int row)
{
    const int rows = lb_searchresults->Model().rowCount();
    // Row 5 in a list that now has 4 rows becomes row 3; an empty list gives -1.
    lb_searchresults->SelectRow(row < rows ? row : rows - 1);
}

bool TSearchCommands::AskReplaceFile(TMatchGroupCollectionItem* group)
{
    const TSearchSettings& s = SearchForm->Settings;
    // The replacement is called a pattern only when both flags are set. The two phrases share one
    // argument list, so both must name the file first and the replacement second.
    const char* format = s.RegEx && s.RegExReplace ? Phrase("Replace all matches in file \"%s\" with pattern \"%s\"?")
                                                   : Phrase("Replace all matches in file \"%s\" with \"%s\"?");
    if (Dialogs().MessageDlgFmt(format, {group->Filename, s.ReplaceText}, mtConfirmation, Btn(mbYes) | Btn(mbCancel),
                                0) != mrYes)
        return false;
    SearchForm->ReplaceInGroupFile(group);
    return true;
}

void TSearchCommands::OnSelectedFile(const std::function<void(TMatchGroupCollectionItem& group)>& act)
{
    const int selected = lb_searchresults->SelectedRow();
    const TResultRow row = lb_searchresults->SelectedObject();
    if (!row.Group)
        return;
    // The row where the group's header stood.
    const int header = row.IsMatch() ? selected - int(row.Group->IndexOf(row.Match)) - 1 : selected;
    // The header row has to be worked out before this call, because act may delete the group and
    // its matches; nothing from row is used afterwards. If row 7 holds match 2 of its group, the
    // header is 7 - 2 - 1 = 4.
    act(*row.Group);
    SearchForm->FillResultList(lb_searchresults);
    SelectRowOrLast(header);
    PopUp_SearchPopup();
}

void TSearchCommands::Replace()
{
    const TResultRow row = lb_searchresults->SelectedObject();
    if (row.IsGroup()) {
        ReplaceFile();
        return;
    }
    if (!row.IsMatch())
        return;
    // The bytes selected in the document must equal the match's text, or nothing is written; this
    // covers a document edited so that the match no longer fits. A replacement identical to the
    // match is skipped too, so it causes no edit.
    const std::string str(row.Match->Str());
    if (THTMLChildForm* window = ShowMatch(*row.Match))
        if (window->GetSelectedBytes().Bytes() == str)
            if (const std::optional<TPageBytes> replacement = SearchForm->GetReplaceBytes(*row.Match, *window);
                replacement && replacement->Bytes() != str)
                window->ReplaceSelection(*replacement);
    PopUp_SearchPopup();
}

void TSearchCommands::ReplaceFile()
{
    // The answer is not used: after a refusal the list is still refilled, and the selection moves
    // from a match to its file's row.
    OnSelectedFile([this](TMatchGroupCollectionItem& group) { AskReplaceFile(&group); });
}

void TSearchCommands::ReplaceAll()
{
    // Without results there is no question. One answer then covers the whole run, whichever row is
    // selected.
    if (SearchForm->MatchGroups.Count() == 0)
        return;
    const TSearchSettings& s = SearchForm->Settings;
    const char* format = s.RegEx && s.RegExReplace
                             ? Phrase("Replace all matches without additional confirmations with pattern \"%s\"?")
                             : Phrase("Replace all matches without additional confirmations with \"%s\"?");
    if (Dialogs().MessageDlgFmt(format, {s.ReplaceText}, mtConfirmation, Btn(mbYes) | Btn(mbCancel), 0) == mrYes)
        SearchForm->ReplaceAllWithoutConfirmation();
}

// ---- removing from the list ----

void TSearchCommands::Remove()
{
    // The row number is taken before the list changes; after the refill it stands for whatever
    // moved up into the gap.
    const int selected = lb_searchresults->SelectedRow();
    const TResultRow row = lb_searchresults->SelectedObject();
    if (row.IsGroup()) {
        RemoveFile();
        return;
    }
    if (!row.IsMatch())
        return;
    // The distance is 0 because the document's text is unchanged and the other matches keep their
    // positions. The replace loop passes a real distance and false, since there the match stays in
    // the list.
    SearchForm->ShiftMatches(row.Match, 0, true);
    SearchForm->FillResultList(lb_searchresults);
    SelectRowOrLast(selected);
    PopUp_SearchPopup();
}

void TSearchCommands::RemoveFile()
{
    // The group is gone after this. OnSelectedFile goes on with the header row it computed
    // beforehand, not with the group.
    OnSelectedFile([this](TMatchGroupCollectionItem& group) { SearchForm->MatchGroups.Delete(&group); });
}

void TSearchCommands::RemoveAll()
{
    SearchForm->MatchGroups.Clear();
    SearchForm->FillResultList(lb_searchresults);
    PopUp_SearchPopup();
}

// ---- the replace loop ----

void TSearchCommands::ReplaceMatchesConfirmed()
{
    if (SearchForm->MatchGroups.Count() == 0) {
        Dialogs().MessageDlg("Nothing to replace found!", mtInformation, Btn(mbOK), 0);
        return;
    }
    SearchForm->hide();
    // The count is read again on each round because the list may change while a question is open.
    // A false result ends the whole run; a file that could not be opened returns true, so the walk
    // goes on with the next one.
    for (size_t g = 0; g < SearchForm->MatchGroups.Count(); ++g)
        if (!ReplaceGroupConfirmed(g))
            break;
    // Each match was shown in the result list: the keys go back to the document, not to the list's dock.
    if (THTMLChildForm* window = ActiveText())
        window->TakeKeys();
}

bool TSearchCommands::ReplaceGroupConfirmed(size_t groupIndex)
{
    TMatchGroupCollection& groups = SearchForm->MatchGroups;
    TMatchGroupCollectionItem* group = groups.Items(groupIndex);
    const std::string fileName = group->Filename;
    if (THTMLChildForm* window = WindowOf(*group)) {
        workspace_.Area.setActiveSubWindow(window);
        window->show();
    } else {
        OpenFileWindow(fileName);
    }
    // A QPointer, because the window may be destroyed while a question is on screen; it then reads
    // as null instead of dangling.
    QPointer<THTMLChildForm> window = ActiveText();
    // A group without a file name can be recognised only by its window. The test for an empty name
    // keeps it from matching some other unnamed document.
    if (!window || !(window.data() == group->Window.data() || (!fileName.empty() && window->FileName() == fileName))) {
        Dialogs().MessageDlgFmt("Could not open/activate \"%s\"!", {fileName}, mtError, Btn(mbCancel), 0);
        return true;
    }
    for (size_t m = 0; m < group->Count(); ++m) {
        TMatchCollectionItem* match = group->Items(m);
        // What is compared and later overwritten is the document's selection, so the match has to
        // be selected before anything else happens in this round.
        SearchForm->SelectMatch(match, lb_searchresults);
        // The matches are the window's own bytes.
        if (window->GetSelectedBytes().Bytes() != match->Str()) {
            // The stored position does not fit the text here, so the whole run stops before any
            // bytes are overwritten at the wrong place.
            Dialogs().MessageDlg("Selection and match text are different!", mtError, Btn(mbCancel), 0);
            return false;
        }
        const std::optional<TPageBytes> replacement = SearchForm->GetReplaceBytes(*match, *window);
        if (!replacement)
            return false;
        // Taken before the question and compared after it, to notice a list that changed in
        // between.
        const uint64_t generation = groups.Generation();
        // Both texts are converted for display only, the match with the replacement's code page;
        // the comparison above and the writing below use the bytes.
        const std::string shown = PageToText(match->Str(), replacement->Page());
        const int answer = Dialogs().MessageDlgFmt("Replace \"%s\" with \"%s\"?", {shown, PageToText(*replacement)},
                                                   mtConfirmation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), 0);
        // The question let other things happen: the window may be gone, the list changed.
        if (answer == mrCancel)
            return false;
        // This has to come before any further use of match or group: if the list changed during
        // the question, both pointers may be dead.
        if (generation != groups.Generation())
            return false;
        // A window can leave the area while its object still exists, so a null test alone is not
        // enough.
        if (!window || workspace_.Area.subWindowList().indexOf(window.data()) < 0) {
            Dialogs().MessageDlgFmt("Could not open/activate \"%s\"!", {fileName}, mtError, Btn(mbCancel), 0);
            return true;
        }
        // A "No" leaves the text as it is, so no later match needs to move.
        if (answer != mrYes)
            continue;
        // The length of the selection left by this call feeds the shift below, so nothing may
        // alter the selection in between. Replacing 3 bytes with 5 moves later matches by 5 - 3 =
        // 2, and replacing them with nothing moves them by -3. Unshifted, the next match would
        // fail the comparison and end the run.
        window->ReplaceSelection(*replacement);
        match->Replaced = true;
        // Later matches move by the bytes written, which the replacement left selected.
        SearchForm->ShiftMatches(match, int64_t(window->GetSelectionLength(false)) - match->SelLength, false);
    }
    return true;
}

// ---- the next match ----

int TSearchCommands::NextFileChoice()
{
    // SelectNext adds the result to a group index, which is why 1 means the next file and 0 the
    // same one. Modes 1 and 2 answer without asking; any other value brings up the question.
    const int32_t mode = workspace_.Options.SearchNextMode;
    if (mode == 1)
        return 0;
    if (mode == 2)
        return 1;
    const int answer = Dialogs().MessageDlg("Select first match in the next file?", mtConfirmation,
                                            Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), 0);
    return answer == mrYes ? 1 : answer == mrNo ? 0 : -1;
}

void TSearchCommands::SelectNext()
{
    TMatchGroupCollection& groups = SearchForm->MatchGroups;
    THTMLChildForm* active = ActiveText();
    if (groups.Count() == 0 || lb_searchresults->Model().rowCount() == 0 || !active)
        return;
    // The index wraps: with 3 groups, the one after index 2 is 3 % 3 = 0. An empty list would
    // divide by zero, so the count is checked before this is used.
    const auto firstOf = [&groups](size_t index) { return groups.Items(index % groups.Count())->Items(0); };
    TMatchCollectionItem* target = nullptr;
    if (TMatchGroupCollectionItem* group = groups.FindByWindow(active, active->FileName())) {
        // SelStart counts from 1, so with a selection start of 10 and a length of 4, end is 14 and
        // the first match with a SelStart of 15 or more is taken. It is the nearest one only while
        // the group's matches are in ascending order.
        const int64_t end = active->GetSelectionStart(false) + int64_t(active->GetSelectionLength(false));
        for (size_t i = 0; i < group->Count() && !target; ++i)
            if (group->Items(i)->SelStart > end)
                target = group->Items(i);
        if (!target) {
            // Past the last match, a single group starts over at its first match without a
            // question.
            const int choice = groups.Count() > 1 ? NextFileChoice() : 0;
            if (choice < 0)
                return;
            target = firstOf(size_t(groups.IndexOf(group)) + size_t(choice));
        }
    } else {
        // The active document has no results, so the list's selection decides. No selection and
        // row 0 both fall through to the first match of the first group.
        const int selected = lb_searchresults->SelectedRow();
        const TResultRow row = lb_searchresults->SelectedObject();
        if (selected > 0 && row.IsGroup()) {
            target = row.Group->Items(0);
        } else if (selected > 0 && row.IsMatch()) {
            // The selected match itself is the target, not the one after it. Only when it is the
            // last of its group and there are other groups does the file choice apply, and then
            // the target is the first match of the next or of the same group.
            target = row.Match;
            const ptrdiff_t index = row.Group->IndexOf(row.Match);
            if (size_t(index) + 1 == row.Group->Count() && groups.Count() > 1) {
                const int choice = NextFileChoice();
                if (choice < 0)
                    return;
                target = firstOf(size_t(groups.IndexOf(row.Group)) + size_t(choice));
            }
        } else {
            target = firstOf(0);
        }
    }
    ShowTarget(target);
}

void TSearchCommands::ShowTarget(TMatchCollectionItem* target)
{
    if (!target || !target->Group())
        return;
    TMatchGroupCollectionItem* group = target->Group();
    // A closed group shows no rows for its matches, so it is opened and the list refilled before
    // RowOf looks for the target's row.
    if (!group->Opened) {
        group->Opened = true;
        SearchForm->FillResultList(lb_searchresults);
    }
    lb_searchresults->SelectRow(lb_searchresults->Model().RowOf(target));
    if (ShowMatch(*target))
        FocusEditor();
    PopUp_SearchPopup();
}
