/*
 * Runs a text document's window: it sets up the editor with its actions and menus, brings a file
 * into it and writes it back. The editor's callbacks drive the rest: a caret move or an edit ends
 * in RefreshDocumentState, which updates the actions and tells the host. lineBreak_, readOnly_ and
 * partial_ are set by reading and decide how, and whether, the text may be saved. Text leaves the
 * store with LF line breaks and goes back in through NormalizeTextForStore. Message boxes run
 * event loops in which the window may be deleted, so methods that ask hold a QPointer to it and
 * look at that before they touch a member again.
 */
#include "html_child_form.h"
#include "app/documents/base/document_files.h"
#include "app/documents/base/preview_text.h"
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/documents/file_filter.h"
#include "app/documents/icon_display.h"
#include "app/documents/small_dialogs.h"
#include "app/documents/tb_taskbar.h"
#include "assist/webutil/esi_funcs.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/base/quillopane_options.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/store_loader.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "platform/file_identity.h"
#include "platform/gui/image_list.h"
#include "platform/gui/key_event_map.h"
#include "platform/kept_text.h"
#include "platform/safe_file.h"
#include "platform/streams.h"
#include "platform/strutil.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "settings/ui/phrase_translator.h"
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <cxxabi.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <typeinfo>

namespace {

// A failed save names the file and says why.
void TellNotSaved(const std::string& fileName, const std::string& why)
{
    Dialogs().MessageDlgFmt("Can not save file \"%s\"! %s", {fileName, why}, mtError, Btn(mbOK), 0);
}

// The save dialog's filters when there are no file profiles; SaveAs builds the list from the
// profiles otherwise. Same "caption|masks" pairs as FilterToNameFilters expects.
constexpr const char* kDesignFilter =
    "HTML (*.html,*.htm)|*.html;*.htm|SSI HTML (*.shtml)|*.shtml|Parsed HTML (*.phtml)|*.phtml|"
    "Active Server Page (*.asp)|*.asp|PHP3 (*.php3)|*.php3|Textdate (*.txt)|*.txt";
// How much of an unnamed document's text MayClose quotes in its question, in characters and not in
// bytes.
constexpr int kUnnamedPreviewChars = 150;

// The class name for the error boxes. std::exception is polymorphic, so typeid names the class
// that was really thrown and not the base it was caught as.
std::string ClassNameOf(const std::exception& e)
{
    int status = 0;
    // The demangled name comes in a buffer from malloc, hence std::free as the deleter and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    // A name that cannot be demangled is shown in its raw form, so the box still names something.
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

// The store's text has one CR per line break.
std::string StoreToLF(std::string text)
{
    // One character for one: length and offsets stay those of the store.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// At most count characters, a UTF-8 sequence counted as one.
std::string FirstCharacters(const std::string& text, int count)
{
    size_t end = 0;
    for (int seen = 0; end < text.size(); ++end) {
        // Bytes of the form 10xxxxxx continue a sequence and are not counted. With count 2 and the
        // bytes 61 C3 A9 62 the loop stops at index 3, where a third character begins, and the
        // three bytes before it are returned.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count)
            break;
    }
    return text.substr(0, end);
}

// The error_code form does not throw: a path that cannot be looked at counts as absent. A folder
// counts as existing too.
bool FileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::exists(name, ec);
}

// A name of blanks is no folder. SaveAs uses this to see whether the document's own folder can
// still be offered.
bool FolderExists(const std::string& name)
{
    std::error_code ec;
    return !Trim(name).empty() && std::filesystem::is_directory(name, ec);
}

// Digits needed for a line number: 1000 goes to 100, 10 and 1 and gives 4. Zero and negative
// numbers give 1, so the gutter has room for at least one digit.
int DecimalDigits(int32_t n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The default behind ExecuteSaveDialog. The state is written only when the user accepts, so after
// a cancel it still holds what the caller put in.
bool AskWithFileDialog(QWidget* parent, TSaveDialogState& state)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The window asks about an existing file itself, in the user's language.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = FilterToNameFilters(state.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1. Zero or an index past the list leaves the dialog on its own first
    // choice.
    if (state.FilterIndex >= 1 && state.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[state.FilterIndex - 1]);
    dialog.setDirectory(BytesToQString(state.InitialDir));
    if (!state.FileName.empty())
        dialog.selectFile(BytesToQString(state.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.FileName = QStringToBytes(dialog.selectedFiles().first());
    // indexOf gives -1 for a filter it does not find, which becomes 0 here: SaveAsName reads that
    // as "no filter chosen" and adds no extension.
    state.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

// The first scheme of that name, or null. The pointer leads into the collection, which keeps the
// ownership.
TSyntaxCollectionItem* FindScheme(TSyntaxCollection& schemes, const std::string& name)
{
    for (int i = 0; i < schemes.Count(); ++i)
        if (SameTextAscii(schemes.GetItem(i).Name, name))
            return &schemes.GetItem(i);
    return nullptr;
}

// The options a new editor starts with. SetUpEditor builds the whole mask from this list, so an
// option that is not named here starts switched off.
constexpr TQuillopaneOption kEditorOptions[] = {
    qpoSyntaxHighlight, qpoPrintWrap, qpoPrintLineNos, qpoPrintFilename, qpoPrintDate, qpoPrintPageNos,
    qpoWordWrap, qpoAutoIndent, qpoTabToColumn, qpoWordSelect, qpoShowRMargin, qpoShowGutter,
    qpoShowWrapColumn, qpoTitleAsFilename, qpoProcessDroppedFiles, qpoBlockOverwriteCursor, qpoShowWrapGlyph,
    qpoColumnTrack, qpoUseTAB, qpoSmartFill, qpoOLEDragSource, qpoCaretAfterEOL, qpoLineNumbers, qpoShowAllChars};

// The one factory shared by the windows. As a static inside a function it exists from the first
// call on, whatever the order in which other statics are built; until one is set it is empty and
// windows get no preview page.
TPreviewPageFactory& PreviewPageFactory()
{
    static TPreviewPageFactory factory;
    return factory;
}

} // namespace

// Installs a factory and hands back the one before it, so that a caller can restore it.
// CreateBrowsers asks for the factory while a window is being built: windows that already exist do
// not change.
TPreviewPageFactory SetPreviewPageFactory(TPreviewPageFactory factory)
{
    std::swap(PreviewPageFactory(), factory);
    return factory;
}

// The extension a save mask stands for: "HTML|*.html;*.htm" is cut after the bar to
// "*.html;*.htm", at the semicolon to "*.html" and behind the first dot to "html". Without a bar
// or a dot the result is empty, and the name is left as typed.
std::string SaveMaskExtension(const std::string& saveMask)
{
    const size_t bar = saveMask.find('|');
    if (bar == std::string::npos)
        return {};
    std::string mask = saveMask.substr(bar + 1);
    // Without a semicolon find gives npos and substr keeps the whole mask.
    mask = mask.substr(0, mask.find(';'));
    const size_t dot = mask.find('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = Trim(mask.substr(dot + 1));
    // "*.*" or "*.ph?" name no extension a file could be given.
    if (extension.find_first_of("*?") != std::string::npos)
        return {};
    return extension;
}

// ---- creation ----

THTMLChildForm::THTMLChildForm(TDocumentWorkspace& workspace, QWidget* parent)
    : TMDIChildForm(workspace.Options, parent), workspace_(workspace)
{
    // The order below matters: the menus take the actions, CreateBrowsers changes actions and the
    // View menu, and PagesChange reads which view action is checked.
    setObjectName(QStringLiteral("HTMLChildForm"));
    // Save dialog, modal dialogs and file writing go through these replaceable functions, so that
    // a caller can put its own in place of a real dialog or a real write.
    ExecuteSaveDialog = [this](TSaveDialogState& state) { return AskWithFileDialog(this, state); };
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
    WriteEditorFile = [](TCustomQuillopane& editor, const std::string& fileName) { editor.SaveToFile(fileName); };
    OnActivate = [this](TMDIChildForm* sender) { FormActivate(sender); };
    // Read once per clipboard change, not on every caret move.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
    // The signal reports later changes only; what the clipboard holds now has to be read once by
    // hand.
    ClipboardChanged();

    Editor = new TQuillopane;
    Editor->setObjectName(QStringLiteral("Editor"));
    // Key and input method events pass through eventFilter of this window before the editor gets
    // them.
    Editor->installEventFilter(this);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("Body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Editor);
    setWidget(body);
    SetUpEditor();
    BuildActions();
    BuildMenus();

    TTextStore& store = Editor->Store();
    // The two lists have different types; the cast to the common base lets one loop run over both.
    for (TQP_Breakpoints* markers : {&store.Breakpoints(), static_cast<TQP_Breakpoints*>(&store.CodeBreak())}) {
        markers->SetForeColor(0xFFFFFF);
        markers->SetActiveForeColor(0xFFFFFF);
    }
    store.Breakpoints().SetBackColor(255);
    store.Breakpoints().SetActiveBackColor(255);
    store.CodeBreak().SetBackColor(0x8000);
    store.CodeBreak().SetActiveBackColor(0x8000);

    SetStateSet(StateBit(dsTextDocument));
    resize(640, 480);
    Phrases().TranslateForm(this);
    ProfileIndex = 0;
    if (workspace_.Taskbar)
        workspace_.Taskbar->AddTask(this, kTextWindowImage);
    CreateBrowsers();
    Editor->SetWordWrap(Options().WordWrap);
    // Checked before PagesChange, which takes the mode from the checks: the window opens on its
    // source.
    Act_ShowSource->setChecked(true);
    PagesChange();
}

// Asks the factory for the preview page, once for the life of the window. The page starts hidden
// and PagesChange shows it; without a page both preview actions are disabled and hidden.
void THTMLChildForm::CreateBrowsers()
{
    if (PreviewPageFactory())
        previewPage_ = PreviewPageFactory()(*this);
    if (previewPage_) {
        widget()->layout()->addWidget(previewPage_->Widget());
        previewPage_->Widget()->hide();
    }
    // Browser 1 belongs to Act_ShowIE and browser 2 to Act_ShowMoz, the same numbers PagesChange
    // puts into PreviewMode.
    Act_ShowIE->setEnabled(previewPage_ && previewPage_->HasBrowser(1));
    Act_ShowMoz->setEnabled(previewPage_ && previewPage_->HasBrowser(2));
    Act_ShowIE->setVisible(Act_ShowIE->isEnabled());
    Act_ShowMoz->setVisible(Act_ShowMoz->isEnabled());
    // Without a browser the View sub-menu has nothing to choose.
    menu_view_->menuAction()->setVisible(Act_ShowIE->isEnabled() || Act_ShowMoz->isEnabled());
}

THTMLChildForm::~THTMLChildForm()
{
    // The editor outlives this part of the window: nothing of it may call back here.
    Editor->removeEventFilter(this);
    Editor->OnChange = nullptr;
    Editor->OnTextChange = nullptr;
    Editor->OnReadEnd = nullptr;
    Editor->OnEditWaiting = nullptr;
    // A callback still set means a read was announced and not yet ended: the host is told now,
    // since ReadEnded can no longer come.
    if (Editor->OnLoadProgress)
        LoadDone();
    Editor->OnGutterClick = nullptr;
    Editor->OnTripleClick = nullptr;
    Editor->OnFilesDropped = nullptr;
    // The error_code form again: a file that cannot be removed must not throw out of a destructor.
    if (FileExists(TempFile)) {
        std::error_code ec;
        std::filesystem::remove(TempFile, ec);
    }
}

// Gives the editor its fixed starting values and ties its callbacks to this window. The callbacks
// capture this, and the editor lives on a little longer than this part of the window, so the
// destructor takes them off again.
void THTMLChildForm::SetUpEditor()
{
    TQuillopaneOptions options = 0;
    for (TQuillopaneOption option : kEditorOptions)
        options |= OptionBit(option);
    Editor->SetOptions(options);
    Editor->SetActiveParser(1);
    Editor->SetClipCopyFormats(qpTEXT | qpRTF);
    Editor->SetFlatScrollBars(true);
    Editor->SetFlatScrollBarStyle(fssREGULAR);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    Editor->setFont(font);
    Editor->SetGutter(50);
    Editor->SetHideSelection(false);
    Editor->SetIndentStep(1);
    Editor->SetKeepUndoOnSaveFile(false);
    Editor->SetMargin(2);
    Editor->SetMonoPrint(false);
    Editor->SetRightMargin(80);
    // A starting value: WriteText and WriteKeptBytes choose the format afresh for the document
    // each time.
    Editor->SetSaveFormat(sfTEXT);
    // Each line is written back with the end it was read with; the save format is that of new lines.
    Editor->SetKeepLineEnds(true);
    // A large file shows its first screen at once; the rest comes behind it.
    Editor->SetReadBehind(true);
    Editor->SetScrollBars(ssBoth);
    Editor->SetSelLineStyle(lsCRLF);
    Editor->SetSelTextColor(0xFFFFFF);
    Editor->SetSelTextBack(0xB06838);
    Editor->SetTabDefault(4);
    // Also a starting value; the constructor puts the user's option in its place.
    Editor->SetWordWrap(true);
    Editor->SetWrapAtColumn(0);
    Editor->OnChange = [this](TCustomQuillopane& sender) { EditorChange(sender); };
    Editor->OnReadEnd = [this](TCustomQuillopane&) { ReadEnded(); };
    Editor->OnEditWaiting = [this](TCustomQuillopane&) { EditWaiting(); };
    Editor->OnTextChange = [this](TCustomQuillopane& sender, int32_t start, int32_t extent) {
        EditorTextChange(sender, start, extent);
    };
    Editor->OnGutterClick = [this](TCustomQuillopane& sender, int32_t line) { EditorGutterClick(sender, line); };
    Editor->OnTripleClick = [this](TCustomQuillopane& sender, QPoint at, int32_t offset) {
        EditorTripleClick(sender, at, offset);
    };
    Editor->OnBreakpointFree = [](TCustomQuillopane&, TQP_BreakpointData&) {};
    // The editor hands the list over read-only; what the handler leaves in it is inserted at the point.
    Editor->OnFilesDropped = [this](TCustomQuillopane& sender, const std::vector<std::string>& files, QPoint at) {
        std::vector<std::string> list = files;
        EditorFilesDropped(sender, list, at);
        if (list.empty())
            return;
        std::string text;
        // The names are joined with the store's own line break, so each entry lands on a line of
        // its own.
        for (size_t i = 0; i < list.size(); ++i)
            text += (i > 0 ? "\r" : "") + list[i];
        // With a point inside the editor the text goes in there; a negative coordinate leaves it
        // to the present selection.
        if (at.x() >= 0 && at.y() >= 0) {
            const int32_t offset = sender.PointToOffset(at);
            sender.SetSel(offset, offset, false);
        }
        sender.ReplaceSelection(NormalizeTextForStore(text), ugDragDrop);
    };
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // The entries that depend on the host and on the caret are brought up to date before the menu
    // opens.
    connect(Editor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupEditPopup();
        PopupEdit->popup(Editor->mapToGlobal(at));
    });
}

// Makes an action that belongs to this window. It has to be added to the window for its shortcut
// to work, and the shortcut context limits the keys to the focus being in this window, so that the
// same keys in several open documents do not clash. With a null handler the caller connects the
// action itself.
QAction* THTMLChildForm::AddAction(const char* name, const char* caption, const QList<QKeySequence>& keys,
                                   void (THTMLChildForm::*handler)())
{
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setText(QString::fromUtf8(caption));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    addAction(action);
    return action;
}

void THTMLChildForm::BuildActions()
{
    using K = QKeySequence;
    Act_EditCopy = AddAction("Act_EditCopy", Phrase("&Copy"), {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)},
                             &THTMLChildForm::act_edit_copy);
    Act_EditCut = AddAction("Act_EditCut", Phrase("Cu&t"), {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)},
                            &THTMLChildForm::act_edit_cut);
    Act_EditPaste = AddAction("Act_EditPaste", Phrase("&Paste"), {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)},
                              &THTMLChildForm::act_edit_paste);
    Act_EditSelectAll = AddAction("Act_EditSelectAll", Phrase("Select &all"), {K(Qt::CTRL | Qt::Key_A)},
                                  &THTMLChildForm::act_edit_selall);
    Act_EditUndo = AddAction("Act_EditUndo", Phrase("&Undo"), {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)},
                             &THTMLChildForm::act_edit_undo);
    Act_EditRedo = AddAction("Act_EditRedo", Phrase("&Redo"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                             &THTMLChildForm::act_edit_redo);
    Act_SelHtmlTag = AddAction("Act_SelHtmlTag", "", {K(Qt::CTRL | Qt::Key_T)}, nullptr);
    connect(Act_SelHtmlTag, &QAction::triggered, this, [this] { Act_SelHtmlTagExecute(); });
    Act_EditIndent = AddAction("Act_EditIndent", Phrase("&Indent"), {K(Qt::CTRL | Qt::Key_I)}, &THTMLChildForm::act_edit_indent);
    Act_EditUndent = AddAction("Act_EditUndent", Phrase("U&ndent"), {K(Qt::CTRL | Qt::Key_U)}, &THTMLChildForm::act_edit_undent);
    // F2 is the main window's focus command.
    Act_ShowSource = AddAction("Act_ShowSource", Phrase("&Source"), {}, &THTMLChildForm::Act_ShowSourceExecute);
    Act_ShowIE = AddAction("Act_ShowIE", Phrase("&IE-Preview"), {K(Qt::Key_F9)}, &THTMLChildForm::Act_ShowIEExecute);
    Act_ShowMoz = AddAction("Act_ShowMoz", Phrase("&Mozilla-Preview"), {K(Qt::CTRL | Qt::Key_F9)},
                            &THTMLChildForm::Act_ShowMozExecute);
    Act_Steno = AddAction("Act_Steno", Phrase("Mnemonic"), {K(Qt::CTRL | Qt::Key_M)}, nullptr);
    connect(Act_Steno, &QAction::triggered, this, [this] { Act_StenoExecute(); });
    Act_ShowDiff = AddAction("Act_ShowDiff", Phrase("Sho&w Diff"), {}, &THTMLChildForm::Act_ShowDiffExecute);
    for (QAction* a : {Act_EditCopy, Act_EditCut, Act_EditPaste, Act_EditSelectAll, Act_EditUndo, Act_EditRedo,
                       Act_SelHtmlTag, Act_EditIndent, Act_EditUndent, Act_Steno, Act_ShowDiff})
        a->setProperty("category", QStringLiteral("Bearbeiten"));
    // Exclusive: checking one view unchecks the other two. PagesChange relies on this when it
    // reads the mode from the checks.
    ViewGroup = new QActionGroup(this);
    ViewGroup->setExclusive(true);
    for (QAction* a : {Act_ShowSource, Act_ShowIE, Act_ShowMoz}) {
        a->setCheckable(true);
        a->setProperty("category", QStringLiteral("View"));
        ViewGroup->addAction(a);
    }
}

// Fills the right-click menu and the window's Edit menu. Both take the same action objects, so
// enabling or hiding one in UpdateEditActions shows in both places.
void THTMLChildForm::BuildMenus()
{
    PopupEdit = new QMenu(this);
    PopupEdit->setObjectName(QStringLiteral("PopupEdit"));
    PopupEdit->addAction(Act_EditCut);
    PopupEdit->addAction(Act_EditCopy);
    PopupEdit->addAction(Act_EditPaste);
    PopupEdit->addSeparator();
    // Placeholders at first: PopupEditPopup hangs the host's menus on this entry and the next, or
    // hides them.
    popupedit_snippets_ = PopupEdit->addAction(QString::fromLatin1(Phrase("&Snippets")));
    popupedit_snippets_->setObjectName(QStringLiteral("popupedit_snippets"));
    popupedit_fileprofiles_ = PopupEdit->addAction(QString::fromLatin1(Phrase("&File Profiles")));
    popupedit_fileprofiles_->setObjectName(QStringLiteral("popupedit_fileprofiles"));
    menu_view_ = PopupEdit->addMenu(QString::fromLatin1(Phrase("&View")));
    menu_view_->setObjectName(QStringLiteral("popupedit_view"));
    menu_view_->addActions({Act_ShowSource, Act_ShowIE, Act_ShowMoz});
    // A widget action places a real input row inside the menu; setDefaultWidget below hands the
    // row over to it.
    auto* gotoLine = new QWidgetAction(PopupEdit);
    // The field names itself: a number alone in a menu says nothing.
    auto* gotoRow = new QWidget;
    auto* gotoLayout = new QHBoxLayout(gotoRow);
    gotoLayout->setContentsMargins(6, 2, 6, 2);
    const QString gotoCaption = BytesToQString(Phrases().Translate("Goto Line"));
    auto* gotoLabel = new QLabel(gotoCaption, gotoRow);
    gotoLabel->setObjectName(QStringLiteral("popupedit_gotoline_label"));
    popupedit_gotoline = new QLineEdit(gotoRow);
    popupedit_gotoline->setObjectName(QStringLiteral("popupedit_gotoline"));
    gotoLabel->setBuddy(popupedit_gotoline);
    gotoLayout->addWidget(gotoLabel);
    gotoLayout->addWidget(popupedit_gotoline, 1);
    gotoLine->setDefaultWidget(gotoRow);
    PopupEdit->addAction(gotoLine);
    // Return in the field triggers no menu entry, so the jump and the closing of the menu are done
    // here.
    connect(popupedit_gotoline, &QLineEdit::returnPressed, this, [this] {
        popupedit_gotolineAcceptText(QStringToBytes(popupedit_gotoline->text()));
        PopupEdit->close();
    });
    PopupEdit->addSeparator();
    PopupEdit->addAction(Act_EditUndo);
    PopupEdit->addAction(Act_EditRedo);
    PopupEdit->addAction(Act_EditSelectAll);

    menu_edit->addAction(Act_EditUndo);
    menu_edit->addAction(Act_EditRedo);
    menu_edit->addSeparator();
    menu_edit->addActions({Act_EditCut, Act_EditCopy, Act_EditPaste, Act_EditSelectAll});
    // The search commands belong to the main window; one that it does not have is left out.
    if (TDocumentHost* host = DocumentHost())
        for (const char* name : {"Act_Search", "Act_Search_Dialog"})
            if (QAction* search = host->MainAction(name))
                menu_edit->addAction(search);
    menu_edit->addSeparator();
    menu_edit->addActions({Act_EditIndent, Act_EditUndent});
    menu_edit->addSeparator();
    menu_edit->addAction(Act_ShowDiff);
    Act_ShowDiff->setVisible(CanShowDiff());
}

// Also decides whether the question boxes of this window offer their Show button.
bool THTMLChildForm::CanShowDiff() const
{
    TDocumentHost* host = DocumentHost();
    return host && host->CanCompare();
}

// ---- loading and saving ----

bool THTMLChildForm::LoadFromFile(const std::string& fileName)
{
    // The read of a file still going on gives way to this one: its progress ends here.
    if (Editor->ReadingRest())
        LoadDone();
    // The main window hears how far a long read came, and may end it; it hears of the end when the rest of
    // a large file has been read behind the first screen.
    Editor->OnLoadProgress = [this](int64_t read, int64_t total) {
        // The line count grows while the rest comes in, and the gutter has to grow with it.
        if (Editor->ReadingRest())
            AdjustGutter();
        // The host's answer tells the read whether to go on; without a host it goes on.
        TDocumentHost* host = DocumentHost();
        return !host || host->LoadProgress(read, total);
    };
    // Ends the progress on whichever way this method is left, exceptions included. While the rest
    // of the file is still being read it does nothing, and ReadEnded ends the progress later.
    struct Ended {
        THTMLChildForm& form;
        ~Ended()
        {
            if (!form.Editor->ReadingRest())
                form.LoadDone();
        }
    } ended{*this};
    try {
        const std::string name = ExpandDocFileName(fileName);
        // Comes before any change to the window's own state: if it throws, name, line break kind
        // and read-only mark stay those of the document before.
        Editor->LoadFromFile(name);
        // Taken from what has been read so far. If that holds no line break the kind is None, and
        // ReadEnded asks again.
        lineBreak_ = Editor->LoadedLineBreak();
        // A program or an archive is shown, but a text editor's save is never the way it is written.
        readOnly_ = !IsTextFile(name) && HasControlBytes(name);
        partial_ = false;
        Editor->SetReadOnly(readOnly_);
        Editor->SetPrintTitle(name);
        // The name comes before the caption, which shows it.
        SetFileName(name);
        RefreshCaption();
        RememberRead(Editor->FileIdentity());
        if (TDocumentHost* host = DocumentHost())
            host->AddRecentFile(name);
        SelectProfileForFile(name);
        if (TDocumentHost* host = DocumentHost())
            host->UpdateDocumentUI(false);
        // The editor's flag and the window's dsModified are cleared together: undo and redo later
        // copy the first into the second.
        Editor->SetModified(false);
        SetState(dsModified, false);
        TellReadOnlyStatus();
        // For a large file this comes with the first screen; ReadEnded tells it again once the
        // whole text is there.
        if (TDocumentHost* host = DocumentHost())
            host->DocumentLoaded(this);
        return true;
    } catch (const ELoadCancelled&) {
        // The program is ending: no box, the text as it was.
    } catch (const std::exception& e) {
        Dialogs().MessageDlgFmt("Can not load document! %s error raised, with message: %s", {ClassNameOf(e), e.what()},
                                mtError, Btn(mbOK), 0);
    } catch (...) {
        Dialogs().MessageDlg("Can not load document!", mtError, Btn(mbOK), 0);
    }
    return false;
}

// Ends the progress shown by the host. The callback is emptied because the destructor takes a
// callback still in place as the sign of a read that has not been ended.
void THTMLChildForm::LoadDone()
{
    Editor->OnLoadProgress = nullptr;
    if (TDocumentHost* host = DocumentHost())
        host->LoadEnded();
}

// Called by the editor when the reading behind the first screen is over, whether it reached the
// end, failed or was cancelled. ReadError and ReadCancelled tell the cases apart.
void THTMLChildForm::ReadEnded()
{
    LoadDone();
    // The first screen had no line break; the text read since then may settle the kind.
    if (lineBreak_ == TLineBreak::None)
        lineBreak_ = Editor->LoadedLineBreak();
    AdjustGutter();
    // Clears the status text only if EditWaiting put one up, so that a message from elsewhere is
    // not wiped away.
    if (waitShown_) {
        waitShown_ = false;
        if (TDocumentHost* host = DocumentHost())
            host->ShowStatusText({});
    }
    // The whole file read: the sum of its bytes is known now, and the keeper of unsaved text takes the
    // file with it as its base (no edit came before: edits wait for the read's end).
    if (Editor->ReadError().empty()) {
        RememberRead(Editor->FileIdentity());
        if (TDocumentHost* host = DocumentHost())
            host->DocumentLoaded(this);
    }
    // Only a read that failed goes on to the box below; a complete or a cancelled one ends here.
    if (Editor->ReadError().empty() || Editor->ReadCancelled())
        return;
    // What was read stays to be read, but it is not the file: it is never written over it.
    partial_ = readOnly_ = true;
    // The editor refuses typing, while readOnly_ makes RefusedAsReadOnly refuse a save over the
    // same file: both are needed.
    Editor->SetReadOnly(true);
    Dialogs().MessageDlgFmt("The rest of \"%s\" could not be read: %s", {FileName(), Editor->ReadError()}, mtError,
                            Btn(mbOK), 0);
    TellReadOnlyStatus();
}

// An edit was tried while the file is still being read. waitShown_ lets ReadEnded take the message
// away again.
void THTMLChildForm::EditWaiting()
{
    waitShown_ = true;
    if (TDocumentHost* host = DocumentHost())
        host->ShowStatusText(Translator().TranslateFmt(
            "\"%s\" is still being read: editing waits until the whole file is read.", {FileName()}));
}

// The format for the line breaks of this document: FileLineBreak weighs the kind found in the file
// against the user's option. Saving and keeping unsaved text both use it, so the two write the
// same line ends.
TSaveFormat THTMLChildForm::ChosenSaveFormat() const
{
    // The editor's SelLineStyle is CR LF here, so sfTEXT writes CR LF.
    switch (FileLineBreak(lineBreak_, Options().UnixLineBreaks)) {
    case TLineBreak::CRLF:
        return sfTEXT;
    case TLineBreak::CR:
        return sfCR;
    case TLineBreak::LFCR:
        return sfLFCR;
    default:
        return sfUNIX;
    }
}

// The way to the disk that Save and WriteAs share. A failure comes out as an exception; name,
// modified state and file identity are left to the callers, which change them only after this has
// returned.
void THTMLChildForm::WriteText(const std::string& fileName)
{
    Editor->SetSaveFormat(ChosenSaveFormat());
    // Takes the place of the false set in SetUpEditor, so that the undo steps made before a save
    // stay usable after it.
    Editor->SetKeepUndoOnSaveFile(true);
    WriteEditorFile(*Editor, fileName);
    // Once written with a line break the file has line ends of its own, as a reload would find them.
    if (lineBreak_ == TLineBreak::None && Editor->Store().LineEndCount() > 0)
        lineBreak_ = FileLineBreak(lineBreak_, Options().UnixLineBreaks);
}

// Brings actions, main window and folder views up to date. It runs after a failed or declined
// write too, since Save, SaveAs and SaveToNamedFile call it at their common end.
void THTMLChildForm::AfterSave()
{
    UpdateEditActions();
    if (TDocumentHost* host = DocumentHost()) {
        host->UpdateDocumentUI(false);
        host->FolderWritten(FilePath());
    }
}

// True, after telling the user, when a read-only document would be written over its own file.
// Another target is let through: Save as is the way to get such a text out.
bool THTMLChildForm::RefusedAsReadOnly(const std::string& fileName)
{
    if (!readOnly_)
        return false;
    struct stat own {}, other {};
    // Different paths can lead to the same file, through a link for example, so device and inode
    // are compared as well. If one of the two cannot be looked at, as with a target that does not
    // exist yet, they count as different files.
    const bool same = fileName == FileName() || (stat(FileName().c_str(), &own) == 0 &&
                                                 stat(fileName.c_str(), &other) == 0 &&
                                                 own.st_dev == other.st_dev && own.st_ino == other.st_ino);
    if (!same)
        return false;
    Dialogs().MessageDlgFmt(
        partial_ ? Phrase("\"%s\" could not be read whole and is open read-only: Save as writes the part read to another file.")
                 : Phrase("\"%s\" is not a text file and is open read-only: Save as writes its text to another file."),
        {FileName()}, mtInformation, Btn(mbOK), 0);
    return true;
}

// Does nothing for a writable document, so callers need not check first. partial_ chooses between
// the two reasons for being read-only.
void THTMLChildForm::TellReadOnlyStatus()
{
    if (TDocumentHost* host = DocumentHost(); host && readOnly_)
        host->ShowStatusText(Translator().TranslateFmt(partial_ ? Phrase("Read-only: \"%s\" could not be read whole.")
                                                                : Phrase("Read-only: \"%s\" is not a text file."),
                                                       {FileName()}));
}

// True only when the text has reached its file. The order is: a name, the read-only refusal, the
// question about an outside change, the question about write protection, the write.
bool THTMLChildForm::Save()
{
    if (FileName().empty())
        return SaveAs();
    if (RefusedAsReadOnly(FileName()))
        return false;
    // The boxes run event loops in which the window may be closed (the program told to end).
    const QPointer<THTMLChildForm> alive(this);
    // A true from ConfirmWritable stops the save. The window is checked between the two questions
    // because the second one already reads FileName().
    if (!MayOverwriteOutsideChange() || !alive || ConfirmWritable(FileName()) || !alive)
        return false;
    bool saved = false;
    try {
        WriteText(FileName());
        // Reached only when WriteText did not throw.
        SetState(dsModified, false);
        saved = true;
    } catch (const std::exception& e) {
        TellNotSaved(FileName(), e.what());
        // The error box above ran an event loop as well.
        if (!alive)
            return false;
        // The text is not on disk, so the window goes on asking before it closes.
        SetState(dsModified, true);
    }
    if (workspace_.Taskbar)
        workspace_.Taskbar->UpdateTaskCaptions();
    if (saved) {
        // The identity of the file just written becomes the known one; otherwise this window's own
        // save would look like a change from outside.
        RememberRead(Editor->FileIdentity());
        if (TDocumentHost* host = DocumentHost())
            host->DocumentSaved(this);
    } else {
        // A write that failed may still have touched the file; its present time is taken over so
        // that this is not reported as somebody else's change.
        RememberFileTime();
    }
    AfterSave();
    return saved;
}

// The name to write to: a name without an extension gets that of the chosen profile. "page" with a
// first filter whose mask is "HTML|*.html;*.htm" becomes "page.html", and "page.txt" stays. With
// three profiles the index 4 is the "All" entry, past the profiles, and adds nothing.
std::string THTMLChildForm::SaveAsName(const TSaveDialogState& state) const
{
    const int profiles = workspace_.Profiles.Count();
    if (!FileExtension(state.FileName).empty() || state.FilterIndex <= 0 || state.FilterIndex > profiles)
        return state.FileName;
    const std::string extension =
        SaveMaskExtension(workspace_.Profiles.GetItem(state.FilterIndex - 1).Profile().SaveMask);
    return extension.empty() ? state.FileName : state.FileName + "." + extension;
}

// Writes the text under a name and makes that file the document's own. On failure it returns false
// and the document keeps its old name and state.
bool THTMLChildForm::WriteAs(const std::string& fileName, std::string* why)
{
    try {
        WriteText(fileName);
    } catch (const std::exception& e) {
        // The reason is optional: SaveToNamedFile does not ask for it.
        if (why)
            *why = e.what();
        return false;
    }
    // The new file holds the text as the store writes it, so saving it again keeps its bytes.
    readOnly_ = false;
    Editor->SetReadOnly(false);
    SetFileName(fileName);
    Editor->SetPrintTitle(fileName);
    SetState(dsModified, false);
    // From here on outside changes are looked for in the new file.
    RememberRead(Editor->FileIdentity());
    if (TDocumentHost* host = DocumentHost()) {
        host->AddRecentFile(fileName);
        host->DocumentSaved(this);
    }
    if (workspace_.Taskbar)
        workspace_.Taskbar->UpdateTaskCaptions();
    return true;
}

// Asks for a name and writes there. A refusal, a no to overwriting and a cancelled dialog all give
// false; the document takes the new name only through WriteAs.
bool THTMLChildForm::SaveAs()
{
    TSaveDialogState state;
    // The dialog opens in the document's folder with its name filled in. If that folder is gone or
    // there is none yet, the host's working folder is offered.
    if (FolderExists(FilePath())) {
        state.FileName = ShortName();
        state.InitialDir = FilePath();
    } else if (TDocumentHost* host = DocumentHost()) {
        state.InitialDir = host->WorkingFolder(this);
    }
    TFileProfileCollection& profiles = workspace_.Profiles;
    if (profiles.Count() > 0) {
        // Each SaveMask is itself a "caption|masks" pair, so one profile makes one filter.
        // SaveAsName depends on this: filter index minus 1 is the profile index.
        for (int i = 0; i < profiles.Count(); ++i)
            state.Filter += profiles.GetItem(i).Profile().SaveMask + "|";
        state.Filter += Translator().Translate("All (*.*)|*.*");
        // Profiles count from 0 and filters from 1. A ProfileIndex of -1 gives 0, which preselects
        // nothing.
        state.FilterIndex = ProfileIndex + 1;
    } else {
        state.Filter = kDesignFilter;
    }
    bool saved = false;
    // The dialog and the boxes run event loops in which the window may be closed.
    const QPointer<THTMLChildForm> alive(this);
    // The window is looked at after the dialog has returned, before SaveAsName and the state are
    // used with it.
    if (ExecuteSaveDialog && ExecuteSaveDialog(state) && alive) {
        const std::string name = ExpandDocFileName(SaveAsName(state));
        bool write = true;
        // Checked before the question about overwriting: there is no sense in asking about a write
        // that is refused anyway.
        if (RefusedAsReadOnly(name)) {
            write = false;
        } else if (FileExists(name)) {
            write = Dialogs().MessageDlgFmt("File \"%s\" exists. Overwrite it?", {name}, mtConfirmation,
                                            Btn(mbYes) | Btn(mbNo), 0) == mrYes;
            // ConfirmWritable comes after the yes to overwriting, and its true ends the whole
            // save. A no to overwriting with the window still there goes on to the common end
            // below.
            if ((write && ConfirmWritable(name)) || !alive)
                return false;
        }
        if (write) {
            std::string why;
            saved = WriteAs(name, &why);
            if (!saved)
                TellNotSaved(name, why);
        }
    }
    // AfterSave uses members, so it must not run for a window that was closed meanwhile.
    if (!alive)
        return false;
    AfterSave();
    return saved;
}

// Saves under a given name without a dialog. An existing file is written over only with overwrite
// set; an empty name, a refusal or a failed write gives false.
bool THTMLChildForm::SaveToNamedFile(const std::string& fileName, bool overwrite)
{
    const std::string name = ExpandDocFileName(fileName);
    bool saved = false;
    if (!name.empty() && (!FileExists(name) || overwrite) && !RefusedAsReadOnly(name))
        saved = WriteAs(name);
    AfterSave();
    return saved;
}

// True when the window may close. An unmodified document closes without a question. After a yes
// the result of Save decides, so a save that failed or was cancelled keeps the window open.
bool THTMLChildForm::MayClose()
{
    if (!(GetState() & StateBit(dsModified)))
        return true;
    const std::string caption = QStringToBytes(windowTitle());
    // The question runs an event loop in which the window may be closed.
    const QPointer<THTMLChildForm> alive(this);
    if (!FileName().empty()) {
        const TMsgDlgButtons buttons = Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | (CanShowDiff() ? Btn(mbShow) : 0);
        const int answer = Dialogs().MessageDlgFmt("Save file \"%s\"? %s", {caption, ""}, mtConfirmation, buttons, 0);
        if (!alive)
            return false;
        if (answer == mrYes)
            return Save();
        if (answer == mrNo)
            return true;
        // Looking at the differences is no answer yet: the window stays open, as it does after
        // Cancel.
        if (answer == mrShow)
            ShowDiffInFront();
        return false;
    }
    // A document without a name is hard to tell from others, so the question quotes the start of
    // its text.
    const std::string start = "\n\n" + FirstCharacters(GetDocumentText(), kUnnamedPreviewChars) + "\n...";
    const int answer = Dialogs().MessageDlgFmt("Save file \"%s\"? %s", {caption, start}, mtConfirmation,
                                               Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), 0);
    if (!alive)
        return false;
    if (answer == mrYes)
        return Save();
    return answer == mrNo;
}


void THTMLChildForm::CheckOutsideChange()
{
    // The known time is copied before the check, because noticing a change may replace it and the
    // question needs the time of the text in the window.
    const TFileDateTime opened = FileTime;
    if (OutsideChangeNoticed())
        AskReload(opened);
}

// Asks without checking first, for a caller that already knows of the change. The old time is
// copied before RememberFileTime takes the new one.
void THTMLChildForm::AskAboutOutsideChange()
{
    const TFileDateTime opened = FileTime;
    RememberFileTime();
    AskReload(opened);
}

void THTMLChildForm::AskReload(TFileDateTime opened)
{
    // The change is remembered before the question: whatever the answer, a look at the differences (and a
    // merge taken over with OK) included, it is not asked about again. A save over it still asks, unless the
    // differences were looked at.
    const QPointer<THTMLChildForm> alive(this);
    const TMsgDlgButtons buttons = Btn(mbOK) | Btn(mbCancel) | (CanShowDiff() ? Btn(mbShow) : 0);
    const int answer = AskReloadChangedFile(FileName(), opened, DiskFileTime(), buttons);
    if (!alive)
        return;
    if (answer == mrOk) {
        ReloadFromFile();
    } else if (answer == mrShow) {
        // Looked at: what the differences make of the text is saved without a question.
        AcceptSeenFile();
        ShowDiffInFront();
    }
}

// True when the file is unchanged since it was last read or saved, or when the user chooses to
// write over it. The other answers end the save, even those that reload the file or merge the
// differences into the text.
bool THTMLChildForm::MayOverwriteOutsideChange()
{
    if (!ChangedOnDisk())
        return true;
    const QPointer<THTMLChildForm> alive(this);
    const TMsgDlgButtons buttons = Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | (CanShowDiff() ? Btn(mbShow) : 0);
    // Yes and No carry other captions here: mrYes means overwrite and mrNo means reload. Cancel is
    // the default, so a hasty Return writes nothing.
    const int answer = Dialogs().MessageDlgButtonsFmt(
        "The file \"%s\" was changed on disk since it was read or saved.%sOverwrite it with this text, reload it, "
        "or show the differences?",
        {FileName(), "\n\n"}, mtWarning, buttons, {{mbYes, Phrase("&Overwrite")}, {mbNo, Phrase("&Reload")}},
        mbCancel);
    if (!alive)
        return false;
    if (answer == mrYes)
        return true;
    if (answer == mrNo) {
        ReloadFromFile();
    } else if (answer == mrShow) {
        // Looked at: the next save writes what the differences made of the text.
        RememberFileTime();
        AcceptSeenFile();
        ShowDiffInFront();
    }
    return false;
}

// Makes this the active document before the differences open, so that they are seen over the text
// they belong to. Outside an MDI area the window is just raised.
void THTMLChildForm::ShowDiffInFront()
{
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    raise();
    Act_ShowDiffExecute();
}

// A document without edits, or a read-only one, is loaded afresh, which also judges anew whether
// it is a text file. With edits the file's text goes in as one more undo step, so that the user's
// work can be brought back.
bool THTMLChildForm::ReloadFromFile()
{
    if (!HasState(dsModified) || readOnly_)
        return LoadFromFile(FileName());
    return ReloadKeepingEdits();
}

// Reads the whole file into memory first and touches the editor only after that: when reading
// fails, the edited text stays as it was.
bool THTMLChildForm::ReloadKeepingEdits()
{
    const std::string name = FileName();
    std::string bytes;
    TFileIdentity identity = StampIdentity(name);
    try {
        TFileStream file(name, fmOpenRead);
        const int64_t size = file.GetSize();
        // A file too large to be held whole is refused with an exception and ends in the error box
        // below.
        if (size > kMaxWholeFileSize)
            throw EFOpenError(Format("File '%s' cannot be opened for reading", name.c_str()));
        // The sum is formed as the bytes pass through, which saves a second read of the file.
        TSummingStream summed(file);
        bytes.resize(size_t(size));
        int64_t got = 0;
        // One read may deliver less than was asked for: of 10 bytes perhaps 6 and then 4. A read
        // of nothing ends the loop, and for a file that became shorter meanwhile the buffer is cut
        // to what really came.
        while (got < size) {
            const int64_t n = summed.Read(bytes.data() + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        bytes.resize(size_t(got));
        TakePassedSum(identity, name, summed, true);
    } catch (const std::exception& e) {
        Dialogs().MessageDlgFmt("Can not load document! %s error raised, with message: %s", {ClassNameOf(e), e.what()},
                                mtError, Btn(mbOK), 0);
        return false;
    }
    // One edit over the whole text: undo goes back to the text as it was edited, and before it the history
    // stays. The file's text is what a save would write, so the document is saved at this step.
    const int32_t caret = Editor->GetSel().Caret;
    Editor->ReplaceAllStoreText(NormalizeTextForStore(bytes));
    Editor->SetSel(caret, caret, true);
    // Must follow the replacement: this step, and not the one before it, is the one that equals
    // the file.
    Editor->Store().UndoStack().MarkSaved();
    // Found in the raw bytes, because the normalised text no longer shows which line breaks the
    // file had.
    lineBreak_ = FirstLineBreak(bytes);
    RememberRead(identity);
    SetState(dsModified, false);
    RefreshDocumentState();
    if (workspace_.Taskbar)
        workspace_.Taskbar->UpdateTaskCaptions();
    if (TDocumentHost* host = DocumentHost()) {
        host->DocumentLoaded(this);
        host->UpdateDocumentUI(false);
    }
    return true;
}

// Records the state of the file this text stands for, which later checks for outside changes
// compare with, and plans a second look where the time stamp alone may not be enough.
void THTMLChildForm::RememberRead(const TFileIdentity& identity)
{
    RememberFileIdentity(identity);
    LookAtBytesLater();
}

// A write shortly after another can leave a file's time stamp unchanged. When the identity was
// taken that close to the last modification, the bytes are summed once more in a thread after the
// doubtful span is over.
void THTMLChildForm::LookAtBytesLater()
{
    const TFileIdentity& seen = FileIdentity();
    // With a modification at 100 and a span of 20 the doubt ends at 120. An identity taken at 130
    // needs no second look; one taken at 110 gets it. Without a sum there is nothing to compare
    // the bytes with.
    const int64_t tickOverNs = seen.Stamp.ModifiedNs + filecache::kRacyNs;
    if (!seen.HasSum || seen.TakenNs > tickOverNs)
        return;
    // Made at the first need and used again after that: a new start simply replaces the waiting
    // time, so several saves in a row end in one look.
    if (!bytesLook_) {
        bytesLook_ = new QTimer(this);
        bytesLook_->setSingleShot(true);
        connect(bytesLook_, &QTimer::timeout, this, [this] {
            if (bytesLooking_->load()) {
                bytesLook_->start(50); // the last look is still reading
                return;
            }
            // The flag says the last thread has done its work, so this wait is short and does not
            // hold up the window.
            bytesLooker_.Join();
            // The thread gets its own copy of the path; the window may take another name while it
            // reads.
            const std::string path = FileName();
            const uint64_t ticket = bytesLooker_.NewTicket();
            // Set before the thread starts. Set afterwards it could overwrite the false of a
            // thread that had already finished, and no further look would ever begin.
            bytesLooking_->store(true);
            // A thread that does not start leaves the look to the check before the next save.
            if (!bytesLooker_.Start([this, path, ticket, looking = bytesLooking_] {
                    TFileIdentity checked;
                    // A window that goes stops the look where it is: its end does not wait for the file.
                    if (SummedIdentity(path, checked, &bytesLooker_.Stopping()))
                        bytesLooker_.Post(ticket, [this, path, checked] {
                            // The document may have been saved under another name since; the
                            // result then belongs to a file this window no longer shows.
                            if (FileName() == path)
                                BytesLookedAt(checked);
                        });
                    looking->store(false);
                }))
                bytesLooking_->store(false);
        });
    }
    // Nanoseconds to milliseconds, with 50 to spare: 30 ms before the end of the span the timer
    // waits 80 ms.
    const int64_t waitMs = (tickOverNs - filecache::NowNs()) / 1000000 + 50;
    // A span already over would give a negative time and becomes 0. The upper limit keeps a stamp
    // from the future, as after a change of the clock, from putting the look off for long.
    bytesLook_->start(int(std::clamp<int64_t>(waitMs, 0, filecache::kRacyNs / 1000000 + 50)));
}

// The clipboard may hand out no data at all, hence the null check. The answer is kept for
// UpdateState and act_edit_paste.
void THTMLChildForm::ClipboardChanged()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    clipboardHasText_ = data && data->hasText() && !data->text().isEmpty();
}

// Puts the editor's present abilities into the state bits that UpdateEditActions and the host
// read.
void THTMLChildForm::UpdateState()
{
    // While the application shuts down nothing is asked of the editor any more.
    if (QCoreApplication::closingDown())
        return;
    const bool selected = Editor->GetSel().Anchor != Editor->GetSel().Caret;
    SetState(dsCanCopy, selected);
    SetState(dsCanCut, selected);
    SetState(dsCanPaste, clipboardHasText_);
    SetState(dsCanUndo, Editor->Perform(EM_CANUNDO, 0, 0) != 0);
    SetState(dsCanRedo, Editor->Perform(QM_CANREDO, 0, 0) != 0);
}

// ---- unsaved text kept on the side ----

bool THTMLChildForm::WriteKeptBytes(TStream& stream)
{
    // The same format as for a save, so the kept bytes have the line ends the file would get.
    Editor->SetSaveFormat(ChosenSaveFormat());
    return Editor->WriteSaveForm(stream);
}

namespace {

// Whether each edit lies in the text as the edits before it left it.
bool EditsFit(const std::vector<TKeptEdit>& edits, int64_t length)
{
    // length follows the text through the edits. For a text of 10, taking 4 away at 6 leaves 6; an
    // insert at 6 then fits at the end, and one at 7 does not.
    for (const TKeptEdit& edit : edits) {
        if (edit.Kind == TKeptEdit::Insert) {
            if (edit.At > length)
                return false;
            length += int64_t(edit.Bytes.size());
        } else {
            // At is a 64-bit offset, so the sum does not overflow at the store's 32-bit limit.
            if (edit.Count < 0 || edit.At + edit.Count > length)
                return false;
            length -= edit.Count;
        }
        // The store counts in int32_t: a text that would grow past that is turned down here,
        // before PutBackKeptText narrows the offsets.
        if (length > INT32_MAX)
            return false;
    }
    return true;
}

} // namespace

// Brings back text kept from an earlier session. With FileBase the edits belong to the file
// already loaded; otherwise the kept base is loaded first. False comes with a reason in why.
bool THTMLChildForm::PutBackKeptText(const TKeptText& kept, std::string& why)
{
    // The edits were made in the whole text: a file still being read is read to its end first (one that
    // cannot be is then read-only).
    Editor->FinishReading();
    if (readOnly_) {
        why = "the document is open read-only";
        return false;
    }
    TMemoryStream before;
    if (!kept.Head.FileBase) {
        // What the window held, should the edits not fit the kept bytes.
        WriteKeptBytes(before);
        TMemoryStream bytes(kept.Base);
        Editor->LoadFromStream(bytes);
        lineBreak_ = Editor->LoadedLineBreak();
    }
    // The whole list is checked before the first edit is made, so the text is not left half
    // changed by one that does not fit.
    if (!EditsFit(kept.Edits, Editor->Store().TextLength())) {
        why = "its edits do not fit the text they were made in";
        // With the file as base nothing has been changed up to here, so there is nothing to put
        // back.
        if (!kept.Head.FileBase) {
            before.SetPosition(0);
            Editor->LoadFromStream(before);
            lineBreak_ = Editor->LoadedLineBreak();
            Editor->SetModified(false);
            SetState(dsModified, false);
        }
        return false;
    }
    {
        // One refresh of the window's state at the end, not one an edit.
        struct TBulk {
            // The destructor clears the flag even when an edit throws; left set, it would keep
            // EditorTextChange from refreshing the window from then on.
            bool& flag;
            ~TBulk() { flag = false; }
        } bulk{bulkEdit_};
        bulkEdit_ = true;
        // In the order they were made: each offset counts in the text the edits before it left
        // behind.
        for (const TKeptEdit& edit : kept.Edits) {
            const int32_t at = int32_t(edit.At);
            // An insert replaces the empty range at its place; a removal replaces its range with
            // nothing.
            if (edit.Kind == TKeptEdit::Insert)
                Editor->ApplyStoreEdit(at, at, edit.Bytes);
            else
                Editor->ApplyStoreEdit(at, at + int32_t(edit.Count), {});
        }
    }
    // The restored text is not in the file yet, so closing the window has to ask about it.
    Editor->SetModified(true);
    SetState(dsModified, true);
    RefreshDocumentState();
    AdjustGutter();
    Editor->DoChange();
    Editor->Repaint();
    return true;
}

// ---- text services ----

TPageBytes THTMLChildForm::GetDocumentBytes()
{
    // The whole text: the rest of a file still being read comes first.
    Editor->FinishReading();
    // The bytes stay in the store's code page, and the page travels with them so that the receiver
    // can convert.
    return TPageBytes(StoreToLF(Editor->Store().GetText()), Editor->Store().CodePage());
}

std::string THTMLChildForm::GetDocumentText() { return PageToText(GetDocumentBytes()); }

void THTMLChildForm::SetDocumentBytes(const TPageBytes& bytes)
{
    // Bytes of another page take the way through text: SetDocumentText converts them to the
    // store's page and calls back here, this time past this branch.
    if (bytes.Page() != Editor->Store().CodePage()) {
        SetDocumentText(PageToText(bytes));
        return;
    }
    // Only the stretch that differs is written: the bytes around it stay as they are, and so does a text
    // written back unchanged (no edit at all). The rest of a file still being read comes first.
    Editor->FinishReading();
    const std::string wanted = NormalizeTextForStore(bytes.Bytes());
    const std::string have = Editor->Store().GetText();
    // Head and tail are measured against the shorter of the two texts, so neither index runs past
    // an end.
    const size_t most = std::min(wanted.size(), have.size());
    size_t head = 0;
    // "one two three" becoming "one 2 three" has a common head of 4 and a common tail of 6, so
    // only "two" is replaced by "2".
    while (head < most && wanted[head] == have[head])
        ++head;
    if (head == wanted.size() && head == have.size())
        return;
    size_t tail = 0;
    // The tail may use only what the head left over. Without that limit both could claim the same
    // bytes in repeated text, and the stretch would have a negative length.
    while (tail < most - head && wanted[wanted.size() - 1 - tail] == have[have.size() - 1 - tail])
        ++tail;
    // A stretch never begins or ends inside a UTF-8 sequence.
    const auto* p = reinterpret_cast<const unsigned char*>(have.data());
    const size_t start = PageCharStart(bytes.Page(), p, 0, head, have.size());
    size_t end = have.size() - tail;
    // An end inside a character moves behind that character. C3 A9 becoming C4 A9 shares the last
    // byte, which puts the end at 1; its lead byte is at 0 and its length 2, so the end becomes 2
    // and the whole character is replaced.
    if (const size_t lead = PageCharStart(bytes.Page(), p, 0, end, have.size()); lead != end)
        end = lead + size_t(PageCharLength(bytes.Page(), p + lead, have.size() - lead));
    // What follows the stretch is equally long in both texts, so its length gives the end in the
    // new one.
    const size_t wantedEnd = wanted.size() - (have.size() - end);
    // Where the stretch holds as many lines as before (lines changed, none added or taken away), each keeps
    // the line end it was read with.
    const std::string_view was(have.data() + start, end - start), becomes(wanted.data() + start, wantedEnd - start);
    // If the number of line breaks differs there is no telling which new line matches which old
    // one, and no line ends are passed on.
    const std::string ends = std::count(was.begin(), was.end(), '\r') == std::count(becomes.begin(), becomes.end(), '\r')
                                 ? Editor->Store().LineEndForms(int32_t(start), int32_t(end - start))
                                 : std::string();
    Editor->SetSel(int32_t(start), int32_t(end), false);
    Editor->ReplaceSelection(TPageBytes(std::string(becomes), bytes.Page()), ugDocument, ends);
    SetState(dsModified, true);
}

void THTMLChildForm::SetDocumentText(const std::string& text)
{
    char32_t missing = 0;
    // If the text can be written in the store's page, with character references where the editor
    // allows them, it goes the byte way and only what differs is changed. Otherwise the whole text
    // is replaced through the editor.
    if (std::optional<TPageBytes> bytes =
            TextToPage(NormalizeTextForStore(text), Editor->Store().CodePage(), Editor->CharReferences(), &missing)) {
        SetDocumentBytes(*bytes);
        return;
    }
    // The editor tells which character the page lacks.
    Editor->SelectAll();
    ReplaceInEditor(text);
}

TPageBytes THTMLChildForm::GetSelectedBytes()
{
    const TQP_SelectionPair sel = Editor->GetSel();
    // A selection made backwards has its anchor behind the caret, so the smaller of the two is the
    // start.
    const int32_t start = std::min(sel.Anchor, sel.Caret);
    return TPageBytes(StoreToLF(Editor->Store().GetText(start, std::abs(sel.Caret - sel.Anchor))),
                      Editor->Store().CodePage());
}

std::string THTMLChildForm::GetSelectedText() { return PageToText(GetSelectedBytes()); }

void THTMLChildForm::SetSelectedText(const std::string& text)
{
    // Both sides are normalised first: a text that differs only in how its line breaks are written
    // makes no edit.
    if (NormalizeTextForStore(text) == NormalizeTextForStore(GetSelectedText()))
        return;
    ReplaceInEditor(text);
}

// Replaces the selection and selects what was put in, so that a following command can work on it.
// An unchanged text is left alone and does not mark the document as modified.
void THTMLChildForm::ReplaceSelection(const std::string& text)
{
    if (text == GetSelectedText())
        return;
    std::string plain = text;
    // Takes the CR out of CR LF pairs: "a\r\nb" goes on as "a\nb", with one line break.
    plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
    // Noted before the edit, which leaves the caret behind the new text. Start and that caret then
    // enclose what was inserted.
    const int32_t start = Editor->GetSelStart();
    ReplaceInEditor(plain);
    const int32_t end = Editor->CaretPosition();
    Editor->SetSel(start, std::max(start, end), true);
    SetState(dsModified, true);
}

// The same for bytes that already have a code page: they reach the editor with their page and
// without a detour through text.
void THTMLChildForm::ReplaceSelection(const TPageBytes& bytes)
{
    if (bytes == GetSelectedBytes())
        return;
    const int32_t start = Editor->GetSelStart();
    Editor->ReplaceSelection(TPageBytes(NormalizeTextForStore(bytes.Bytes()), bytes.Page()), ugDocument);
    const int32_t end = Editor->CaretPosition();
    Editor->SetSel(start, std::max(start, end), true);
    SetState(dsModified, true);
}

// The common way for text into the editor: line breaks in the store's form, and the undo group of
// document commands rather than that of typing.
void THTMLChildForm::ReplaceInEditor(const std::string& text)
{
    Editor->ReplaceSelection(NormalizeTextForStore(text), ugDocument);
}

int32_t THTMLChildForm::LineBreaksBefore(int32_t offset)
{
    // Through the row index: the line ends before the row holding offset, and that row's own when offset
    // lies behind it.
    const TTextStore& store = Editor->Store();
    const TRowPosition at = store.RowAt(offset);
    if (!at.Row)
        return 0;
    int32_t breaks = store.LineOfRow(at.RowIndex);
    if (at.Row->EndsInCR() && offset >= at.RowStart + at.Row->Length)
        ++breaks;
    return breaks;
}

// Counts text lines and not display rows: a row that ends only because of word wrap has no CR.
// "a\rb" gives 2, an empty text 1, and a final line break adds the empty line behind it.
int32_t THTMLChildForm::TextLineCount()
{
    int32_t lines = 1;
    for (const TLineNode* row = Editor->Store().FirstLine(); row; row = row->Next)
        if (row->EndsInCR())
            ++lines;
    return lines;
}

// With countCRLF each line break counts as two characters, for callers that work with CR LF text:
// in "ab\rcd" the "c" is at 3 in the store, one break lies before it, and the result is 4.
int32_t THTMLChildForm::GetSelectionStart(bool countCRLF)
{
    const int32_t start = Editor->GetSelStart();
    if (start <= 0)
        return 0;
    return countCRLF ? start + LineBreaksBefore(start) : start;
}

int32_t THTMLChildForm::GetSelectionLength(bool countCRLF)
{
    // In store characters: the editor's own SelLength already counts CR LF under lsCRLF.
    const TQP_SelectionPair sel = Editor->GetSel();
    const int32_t length = std::abs(sel.Caret - sel.Anchor);
    if (length <= 0)
        return 0;
    if (!countCRLF)
        return length;
    const int32_t start = Editor->GetSelStart();
    // Only the breaks inside the selection are added. For "b\rc" in "ab\rcd" the start is 1 and
    // the length 3; one break lies before 4 and none before 1, which gives 4.
    return length + LineBreaksBefore(start + length) - LineBreaksBefore(start);
}

void THTMLChildForm::SetSelectionStart(int32_t start) { Editor->SetSelStart(start); }
void THTMLChildForm::SetSelectionLength(int32_t length) { Editor->SetSelLength(length); }

// x() is the column and y() the line, both counted from 1.
QPoint THTMLChildForm::GetCaretPos()
{
    // The text line and character column with or without word wrap, so that GotoLineCol takes it back.
    const int32_t caret = Editor->CaretPosition();
    // After a final line break the caret stands at the start of the empty line below the last row.
    if (const int32_t caretRow = Editor->CaretRow(caret); caretRow >= Editor->Store().LineCount())
        return {1, Editor->Store().LineOfRow(caretRow) + 1};
    const int32_t row = Editor->LineFromChar(caret);
    // The editor counts characters and columns within a row from 0, DisplayToLineCol from 1, hence
    // the additions.
    const int32_t column = Editor->CharToDisplayCol(caret - Editor->LineIndex(row), row) + 1;
    int32_t charColumn = 1, line = 1;
    Editor->DisplayToLineCol(row + 1, column, charColumn, line);
    return {charColumn, line};
}

// Line and column count from 1; a line of zero or less is ignored and leaves the caret where it
// is.
void THTMLChildForm::GotoLineCol(int32_t line, int32_t column)
{
    if (line <= 0)
        return;
    int32_t displayColumn = 1, displayRow = 1;
    Editor->LineColToDisplay(line, column, displayColumn, displayRow);
    const int32_t offset =
        Editor->LineIndex(displayRow - 1) + Editor->DisplayColToChar(displayColumn - 1, displayRow - 1);
    Editor->SetSel(offset, offset, true);
    Editor->ScrollCaretIntoView(offset);
}

void THTMLChildForm::WrapSelection(const std::string& before, const std::string& after)
{
    const std::string selected = GetSelectedText();
    ReplaceInEditor(before + selected + after);
    // The caret ends up between the selected text and what follows it: "x" wrapped in "<b>" and
    // "</b>" takes 8 characters, and the caret goes back 4. The normalised length is used because
    // a CR LF in after is one character in the store.
    const int32_t caret = std::max(0, Editor->CaretPosition() - int32_t(NormalizeTextForStore(after).size()));
    Editor->SetSel(caret, caret, true);
}

// Goes to the start of the display row; under word wrap that can be in the middle of a text line.
// The -1 asks for the current row.
void THTMLChildForm::CaretToRowStart()
{
    const int32_t start = Editor->LineIndex(Editor->LineFromChar(-1));
    Editor->SetSel(start, start, true);
}

// Marks a text line, counted from 1, as the one being executed. A line the text does not have
// takes the marker away instead of leaving it at an old place.
void THTMLChildForm::ShowExecutionLine(int32_t line)
{
    if (line <= 0 || line > TextLineCount()) {
        HideExecutionLine();
        return;
    }
    int32_t column = 1, displayRow = 1;
    Editor->LineColToDisplay(line, 1, column, displayRow);
    // Markers are placed by display row counted from 0, so the line has to be converted first.
    Editor->Store().CodeBreak().ShowAtLine(displayRow - 1);
}

void THTMLChildForm::HideExecutionLine() { Editor->Store().CodeBreak().Hide(); }

// ---- the file profile ----

void THTMLChildForm::SelectProfileForFile(const std::string& fileName)
{
    ProfileIndex = workspace_.Profiles.IndexOfFile(fileName);
    // A file no profile claims gets the one the user chose for unknown files. If that is not found
    // either, ApplyFileProfile finds no entry and leaves the editor's scheme alone.
    if (ProfileIndex < 0)
        ProfileIndex = workspace_.Profiles.IndexOfProfileName(Options().UnknownProfile);
    ApplyFileProfile();
}

// Gives the editor the scheme of the chosen profile. Without a matching entry or scheme the editor
// keeps what it has, but gutter and profile details are refreshed in every case.
void THTMLChildForm::ApplyFileProfile()
{
    if (TFileProfileCollectionItem* entry = workspace_.Profiles.ProfileItem(ProfileIndex)) {
        if (TSyntaxCollectionItem* scheme = FindScheme(workspace_.Schemes, entry->Profile().SyntaxProfile)) {
            try {
                // The editor highlights its text afresh when the scheme it uses changes.
                Editor->SetParser(1, &scheme->Scheme());
                // Switched to only if the editor really took the scheme.
                if (Editor->Parser(1) == &scheme->Scheme())
                    Editor->SetActiveParser(1);
            } catch (const std::exception&) {
                // The editor keeps the scheme it had.
            }
        }
    }
    // The scheme's settings came with their own gutter.
    AdjustGutter();
    RefreshProfileInfo();
}

// Takes over the profile picked in the icon window. A picker other than the workspace's own is
// ignored, and so is a selection outside its list.
void THTMLChildForm::ProfileFromIconPicker(TIconSelForm* picker)
{
    if (!picker || picker != workspace_.IconPicker)
        return;
    const int selected = picker->IconDisplay->ItemIndex();
    if (selected < 0 || selected >= int(picker->IconDisplay->Icons().size()))
        return;
    const void* object = picker->IconDisplay->Icons()[size_t(selected)].Object;
    // An icon carries the address of its profile entry. Comparing addresses finds the right index
    // even if the icons stand in another order than the profiles.
    for (int i = 0; i < workspace_.Profiles.Count(); ++i)
        if (&workspace_.Profiles.GetItem(i) == object) {
            ProfileIndex = i;
            ApplyFileProfile();
            return;
        }
}

// Renews what the window remembers of its profile: the pointer into the workspace's collection,
// the flags for the editing aids and the icon.
void THTMLChildForm::RefreshProfileInfo()
{
    Profile = workspace_.Profiles.ProfileItem(ProfileIndex);
    // Cleared first, so that without a profile the aids are off and do not keep the values of the
    // one before.
    TagCompletion = TagInspector = PHPScheme = false;
    if (Profile) {
        TagCompletion = Profile->Profile().TagCompletion;
        TagInspector = Profile->Profile().TagInspector;
        if (TSyntaxCollectionItem* scheme = FindScheme(workspace_.Schemes, Profile->Profile().SyntaxProfile))
            PHPScheme = scheme->PHPKeywords;
        const int icon = Profile->SmallIcon;
        if (icon >= 0 && workspace_.FileImages && workspace_.FileImages->Valid(icon)) {
            setWindowIcon(workspace_.FileImages->Icon(icon));
            // The taskbar button shows the current window's icon, so it changes only if that
            // window is this one.
            if (workspace_.Taskbar && workspace_.Taskbar->CurrentWindow() == this && workspace_.Taskbar->CurrentButton())
                workspace_.Taskbar->CurrentButton()->setIcon(workspace_.FileImages->Icon(icon));
        }
    }
    // Markup: a character the code page lacks goes in as its character reference.
    Editor->SetCharReferences(TagCompletion || TagInspector || PHPScheme);
    Editor->ReferencesAtCaret = [this] { return TypingHTMLText(); };
    Editor->SetShowFocusLine(Options().ShowFocusLine);
    // After the flags: without TagInspector the tag is read as empty.
    ReadTagAtCaret();
    if (TDocumentHost* host = DocumentHost())
        host->RefreshProfileMarks();
}

// ---- the state refresh ----

void THTMLChildForm::UpdateEditActions()
{
    // RefreshProfileInfo reads the tag at its end, so the tag at the caret is up to date on either
    // path.
    if (Profile)
        ReadTagAtCaret();
    else
        RefreshProfileInfo();
    const TDocumentState state = GetState();
    Act_EditCut->setEnabled(state & StateBit(dsCanCut));
    Act_EditCopy->setEnabled(state & StateBit(dsCanCopy));
    Act_EditUndo->setEnabled(state & StateBit(dsCanUndo));
    Act_EditRedo->setEnabled(state & StateBit(dsCanRedo));
    // Needs no state bit: there is something to select whenever the text is not empty.
    Act_EditSelectAll->setEnabled(Editor->Store().TextLength() > 0);
    Act_ShowDiff->setVisible(CanShowDiff());
}

// The common refresh after a caret move, an edit or a command: first this window's actions, then
// the host's view of the state.
void THTMLChildForm::RefreshDocumentState()
{
    UpdateEditActions();
    if (TDocumentHost* host = DocumentHost())
        host->ApplyDocumentState(GetState());
    // Called for its effect: the host shows the PHP function at the caret. The result does not
    // matter here.
    PHPFunctionAtCaret();
}

// Acts on caret moves only; changes of the text arrive through EditorTextChange.
void THTMLChildForm::EditorChange(TCustomQuillopane& sender)
{
    if (sender.ChangeFlags() & cfCaret)
        RefreshDocumentState();
}

// Called for each edit. During a bulk edit the refresh and the gutter are left out and
// EscapeQuotes or PutBackKeptText does both once at the end; the host still hears of every edit,
// because search matches have to move with each one.
void THTMLChildForm::EditorTextChange(TCustomQuillopane&, int32_t start, int32_t extent)
{
    SetState(dsModified, true);
    if (!bulkEdit_)
        RefreshDocumentState();
    if (TDocumentHost* host = DocumentHost()) {
        host->DocumentEdited(this, start, extent);
        host->ShiftSearchMatches(this, start, extent);
    }
    if (!bulkEdit_)
        AdjustGutter();
}

void THTMLChildForm::AdjustGutter()
{
    // Eight pixels a digit, or more where the gutter font's digits are wider.
    const int32_t lines = Editor->LineCount();
    // 250 lines have three digits and get 24 pixels, unless the editor asks for more.
    const int32_t width = std::max(8 * DecimalDigits(lines), Editor->GutterWidthForLines(lines));
    // Set only when it differs: this runs after every single edit, and most of them do not change
    // the number of digits.
    if (Editor->Gutter() != width)
        Editor->SetGutter(width);
}

void THTMLChildForm::FormActivate(TMDIChildForm* sender)
{
    TMDIChildForm::FormActivate(sender);
    RefreshProfileInfo();
    if (TDocumentHost* host = DocumentHost())
        host->UpdateDocumentUI(false);
    TellReadOnlyStatus();
}

// The first that applies: the page's title in a preview, the name with a read-only mark, the file
// name, and for a document without one its hint.
void THTMLChildForm::RefreshCaption()
{
    if (PreviewMode != 0 && !Trim(BrowserTitle).empty())
        SetCaption(BrowserTitle);
    else if (readOnly_)
        SetCaption(Translator().TranslateFmt("%s [read-only]", {FileName()}));
    else
        SetCaption(FileName().empty() ? Hint() : FileName());
}

// ---- actions ----

void THTMLChildForm::act_edit_copy()
{
    // Without a selection nothing is sent, so the clipboard keeps what it held.
    if (Editor->GetSel().Anchor != Editor->GetSel().Caret)
        Editor->Perform(WM_COPY, 0, 0);
}

void THTMLChildForm::act_edit_cut()
{
    if (Editor->GetSel().Anchor != Editor->GetSel().Caret)
        Editor->Perform(WM_CUT, 0, 0);
}

void THTMLChildForm::act_edit_paste()
{
    // Uses the remembered answer and does not ask the clipboard again.
    if (clipboardHasText_)
        Editor->Perform(WM_PASTE, 0, 0);
}

void THTMLChildForm::act_edit_selall() { Editor->SelectAll(); }

// Undoes or redoes a whole group at once: the editor is asked for the entry to go to, and
// UndoRedoTo runs there in one go. Without such an entry nothing happens.
void THTMLChildForm::GroupedUndoRedo(bool redo)
{
    TUndoQueryOut out;
    Editor->UndoQuery(1, out);
    if (Editor->UndoQuery(redo ? 8 : 4, out) != 1)
        return;
    int32_t code = redo ? 32 : 16;
    // Entries of typing and of deletion are asked for with one more bit set; other kinds go
    // without it.
    if (out.Id == ugTyping || out.Id == ugDelete)
        code |= 0x1000000;
    TUndoQueryOut target;
    Editor->UndoQuery(code, target);
    if (!target.Entry)
        return;
    // The update bracket holds the steps of the group together.
    Editor->Lines().BeginUpdate();
    Editor->UndoRedoTo(target.Entry);
    Editor->Lines().EndUpdate();
}

void THTMLChildForm::act_edit_undo()
{
    if (!Editor->CanUndo())
        return;
    if (Options().GroupedUndo)
        GroupedUndoRedo(false);
    else
        Editor->Perform(WM_UNDO, 0, 0);
    RefreshDocumentState();
    // Comes last. Undoing is an edit too, and EditorTextChange has set dsModified on the way; the
    // editor knows whether the text is back at its saved step, and its answer has to win.
    SetState(dsModified, Editor->Modified());
}

void THTMLChildForm::act_edit_redo()
{
    if (!Editor->CanRedo())
        return;
    if (Options().GroupedUndo)
        GroupedUndoRedo(true);
    else
        Editor->Perform(QM_REDO, 0, 0);
    RefreshDocumentState();
    // As after an undo: redoing up to the saved step leaves the document unmodified.
    SetState(dsModified, Editor->Modified());
}

// Works on a selection only. EditorKeyPress also calls it when Tab is pressed over one.
void THTMLChildForm::act_edit_indent()
{
    if (Editor->GetSel().Anchor != Editor->GetSel().Caret)
        Editor->Perform(QM_BLOCKINDENT, 0, 1);
}

void THTMLChildForm::act_edit_undent()
{
    if (Editor->GetSel().Anchor != Editor->GetSel().Caret)
        Editor->Perform(QM_BLOCKUNINDENT, 0, 0);
}

void THTMLChildForm::Act_ShowSourceExecute()
{
    Act_ShowSource->setChecked(true);
    PagesChange();
}

void THTMLChildForm::Act_ShowIEExecute()
{
    // For direct calls: a disabled action does not trigger, but setChecked would still switch to a
    // browser that is not there.
    if (!Act_ShowIE->isEnabled())
        return;
    Act_ShowIE->setChecked(true);
    PagesChange();
}

void THTMLChildForm::Act_ShowMozExecute()
{
    if (!Act_ShowMoz->isEnabled())
        return;
    Act_ShowMoz->setChecked(true);
    PagesChange();
}

// Shows either the editor or the preview page, following the checked view action: 1 and 2 are the
// browsers, 0 is the source. The caption comes after PreviewMode, which decides whether the page's
// title is shown.
void THTMLChildForm::PagesChange()
{
    PreviewMode = Act_ShowIE->isChecked() ? 1 : Act_ShowMoz->isChecked() ? 2 : 0;
    if (previewPage_) {
        previewPage_->ShowMode(PreviewMode);
        previewPage_->Widget()->setVisible(PreviewMode != 0);
    }
    Editor->setVisible(PreviewMode == 0);
    RefreshCaption();
    // The main window's view commands show this window's view once it is one of the documents.
    if (TDocumentHost* host = DocumentHost(); host && mdiArea())
        host->UpdateDocumentUI(false);
}

void THTMLChildForm::WebBrowserTitleChange(const std::string& title)
{
    if (title == BrowserTitle)
        return;
    BrowserTitle = title;
    RefreshCaption();
}

// ---- browser previews ----

std::string THTMLChildForm::GetPreviewUrl()
{
    // A local server address found in the document's text goes before its file name.
    std::string address = EsiLocalhostAddress(GetDocumentText());
    return address.empty() ? FileName() : address;
}

void THTMLChildForm::Act_ShowDiffExecute()
{
    TCompareRequest request;
    request.TabWidth = Options().TabStop;
    // Compared with the file's bytes as the document's own bytes, and merged back as they are.
    request.RightText = GetDocumentBytes().Bytes();
    request.Page = Editor->Store().CodePage();
    // The file on disk goes to the left and the window's text to the right. A document without a
    // file has only the right side.
    if (FileExists(FileName())) {
        request.RightCaption = FileName();
        request.LeftCaption = FileName();
        request.LeftFile = FileName();
    } else {
        request.RightCaption = ShortName();
    }
    try {
        if (TDocumentHost* host = DocumentHost())
            if (std::optional<std::string> text = host->ShowCompare(request)) {
                // Without a result nothing is taken over. A merged text goes in as bytes of the
                // store's page, so only the stretch that differs is edited, and undo can take it
                // back.
                SetDocumentBytes(TPageBytes(*text, Editor->Store().CodePage()));
                GotoLineCol(1, 1);
            }
    } catch (const std::exception&) {
        // The compare window's failures leave the document as it was.
    }
}

void THTMLChildForm::CompareWithText(const std::string& caption, const std::string& text)
{
    // Like Act_ShowDiffExecute, but the left side is the text handed in and not a file.
    TCompareRequest request;
    request.TabWidth = Options().TabStop;
    request.Page = Editor->Store().CodePage();
    if (FileExists(FileName())) {
        request.RightText = GetDocumentBytes().Bytes();
        request.RightCaption = FileName();
        request.LeftText = text;
        request.LeftCaption = caption;
    }
    try {
        if (TDocumentHost* host = DocumentHost())
            if (std::optional<std::string> result = host->ShowCompare(request)) {
                SetDocumentBytes(TPageBytes(*result, Editor->Store().CodePage()));
                GotoLineCol(1, 1);
            }
    } catch (const std::exception&) {
    }
}

// Brings the keyboard to this editor: first the top window, then this document, then the editor.
// Activating a window can move the focus, so the editor's focus is set last.
void THTMLChildForm::TakeKeys()
{
    if (Editor->hasFocus())
        return;
    QWidget* top = window();
    if (QApplication::activeWindow() != top)
        top->activateWindow();
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this)
        area->setActiveSubWindow(this);
    Editor->setFocus(Qt::OtherFocusReason);
}

// ---- breakpoints, go to line, drops, keys ----

void THTMLChildForm::EditorGutterClick(TCustomQuillopane&, int32_t lineNo)
{
    // Breakpoints are kept by file name, so a text that is not on disk takes none.
    if (!FileExists(FileName()))
        return;
    if (TDocumentHost* host = DocumentHost())
        host->ToggleBreakpoint(FileName(), lineNo);
    // The marks are built again from the host's list and not switched here, so that they show what
    // the host really holds.
    RefreshBreakpointMarks();
}

// Throws away the marks and sets them again from the host's breakpoints. Without a host the text
// ends up with none.
void THTMLChildForm::RefreshBreakpointMarks()
{
    TQP_Breakpoints& marks = Editor->Store().Breakpoints();
    // Always takes the last one, so the rest of the list does not shift.
    while (marks.Count() > 0)
        marks.Remove(marks.Item(marks.Count() - 1));
    TDocumentHost* host = DocumentHost();
    if (!host)
        return;
    const std::vector<TDocumentBreakpoint> breakpoints = host->Breakpoints();
    for (auto it = breakpoints.rbegin(); it != breakpoints.rend(); ++it) {
        // Leaves out breakpoints that are not tied to a line, belong to another file or have no
        // valid line number.
        if (!it->LineBreakpoint || it->FileName != FileName() || it->Line <= 0)
            continue;
        int32_t column = 1, displayRow = 1;
        // Marks sit on display rows, which differ from text lines as soon as a line above is
        // wrapped.
        Editor->LineColToDisplay(it->Line, 1, column, displayRow);
        marks.Add(std::make_unique<TQP_BreakpointData>(displayRow - 1, it->Index, std::string(), false));
    }
}

void THTMLChildForm::GotoLineDialog()
{
    TGoLineForm dialog(this);
    dialog.LineNum->setRange(1, TextLineCount());
    dialog.LineNum->setValue(GetCaretPos().y());
    dialog.LineNum->selectAll();
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    Editor->setFocus();
    GotoLineCol(dialog.LineNum->value(), 1);
}

void THTMLChildForm::PopupEditPopup()
{
    // The main window's own menus, as they stand when the popup opens.
    TDocumentHost* host = DocumentHost();
    // The menus stay the host's and are only hung in here. Without one the entry is hidden and
    // leads nowhere.
    QMenu* snippets = host ? host->SnippetsMenu() : nullptr;
    QMenu* fileProfiles = host ? host->FileProfilesMenu() : nullptr;
    popupedit_snippets_->setMenu(snippets);
    popupedit_snippets_->setVisible(snippets != nullptr);
    popupedit_fileprofiles_->setMenu(fileProfiles);
    popupedit_fileprofiles_->setVisible(fileProfiles != nullptr);
    popupedit_gotoline->setText(QString::number(GetCaretPos().y()));
}

// Takes what was typed into the menu's field. Anything that is not a number leaves the caret where
// it is.
void THTMLChildForm::popupedit_gotolineAcceptText(const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(Trim(text), value))
        return;
    value = std::clamp(value, 1, TextLineCount());
    // On the caret's own line nothing moves, so the column is kept.
    if (value != GetCaretPos().y())
        GotoLineCol(value, 1);
}

