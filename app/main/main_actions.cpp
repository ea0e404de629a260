/*
 * Creates the main window's actions from one table, connects them to their commands and keeps
 * their enabled and checked states in step with the active document and the options. Editing and
 * view commands are handed on to the matching action of the active document window.
 * UpdateDocumentUI is the central refresh: it reads the document's state bits, sets the actions
 * and status fields from them and refills the Edit menu. Option commands change the stored option
 * and then the check marks. The rest arranges windows, docks, toolbars and the bottom panel.
 */
#include "main_actions.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/debugger_images.h"
#include "editor/control/quillopane.h"
#include "platform/codepage.h"
#include "platform/gui/image_list.h"
#include "platform/gui/theme_icons.h"
#include "settings/auto_options.h"
#include "settings/comma_text.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include "settings/syntax_collection.h"
#include <QAction>
#include <QApplication>
#include "platform/gui/splitter_ex.h"
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

// BM_MAIN_ACTIONS is expanded here into the rows of the table and again in the constructor into
// assignments to the members, so a new action needs just one entry in that list. The table is
// built once, at the first call.
const std::vector<TMainActionSpec>& MainActionTable()
{
// #name turns the member's name into text, which becomes the action's object name and is what Find
// looks for.
#define BM_ACTION_ROW(name, caption, key, category, image) TMainActionSpec{#name, caption, key, category, image},
    static const std::vector<TMainActionSpec> table = {BM_MAIN_ACTIONS(BM_ACTION_ROW)};
#undef BM_ACTION_ROW
    return table;
}

QString Tr(const char* english) { return BytesToQString(Phrases().Translate(english)); }

namespace {

// The pictures of Images_High by index: the desktop theme's icons of the standard commands.
const char* const kMainPictures[] = {
    "document-new",      // 0
    "document-open",     // 1
    "document-save",     // 2, also the modified sign
    "window-close",      // 3
    "document-save-all", // 4
    "edit-cut",          // 5
    "edit-copy",         // 6
    "edit-paste",        // 7
    "edit-undo",         // 8
    "edit-redo",         // 9
    "help-contents",     // 10
    "document-print",    // 11
    "view-refresh",      // 12
    "edit-find",         // 13
    "dialog-information", // 14
    "view-list",         // 15
    "text-x-generic",    // 16, the text-document sign
};

// A status sign the window has not supplied is null and is skipped.
void SetPanelEnabled(QWidget* panel, bool on)
{
    if (panel)
        panel->setEnabled(on);
}

bool Bit(TDocumentState state, TDocumentStateBit bit) { return (state & StateBit(bit)) != 0; }

} // namespace

// The order matters: the actions are made first, then bound to their members, and only then can
// the members be given states, menus and connections.
TMainActions::TMainActions(QMainWindow& window, TDocumentWorkspace& workspace, TManualOptions& options)
    : QObject(&window), window_(window), workspace_(workspace), options_(options)
{
    images_ = std::make_unique<TImageList>(16, 16);
    // These pictures go in first and in table order, so their list indexes match the numbers
    // beside the names; the debugger's pictures come after them.
    for (const char* name : kMainPictures)
        images_->Add(StandardIcon(name).pixmap(16, 16));
    AddDebuggerImages(*images_);
    const std::vector<TMainActionSpec>& table = MainActionTable();
    actions_.reserve(table.size());
    for (const TMainActionSpec& spec : table) {
        auto* action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(spec.Name));
        action->setText(Tr(spec.Caption));
        // A shortcut of 0 means none. Otherwise the number holds key and modifiers combined.
        if (spec.Shortcut)
            action->setShortcut(QKeySequence(QKeyCombination::fromCombined(spec.Shortcut)));
        // The category is read again below, where it decides what goes into the Changes menu.
        action->setProperty("category", QString::fromLatin1(spec.Category));
        // Only an index within kMainPictures gives an icon: 2 gives document-save, while a
        // negative index or one past 16 leaves the action without one.
        if (spec.ImageIndex >= 0 && size_t(spec.ImageIndex) < std::size(kMainPictures))
            action->setIcon(StandardIcon(kMainPictures[spec.ImageIndex]));
        // A shortcut works only while its action belongs to a widget, so adding it to the window
        // makes the key work even if no menu or toolbar shows the action.
        window.addAction(action);
        actions_.push_back(action);
    }
    // The members are bound by position. This works because the same list, in the same order,
    // filled the table that actions_ was made from.
    size_t row = 0;
#define BM_BIND_ACTION(name, caption, key, category, image) name = actions_[row++];
    BM_MAIN_ACTIONS(BM_BIND_ACTION)
#undef BM_BIND_ACTION

    for (QAction* a : {Act_Opt_WordWrap, Act_Opt_ShowAllChars, Act_Opt_UnixLineBreaks, Act_Opt_TagInsp,
                       Act_Opt_ReplaceEntities, Act_View_Source, Act_View_IE, Act_View_Mozilla, Act_BottomPanelShowHide})
        a->setCheckable(true);
    // The states the window starts with.
    for (QAction* a : {Act_FileSave, Act_FilePrint, Act_FilePrintPreview, Act_CVSUpdateFolder, Act_CVSDiffFile,
                       Act_CVSUpdateFile, Act_CVSCommitFile, Act_CVSRefresh, Act_CVSLogFile, Act_View_IE,
                       Act_View_Mozilla})
        a->setEnabled(false);
    // The source view is the state without a preview, as in RefreshViewActions.
    Act_View_Source->setChecked(true);
    Act_CVSLogFile->setVisible(false);
    Act_OptFileProfiles->setVisible(false);
    // Commands whose parts are not in the program yet: shown where they belong, but never offered.
    for (QAction* a : {Act_CVSAddFile, Act_FileNew, Act_FileNewBlank, Act_Change_EntityToHTML, Act_Change_HTMLToEntity,
                       Act_Change_CodeToHTML, Act_Change_HTMLToCode, Act_Change_EntityToXMLDec,
                       Act_Change_EntityToXMLHex, Act_Change_XMLToEntity, Act_Change_CodeToXMLDec,
                       Act_Change_CodeToXMLHex, Act_Change_XMLToCode, Act_Change_RefreshIncludes,
                       Act_Change_QuoteBackSlash, Act_Change_QuoteDelBackSlash, Act_Change_TabToSpace,
                       Act_Change_SpaceToTab, Act_Change_Chop, Act_HelpShow, Act_FilePrintSetup, Act_FileExplRefresh,
                       Act_ESI_IncludeFile, Act_ESI_IncludeDate, Act_ESI_LocalhostChg, Act_help_tags, Act_Search,
                       Act_Search_Dialog, Act_Search_Replace, Act_Search_Show, Act_Search_OpenFile, Act_FileExecProg,
                       Act_tag_bold, Act_tag_italic, Act_tag_big, Act_tag_comment, Act_tag_PHP, Act_Tag_StarComment,
                       Act_ScanPlugins, Act_FileExpl_FolderUp, Act_FileExpl_Actualdir, Act_BrowseCode,
                       Act_Search_Remove, Act_Search_Remove_Match, Act_Search_Remove_File, Act_Search_Remove_All,
                       Act_Search_Replace_Match, Act_Search_Replace_File, Act_Search_Replace_All, Act_HelpContext,
                       Act_Xdb_run, Act_Xdb_next, Act_Xdb_stepin, Act_Xdb_stepout, Act_Xdb_Quit, Act_Xdb_kill,
                       Act_Xdb_showline, Act_Xdb_addbreak, Act_Xdb_SelFuncBreak, Act_Xdb_delbreak,
                       Act_xdebugactivate, Act_SearchSelectNext, Act_OptFileProfiles})
        a->setEnabled(false);

    // The menu starts empty and disabled; UpdateDocumentUI fills it with the active document's own
    // actions.
    menu_edit = new QMenu(Tr(Phrase("&Edit")), &window);
    menu_edit->setObjectName(QStringLiteral("menu_edit"));
    menu_edit->setEnabled(false);
    auto* changes = new QMenu(Tr(Phrase("&Changes")), &window);
    changes->setObjectName(QStringLiteral("menu_changes"));
    // The menu takes its entries in table order, so an action joins it by having the category
    // Change.
    for (QAction* a : actions_)
        if (a->property("category").toString() == QLatin1String("Change"))
            changes->addAction(a);
    // This is the action that stands for the whole menu, so disabling it greys out the menu at
    // once wherever it is placed.
    btn_changes = changes->menuAction();
    btn_changes->setObjectName(QStringLiteral("btn_changes"));
    btn_changes->setEnabled(false);
    // Until the window supplies a real test, the command for a TopStyle block stays disabled.
    TopStyleAvailable = [] { return false; };
    Connect();
    // Setting check marks here starts no command, because the slots listen to triggered, which
    // setChecked does not emit.
    SyncOptionChecks();
}