// Whatever is left in fileList on return is inserted as text. A single image leaves its tag there;
// other files, and several images together, are opened as documents and leave nothing.
void THTMLChildForm::EditorFilesDropped(TCustomQuillopane&, std::vector<std::string>& fileList, QPoint)
{
    TDocumentHost* host = DocumentHost();
    if (fileList.size() == 1 && IsImageFile(LowerCaseAscii(FileExtension(fileList.front())))) {
        const std::string tag = host ? host->MakeImageTag(fileList.front()) : std::string();
        fileList.clear();
        if (!tag.empty())
            fileList.push_back(tag);
        return;
    }
    if (host)
        host->OpenFiles(fileList);
    fileList.clear();
}

bool THTMLChildForm::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous document, as in every MDI frame, not into
    // the text.
    if (watched == Editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            // Qt reports Shift+Tab as Backtab, so only a plain Tab without Shift goes forward.
            if (QMdiArea* area = mdiArea())
                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) ? area->activateNextSubWindow()
                                                                                       : area->activatePreviousSubWindow();
            // Taken even without an MDI area, so that Ctrl+Tab does not type into the text.
            return true;
        }
    }
    // While a chord waits for its second key, that key is the editor's and no shortcut's (Ctrl+K, Ctrl+I
    // is the block indent of the bindings, not the window's Ctrl+I).
    if (watched == Editor && event->type() == QEvent::ShortcutOverride && Editor->KeySequencePending()) {
        // Accepting this event tells Qt to deliver the key as an ordinary key press and not to run
        // a shortcut with it.
        event->accept();
        return true;
    }
    // The main window sees every key of the window before the editor does, then the editing aids.
    if (watched == Editor && !redispatching_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool press = event->type() == QEvent::KeyPress;
        if (TDocumentHost* host = DocumentHost()) {
            // Read before anyone handles the key, because handling it can complete or end the
            // chord.
            const bool chordPending = Editor->KeySequencePending();
            // Key events arrive accepted. Cleared first, the flag shows afterwards whether the
            // main window took the key.
            key->ignore();
            if (press)
                host->FormKeyDown(key);
            else
                host->FormKeyUp(key);
            if (key->isAccepted()) {
                // A key of the pickers' (Ctrl+H .. Ctrl+L) may also start an editor chord (Ctrl+K) or be
                // the template key (Ctrl+J), but it never types. Once it ran a binding, no picker acts.
                if (press) {
                    uint16_t code = 0;
                    TShiftState shift = 0;
                    KeyEventToVirtualKey(*key, code, shift);
                    if (Editor->KeyDown(code, shift) && !Editor->KeySequencePending())
                        host->CancelPickers();
                }
                return true;
            }
            // The main window did not want the key; the flag is put back for those who get it
            // next.
            key->accept();
            // The second key of a chord is the editor's, whether it completes the chord or not: the editor
            // takes it now, and a picker armed by the first key gives way. A modifier on its way to the
            // second key leaves the chord pending.
            if (press && chordPending) {
                // The editing aids come first here too. Redispatch sets redispatching_ while it
                // sends, so the key passes this filter the second time and does not come round
                // again.
                if (!EditorKeyPress(*key))
                    Redispatch(*key);
                if (!Editor->KeySequencePending())
                    host->CancelPickers();
                return true;
            }
        }
        // A release ends the marks EditorKeyPress may have set for the held key. It is not
        // consumed and goes on to the editor.
        if (!press)
            EditorKeyUp();
        else if (EditorKeyPress(*key))
            return true;
    }
    // Text from an input method does not come as key presses, so accented letters are caught here
    // as well. The event with the entity in place of the letter passes this check by
    // redispatching_.
    if (watched == Editor && !redispatching_ && event->type() == QEvent::InputMethod &&
        EditorInputMethod(*static_cast<QInputMethodEvent*>(event)))
        return true;
    return TMDIChildForm::eventFilter(watched, event);
}