TMainActions::~TMainActions() = default;

// The name must match exactly, case included. An unknown name gives null.
QAction* TMainActions::Find(const std::string& name) const
{
    for (QAction* a : actions_)
        if (a->objectName() == QLatin1String(name.c_str()))
            return a;
    return nullptr;
}

const TImageList& TMainActions::Images() const { return *images_; }

TMDIChildForm* TMainActions::ActiveDocument() const
{
    // The current window is asked for first because it stays set while the program is in the
    // background, when there may be no active one. A subwindow that is no TMDIChildForm gives
    // null.
    QMdiSubWindow* sub = workspace_.Area.currentSubWindow();
    if (!sub)
        sub = workspace_.Area.activeSubWindow();
    return qobject_cast<TMDIChildForm*>(sub);
}

void TMainActions::Connect()
{
    // Each small function only names the document's action to use; EditCommand finds the document
    // and triggers that action.
    connect(Act_Edit_Cut, &QAction::triggered, this, [this] { EditCommand([](THTMLChildForm& w) { return w.Act_EditCut; }); });
    connect(Act_Edit_Copy, &QAction::triggered, this, [this] { EditCommand([](THTMLChildForm& w) { return w.Act_EditCopy; }); });
    connect(Act_Edit_Paste, &QAction::triggered, this,
            [this] { EditCommand([](THTMLChildForm& w) { return w.Act_EditPaste; }); });
    connect(Act_Edit_Redo, &QAction::triggered, this, [this] { EditCommand([](THTMLChildForm& w) { return w.Act_EditRedo; }); });
    connect(Act_Edit_Indent, &QAction::triggered, this,
            [this] { EditCommand([](THTMLChildForm& w) { return w.Act_EditIndent; }); });
    connect(Act_Edit_Undent, &QAction::triggered, this,
            [this] { EditCommand([](THTMLChildForm& w) { return w.Act_EditUndent; }); });
    // A picture window has its own undo, so it is tried before the text route.
    connect(Act_Edit_Undo, &QAction::triggered, this, [this] {
        if (auto* image = qobject_cast<TImageChildForm*>(ActiveDocument()))
            image->menu_edit_undoClick();
        else
            EditCommand([](THTMLChildForm& w) { return w.Act_EditUndo; });
    });
    connect(Act_Edit_GotoLine, &QAction::triggered, this, [this] {
        if (auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument()))
            text->GotoLineDialog();
    });
    connect(Act_WindowCascade, &QAction::triggered, &workspace_.Area, &QMdiArea::cascadeSubWindows);
    connect(Act_WindowTileHorizontal, &QAction::triggered, this, [this] { Tile(true); });
    connect(Act_WindowTileVertical, &QAction::triggered, this, [this] { Tile(false); });
    connect(Act_ProgramEnd, &QAction::triggered, &window_, &QWidget::close);

    connect(Act_Opt_WordWrap, &QAction::triggered, this, [this] { ToggleWordWrap(); });
    connect(Act_Opt_ShowAllChars, &QAction::triggered, this, [this] { ToggleShowAllChars(); });
    // Qt has already flipped the mark when triggered arrives, so isChecked is the new choice.
    connect(Act_Opt_UnixLineBreaks, &QAction::triggered, this,
            [this] { options_.UnixLineBreaks = Act_Opt_UnixLineBreaks->isChecked(); });
    connect(Act_Opt_TagInsp, &QAction::triggered, this,
            [this] { options_.HTMLTagInspector = Act_Opt_TagInsp->isChecked(); });
    // Here the option is flipped and the mark set from it, so the option decides even if the two
    // had drifted apart.
    connect(Act_Opt_ReplaceEntities, &QAction::triggered, this, [this] {
        options_.ReplaceEntities = !options_.ReplaceEntities;
        Act_Opt_ReplaceEntities->setChecked(options_.ReplaceEntities);
    });

    connect(Act_HideTools, &QAction::triggered, this, [this] { HideTools(); });
    connect(Act_BottomPanelShowHide, &QAction::triggered, this, [this] { BottomPanelShowHide(); });
    connect(Act_FocusOnEdit, &QAction::triggered, this, [this] { FocusOnEdit(); });
    connect(Act_ShowTagInspector, &QAction::triggered, this,
            [this] { ShowAssistTab("TabAssist_TagInspector", "TagInspector"); });
    connect(Act_ShowPHPFuncEdit, &QAction::triggered, this, [this] { ShowAssistTab("TabAssist_PHPFunc", "edit_phpfunc"); });
    connect(Act_ParserNext, &QAction::triggered, this, [this] { NextProfile(); });
    // The numbers are positions in ViewCommand's list: 0 source, 1 IE, 2 Mozilla.
    connect(Act_View_Source, &QAction::triggered, this, [this] { ViewCommand(0); });
    connect(Act_View_IE, &QAction::triggered, this, [this] { ViewCommand(1); });
    connect(Act_View_Mozilla, &QAction::triggered, this, [this] { ViewCommand(2); });
}

void TMainActions::Tile(bool sideBySide)
{
    // Side by side each is as high as the area, one above the other each is as wide as it.
    const QList<QMdiSubWindow*> windows = workspace_.Area.subWindowList(QMdiArea::CreationOrder);
    const QSize area = workspace_.Area.viewport()->size();
    const int length = sideBySide ? area.width() : area.height();
    int start = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // Each window takes an equal share of what is left, so rounding leaves no gap at the end.
        // For a length of 1000 and three windows the sizes are 333, 333 and 334.
        const int size = int((length - start) / (windows.size() - i));
        // A maximized or minimized window is brought back to normal first, so that the geometry
        // set next is the one it shows.
        windows[i]->showNormal();
        windows[i]->setGeometry(sideBySide ? QRect(start, 0, size, area.height()) : QRect(0, start, area.width(), size));
        start += size;
    }
}

// textAction picks one action of the active text document, which is then triggered. With another
// kind of document or none, nothing happens.
void TMainActions::EditCommand(QAction* (*textAction)(THTMLChildForm&))
{
    if (auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument())) {
        QAction* own = textAction(*text);
        // The window's own action may lag behind the state the main window just read.
        text->UpdateEditActions();
        // Triggering a disabled action does nothing, so without the update before it a stale state
        // would swallow the command.
        own->trigger();
    }
}

// Turns the state bits into enabled controls. It is called only with an active document, which is
// why Reload is enabled without a test.
void TMainActions::ApplyDocumentState(TDocumentState state)
{
    SetPanelEnabled(Status.TextSign, Bit(state, dsTextDocument));
    SetPanelEnabled(Status.ModifiedSign, Bit(state, dsModified));
    Act_FileSave->setEnabled(Bit(state, dsModified));
    for (QAction* a : {Act_FilePrint, Act_FilePrintPreview, Act_Edit_Indent, Act_Edit_Undent, Act_Edit_GotoLine,
                       Act_Edit_TopStyle_File, btn_changes})
        a->setEnabled(Bit(state, dsTextDocument));
    Act_FileReload->setEnabled(true);
    Act_Edit_Cut->setEnabled(Bit(state, dsCanCut));
    Act_Edit_Copy->setEnabled(Bit(state, dsCanCopy));
    Act_Edit_Paste->setEnabled(Bit(state, dsCanPaste));
    Act_Edit_Undo->setEnabled(Bit(state, dsCanUndo));
    Act_Edit_Redo->setEnabled(Bit(state, dsCanRedo));
    // The block command needs a text document and a program to hand it to. The function is tested
    // before the call because calling an empty one would throw.
    Act_Edit_TopStyle_Block->setEnabled(Bit(state, dsTextDocument) && TopStyleAvailable && TopStyleAvailable());
    if (auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument())) {
        // GetCaretPos gives the column in x and the line in y.
        const QPoint caret = text->GetCaretPos();
        if (Status.CaretLine)
            Status.CaretLine->setText(QString::number(caret.y()));
        if (Status.CaretColumn)
            Status.CaretColumn->setText(QString::number(caret.x()));
        if (Status.CodePage)
            Status.CodePage->setText(QString::fromLatin1(CodePageName(text->Editor->Store().CodePage())));
    } else if (Status.CodePage) {
        Status.CodePage->clear();
    }
}

// closing says that a document is on its way out but still in the area's list. With closing set
// and one window listed, nothing will remain and the empty state is shown; with two, the active
// document's state is.
void TMainActions::UpdateDocumentUI(bool closing)
{
    menu_edit->setEnabled(false);
    // The entries belong to the document's own menu. Removing them only takes them out of this
    // one, and it happens before anything else so that none of a previous document's stay behind.
    for (QAction* a : menu_edit->actions())
        menu_edit->removeAction(a);
    // While the program ends, the emptied and disabled menu is all that is done; the documents are
    // not asked for their state any more.
    if (Terminating || QCoreApplication::closingDown())
        return;
    const qsizetype count = workspace_.Area.subWindowList().size();
    TMDIChildForm* active = ActiveDocument();
    if (active && (count > 1 || (!closing && count >= 1))) {
        const TDocumentState state = active->GetState();
        ApplyDocumentState(state);
        if (active->menu_edit) {
            // The actions are shared with the document and not copied, so their state and effect
            // stay those of the document. An editable picture gets an enabled menu too.
            menu_edit->addActions(active->menu_edit->actions());
            menu_edit->setEnabled(Bit(state, dsTextDocument) || Bit(state, dsEditablePicture));
        }
        if (auto* text = qobject_cast<THTMLChildForm*>(active))
            text->UpdateEditActions();
    } else {
        // With no document left, the signs, the status fields and every action that needs a
        // document are cleared or disabled.
        SetPanelEnabled(Status.TextSign, false);
        SetPanelEnabled(Status.ModifiedSign, false);
        if (Status.CaretLine)
            Status.CaretLine->clear();
        if (Status.CaretColumn)
            Status.CaretColumn->clear();
        if (Status.CodePage)
            Status.CodePage->clear();
        for (QAction* a : {Act_FileSave, Act_FilePrint, Act_FilePrintPreview, Act_Edit_Cut, Act_Edit_Copy,
                           Act_Edit_Paste, Act_Edit_Indent, Act_Edit_Undent, Act_Edit_Undo, Act_Edit_Redo,
                           Act_Edit_TopStyle_Block, Act_Edit_TopStyle_File, Act_Edit_GotoLine, Act_FileReload,
                           btn_changes})
            a->setEnabled(false);
    }
    // The view actions depend on the options as well as the document, so they are refreshed in
    // both cases.
    RefreshViewActions();
}

void TMainActions::RefreshViewActions()
{
    Act_View_IE->setVisible(options_.UsePreviewIE);
    Act_View_Mozilla->setVisible(options_.UsePreviewMozilla);
    // Source is offered only when at least one preview is in use; without one there is nothing to
    // switch back from.
    Act_View_Source->setVisible(options_.UsePreviewIE || options_.UsePreviewMozilla);
    auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument());
    // A window that is going no longer counts as the text document.
    if (text && workspace_.Area.subWindowList().contains(text)) {
        const std::pair<QAction*, QAction*> pairs[] = {
            {Act_View_IE, text->Act_ShowIE}, {Act_View_Mozilla, text->Act_ShowMoz}, {Act_View_Source, text->Act_ShowSource}};
        for (const auto& [mine, own] : pairs) {
            // The document's own actions decide: a view it hides or disables can't be chosen here,
            // and the mark shows the view it has.
            mine->setEnabled(own->isVisible() && own->isEnabled());
            mine->setChecked(own->isChecked());
        }
    } else {
        Act_View_IE->setEnabled(false);
        Act_View_IE->setChecked(false);
        Act_View_Mozilla->setEnabled(false);
        Act_View_Mozilla->setChecked(false);
        Act_View_Source->setEnabled(true);
        Act_View_Source->setChecked(true);
    }
}

void TMainActions::ViewCommand(int which)
{
    if (auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument())) {
        // The order must match the numbers given in Connect. which is used as an index without a
        // check, so only 0 to 2 may be passed.
        QAction* own[] = {text->Act_ShowSource, text->Act_ShowIE, text->Act_ShowMoz};
        own[which]->trigger();
    }
    // The click has already flipped the mark of the action. Refreshing sets it back to the real
    // view, also when there was no text document to switch.
    RefreshViewActions();
}

// Word wrap and control characters are read from the schemes, which the editors use, and the
// others from the options.
void TMainActions::SyncOptionChecks()
{
    Act_Opt_UnixLineBreaks->setChecked(options_.UnixLineBreaks);
    Act_Opt_WordWrap->setChecked(workspace_.Schemes.WordWrap());
    Act_Opt_ShowAllChars->setChecked(workspace_.Schemes.ShowControlChars());
    Act_Opt_TagInsp->setChecked(options_.HTMLTagInspector);
    Act_Opt_ReplaceEntities->setChecked(options_.ReplaceEntities);
}

void TMainActions::ToggleWordWrap()
{
    // The stored option leads: it is flipped, then the schemes and the mark take its value. The
    // editors are refreshed last, once the schemes hold the new setting.
    options_.WordWrap = !options_.WordWrap;
    workspace_.Schemes.SetWordWrap(options_.WordWrap);
    Act_Opt_WordWrap->setChecked(options_.WordWrap);
    workspace_.Schemes.RefreshEditors();
    if (options_.WordWrap)
        if (auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument()))
            text->CaretToRowStart();
}

void TMainActions::ToggleShowAllChars()
{
    // Follows the same order as ToggleWordWrap, so the editors are refreshed with the new value
    // already in the schemes.
    options_.ShowControlChars = !options_.ShowControlChars;
    workspace_.Schemes.SetShowControlChars(options_.ShowControlChars);
    Act_Opt_ShowAllChars->setChecked(options_.ShowControlChars);
    workspace_.Schemes.RefreshEditors();
}

// Works as a switch. The first call hides the visible docks and keeps their names in the auto
// options, the next shows those docks again. Since the list is held by name, a dock that no longer
// exists is simply passed over.
void TMainActions::HideTools()
{
    TAutoOptions& state = workspace_.AutoOptions;
    const QList<QDockWidget*> docks = window_.findChildren<QDockWidget*>();
    if (state.TabHiding) {
        for (const std::string& name : ParseCommaText(state.ToolWindows))
            for (QDockWidget* dock : docks)
                if (dock->objectName().compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
                    dock->show();
        // The list is emptied along with the flag, so the next call starts a fresh round of
        // hiding.
        state.ToolWindows.clear();
        state.TabHiding = false;
        return;
    }
    std::vector<std::string> hidden;
    // Only docks visible now are noted, so one the user had closed earlier stays closed when the
    // others return.
    for (QDockWidget* dock : docks)
        if (dock->isVisible()) {
            hidden.push_back(dock->objectName().toStdString());
            dock->hide();
        }
    state.ToolWindows = MakeCommaText(hidden);
    state.TabHiding = true;
}

// A TSplitterEx knows its own state. For a plain splitter the panel is folded when its last pane
// has size 0; with fewer than two panes there is nothing to fold.
bool TMainActions::BottomPanelFolded() const
{
    if (auto* split = qobject_cast<TSplitterEx*>(SplitterBottom))
        return split->Maximized();
    if (!SplitterBottom || SplitterBottom->count() < 2)
        return false;
    return SplitterBottom->sizes().last() == 0;
}

void TMainActions::BottomPanelShowHide()
{
    if (auto* split = qobject_cast<TSplitterEx*>(SplitterBottom)) {
        split->SetMaximized(!split->Maximized());
    } else if (SplitterBottom && SplitterBottom->count() >= 2) {
        QList<int> sizes = SplitterBottom->sizes();
        // Only the first and the last pane trade space, so any pane between them keeps its size.
        const int total = sizes[0] + sizes.last();
        if (BottomPanelFolded()) {
            // The panel gets its remembered size back, but at most half of the space, or a third
            // if none is remembered. With a total of 600, a remembered 400 becomes 300, and with
            // nothing remembered it is 200.
            const int size = bottomSize_ > 0 ? std::min(bottomSize_, total / 2) : total / 3;
            sizes[0] = total - size;
            sizes.last() = size;
        } else {
            // The size has to be noted before the pane is set to 0, since unfolding takes it from
            // here.
            bottomSize_ = sizes.last();
            sizes[0] = total;
            sizes.last() = 0;
        }
        SplitterBottom->setSizes(sizes);
    }
    // The mark is set from the panel's real state, because the click has flipped it even when
    // there is no splitter to fold.
    Act_BottomPanelShowHide->setChecked(SplitterBottom && !BottomPanelFolded());
}

// Brings the main window forward, then the document, then its editor. The focus comes last, as
// activating a window may move it.
void TMainActions::FocusOnEdit()
{
    auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument());
    if (!text)
        return;
    window_.show();
    window_.activateWindow();
    // Showing the editor of a document in a preview means its source view.
    if (text->PreviewMode != 0)
        text->Act_ShowSource->trigger();
    text->show();
    workspace_.Area.setActiveSubWindow(text);
    text->Editor->setFocus(Qt::ShortcutFocusReason);
}

// Both names are object names: the page is looked up in the whole window, the widget to focus only
// within that page. An unknown page ends the call with nothing changed.
void TMainActions::ShowAssistTab(const char* tabName, const char* focusName)
{
    auto* page = window_.findChild<QWidget*>(QString::fromLatin1(tabName));
    if (!page)
        return;
    // The walk goes from the page up to the window, opening a closed dock around it and bringing
    // its tab to the front, so the page is in view before the focus is set.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(w))
            dock->show();
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            tabs->setCurrentWidget(page);
    }
    if (auto* target = page->findChild<QWidget*>(QString::fromLatin1(focusName))) {
        target->setFocus(Qt::ShortcutFocusReason);
        // The text is selected so that typing replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
    }
}

// Steps through the profiles in a ring. With three of them the index goes 0, 1, 2 and back to 0,
// and an index of -1 goes to 0.
void TMainActions::NextProfile()
{
    auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument());
    const int count = int(workspace_.Profiles.Count());
    if (!text || count == 0)
        return;
    text->ProfileIndex = text->ProfileIndex + 1 < count ? text->ProfileIndex + 1 : 0;
    text->ApplyFileProfile();
}

void TMainActions::AddToolbarItem(QMenu& menu, QToolBar* bar, const char* name)
{
    QAction* item = menu.addAction(bar->windowTitle());
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    // The toolbar is the receiver, so the connection ends when it is destroyed. on is the item's
    // new mark.
    connect(item, &QAction::triggered, bar, [bar](bool on) { bar->setVisible(on); });
    // The pair is kept so that WindowMenuPopup can set the mark from the toolbar, which must
    // therefore live as long as the menu is used.
    toolbarItems_.push_back({item, bar});
}

void TMainActions::AddTaskbarItem(QMenu& menu)
{
    menu_taskbar_ = menu.addAction(Tr(Phrase("&Taskbar")));
    menu_taskbar_->setObjectName(QStringLiteral("menu_taskbar"));
    menu_taskbar_->setCheckable(true);
    // The taskbar is looked up at each click and not captured, so it may be created after the menu
    // item.
    connect(menu_taskbar_, &QAction::triggered, this, [this](bool on) {
        if (workspace_.Taskbar)
            workspace_.Taskbar->SetShowed(on);
    });
}

// Brings the menu up to date before it is shown. Toolbars, taskbar and panel can change by other
// ways than their menu items, so the marks are read from them each time.
void TMainActions::WindowMenuPopup(QMenu& menu)
{
    windowList_.Refresh(menu, workspace_.Area);
    for (const auto& [item, bar] : toolbarItems_)
        item->setChecked(bar->isVisible());
    if (menu_taskbar_) {
        menu_taskbar_->setChecked(workspace_.Taskbar && workspace_.Taskbar->Showed());
        // The taskbar can be switched only while there are document windows.
        menu_taskbar_->setEnabled(workspace_.Taskbar && !workspace_.Area.subWindowList().isEmpty());
    }
    Act_BottomPanelShowHide->setChecked(SplitterBottom && !BottomPanelFolded());
}
