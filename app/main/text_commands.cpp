/*
 * Runs the commands that rewrite or inspect the active text document: conversions, tag wrapping,
 * ESI includes and the code browser. The constructor sets the default dialogs, then Connect ties
 * actions to handlers and BuildMenus places them in the menus. A conversion goes from its table
 * row through Change, which picks the selection or the whole text, to a conversion function and
 * back into the window. Handlers look up the active document when they run. BuildTextCommands
 * creates the object and then supplies the options, folder list and entity codes it works with.
 */
#include "text_commands.h"
#include "main_actions.h"
#include "main_form.h"
#include "app/documents/base/preview_text.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/small_dialogs.h"
#include "assist/changes/chg_func.h"
#include "assist/codebrowser/widgets/code_browse_form.h"
#include "assist/dir2url/dir2url_collection.h"
#include "assist/entities/entity_collection.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/streams.h"
#include "settings/auto_options.h"
#include "settings/comma_text.h"
#include "settings/file_profiles.h"
#include "settings/internal_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <memory>

namespace {

using TConvert = std::string (*)(TTextCommands& self, THTMLChildForm& window, std::string_view text);

constexpr size_t kMaxLocalhostUrls = 10;

void SelectText() { Dialogs().MessageDlg("Please select some text.", mtInformation, Btn(mbOK), 0); }

bool FolderExists(const std::string& folder)
{
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

// The file's text, read in its own page, as lines, each ending in CR LF; nothing when it does not read.
bool ReadIncludeLines(const std::string& fileName, std::string& lines)
{
    std::error_code ec;
    // Folders and missing files are turned away before a stream is opened; the error code form
    // returns false instead of throwing.
    if (!std::filesystem::is_regular_file(fileName, ec))
        return false;
    std::string text;
    try {
        TFileStream file(fileName, fmOpenRead);
        text = TextOfBytes(ReadStreamText(file));
    } catch (const std::exception&) {
        return false;
    }
    lines.clear();
    lines.reserve(text.size() + text.size() / 16);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.append(text, start, end - start);
        lines += "\r\n";
        // CR LF counts as one line end: in a CR LF b, end moves from 1 to 2 and the next line
        // starts at 3. A lone CR or LF ends a line by itself.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return true;
}

} // namespace

// Puts a new address at the front. A blank one is ignored, and one already listed keeps its place,
// so the order does not follow the latest use.
std::vector<std::string> RememberLocalhostUrl(std::vector<std::string> urls, const std::string& address)
{
    if (address.find_first_not_of(" \t") == std::string::npos)
        return urls;
    if (std::find(urls.begin(), urls.end(), address) != urls.end())
        return urls;
    // Ten entries are cut to nine, dropping the one at the end, and the insertion brings them back
    // to ten.
    if (urls.size() >= kMaxLocalhostUrls)
        urls.resize(kMaxLocalhostUrls - 1);
    urls.insert(urls.begin(), address);
    return urls;
}

TTextCommands::TTextCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions)
    : QObject(&window), window_(window), workspace_(workspace), actions_(actions)
{
    // Both dialogs are reached through functions that can be replaced. With ExecDialog empty, Exec
    // runs the dialog itself; with ExecuteIncludeDialog empty, IncludeFile does nothing.
    ExecuteIncludeDialog = [this](const std::string& initialDir) {
        return QStringToBytes(QFileDialog::getOpenFileName(&window_, Tr(Phrase("Include File")), BytesToQString(initialDir)));
    };
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
    Connect();
    BuildMenus();
}

TTextCommands::~TTextCommands() = default;

THTMLChildForm* TTextCommands::ActiveText() const { return qobject_cast<THTMLChildForm*>(actions_.ActiveDocument()); }

int TTextCommands::Exec(QDialog& dialog) { return ExecDialog ? ExecDialog(dialog) : dialog.exec(); }

const std::vector<std::string>& TTextCommands::AccentedLetters() const
{
    // A reference is returned, so the empty list has to outlive the call; it stands in while
    // Internal is not set.
    static const std::vector<std::string> none;
    return Internal ? Internal->AccentedLetters : none;
}

const std::vector<std::string>& TTextCommands::EntityNames() const
{
    static const std::vector<std::string> none;
    return Internal ? Internal->EntityNames : none;
}

std::vector<std::string> TTextCommands::CodeList() const
{
    // The list's own errors were reported where it was loaded.
    try {
        // An unset or failing loader yields no codes, so the conversion still runs, with an empty
        // list.
        return EntityCodeList ? EntityCodeList() : std::vector<std::string>{};
    } catch (const std::exception&) {
        return {};
    }
}

void TTextCommands::Connect()
{
    // One row joins an action with its conversion. SelectionOnly keeps a conversion from falling
    // back to the whole document when nothing is selected.
    struct TChangeRow {
        QAction* TMainActions::*Action;
        TConvert Convert;
        bool SelectionOnly;
    };
    using T = TTextCommands;
    using W = THTMLChildForm;
    // The lambdas capture nothing and so convert to plain TConvert pointers. The window parameter
    // is there for the two tab rows, which read the tab setting and the caret from it.
    static const TChangeRow rows[] = {
        {&TMainActions::Act_Change_HTMLToEntity,
         [](T& s, W&, std::string_view t) { return HTMLToEntity(t, s.AccentedLetters(), s.EntityNames()); }, false},
        {&TMainActions::Act_Change_EntityToHTML,
         [](T& s, W&, std::string_view t) { return EntityToHTML(t, s.AccentedLetters(), s.EntityNames()); }, false},
        {&TMainActions::Act_Change_EntityToXMLDec, [](T& s, W&, std::string_view t) { return EntityToXMLDec(t, s.AccentedLetters()); },
         false},
        {&TMainActions::Act_Change_EntityToXMLHex, [](T& s, W&, std::string_view t) { return EntityToXMLHex(t, s.AccentedLetters()); },
         false},
        {&TMainActions::Act_Change_XMLToEntity, [](T& s, W&, std::string_view t) { return XMLToEntity(t, s.AccentedLetters()); },
         false},
        {&TMainActions::Act_Change_CodeToHTML, [](T& s, W&, std::string_view t) { return CodeToHTML(t, s.CodeList()); }, true},
        {&TMainActions::Act_Change_HTMLToCode, [](T& s, W&, std::string_view t) { return HTMLToCode(t, s.CodeList()); }, true},
        {&TMainActions::Act_Change_CodeToXMLDec, [](T& s, W&, std::string_view t) { return CodeToXMLDec(t, s.CodeList()); }, true},
        {&TMainActions::Act_Change_CodeToXMLHex, [](T& s, W&, std::string_view t) { return CodeToXMLHex(t, s.CodeList()); }, true},
        {&TMainActions::Act_Change_XMLToCode, [](T& s, W&, std::string_view t) { return XMLToCode(t, s.CodeList()); }, true},
        {&TMainActions::Act_Change_QuoteDelBackSlash, [](T&, W&, std::string_view t) { return QuoteDelBackSlash(t); }, true},
        {&TMainActions::Act_Change_TabToSpace,
         [](T&, W& w, std::string_view t) { return TabToSpace(t, w.Editor->TabDefault(), w.GetCaretPos().x() == 1); }, false},
        {&TMainActions::Act_Change_SpaceToTab,
         [](T&, W& w, std::string_view t) { return SpaceToTab(t, w.Editor->TabDefault(), w.GetCaretPos().x() == 1); }, false},
        {&TMainActions::Act_Change_Chop, [](T&, W&, std::string_view t) { return Chop(t); }, false},
    };
    for (const TChangeRow& row : rows) {
        QAction* action = actions_.*row.Action;
        // Enabled without regard to the active document, here and in the loops below, because the
        // handlers check for one themselves.
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, row] { Change(row.Convert, row.SelectionOnly); });
    }
    const std::pair<QAction*, void (TTextCommands::*)()> commands[] = {
        {actions_.Act_Change_QuoteBackSlash, &TTextCommands::EscapeQuotes},
        {actions_.Act_Change_RefreshIncludes, &TTextCommands::RefreshIncludes},
        {actions_.Act_ESI_IncludeFile, &TTextCommands::IncludeFile},
        {actions_.Act_ESI_IncludeDate, &TTextCommands::IncludeDate},
        {actions_.Act_ESI_LocalhostChg, &TTextCommands::LocalhostChange},
        {actions_.Act_BrowseCode, &TTextCommands::BrowseCode},
    };
    for (const auto& [action, handler] : commands) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    }
    const std::tuple<QAction*, const char*, const char*> wraps[] = {
        {actions_.Act_tag_bold, "<b>", "</b>"},         {actions_.Act_tag_italic, "<i>", "</i>"},
        {actions_.Act_tag_big, "<big>", "</big>"},      {actions_.Act_tag_PHP, "<?php ", " ?>"},
        {actions_.Act_tag_comment, "<!-- ", " //-->"}, {actions_.Act_Tag_StarComment, "/* ", " */"},
    };
    for (const auto& [action, before, after] : wraps) {
        action->setEnabled(true);
        // The copied pointers stay valid after wraps is gone, since they point to string literals.
        connect(action, &QAction::triggered, this, [this, b = before, a = after] { Wrap(b, a); });
    }
}

void TTextCommands::BuildMenus()
{
    QMenuBar* bar = window_.menuBar();
    // A menu of this name already in the bar is reused, so that no second Extras menu is made.
    menu_extras = bar->findChild<QMenu*>(QStringLiteral("menu_extras"), Qt::FindDirectChildrenOnly);
    if (!menu_extras) {
        menu_extras = new QMenu(Tr(Phrase("E&xtras")), bar);
        menu_extras->setObjectName(QStringLiteral("menu_extras"));
        // Before the Window menu, where there is one.
        QAction* before = nullptr;
        for (QAction* a : bar->actions())
            if (a->menu() && a->menu()->objectName() == QLatin1String("menu_window"))
                before = a;
        // Without a Window menu before is null, and insertMenu then adds the menu at the end.
        bar->insertMenu(before, menu_extras);
    }
    // The Change commands' menu is the one behind the toolbar's Changes button.
    menu_extras_changes = actions_.btn_changes->menu();
    menu_extras->addMenu(menu_extras_changes);
    menu_esi = menu_extras->addMenu(Tr(Phrase("E&SI")));
    menu_esi->setObjectName(QStringLiteral("menu_esi"));
    menu_esi->addActions({actions_.Act_ESI_IncludeFile, actions_.Act_ESI_IncludeDate, actions_.Act_ESI_LocalhostChg});
    menu_tags = menu_extras->addMenu(Tr(Phrase("T&ags")));
    menu_tags->setObjectName(QStringLiteral("menu_tags"));
    menu_tags->addActions({actions_.Act_tag_bold, actions_.Act_tag_italic, actions_.Act_tag_big, actions_.Act_tag_PHP,
                           actions_.Act_tag_comment, actions_.Act_Tag_StarComment});
    menu_extras->addSeparator();
    menu_extras->addActions({actions_.Act_Edit_TopStyle_Block, actions_.Act_Edit_TopStyle_File});
    // The View menu has to be in the bar before this runs to get the browser's entry; otherwise
    // Extras takes it.
    if (auto* view = bar->findChild<QMenu*>(QStringLiteral("menu_view"), Qt::FindDirectChildrenOnly)) {
        view->addSeparator();
        view->addAction(actions_.Act_BrowseCode);
    } else {
        menu_extras->addAction(actions_.Act_BrowseCode);
    }
}

// Any selection, even one character, limits the conversion to it and the rest of the document
// stays as it is. With none, the row's flag chooses between a request to select and converting the
// whole text.
void TTextCommands::Change(TConvert convert, bool selectionOnly)
{
    THTMLChildForm* w = ActiveText();
    if (!w)
        return;
    if (w->GetSelectionLength(false) > 0) {
        w->SetSelectedText(convert(*this, *w, w->GetSelectedText()));
        return;
    }
    if (selectionOnly) {
        SelectText();
        return;
    }
    w->SetDocumentText(convert(*this, *w, w->GetDocumentText()));
}

void TTextCommands::EscapeQuotes()
{
    THTMLChildForm* w = ActiveText();
    if (!w)
        return;
    const int32_t length = w->GetSelectionLength(false);
    if (length <= 0) {
        SelectText();
        return;
    }
    // The window's own: one undo step, and the breakpoint marks stay on their lines.
    const int32_t start = w->GetSelectionStart(false);
    // The end goes first and the start is shifted by one: a start of 10 and a length of 5 pass 15
    // and 11, the same five characters counted from 1.
    w->EscapeQuotes(start + length, start + 1);
}

void TTextCommands::RefreshIncludes()
{
    THTMLChildForm* w = ActiveText();
    if (!w)
        return;
    std::string text = w->GetDocumentText();
    const std::string folder = w->FilePath();
    std::vector<std::string> refused;
    // Both calls work on the local copy, and their counts are added up. With a sum of 0 the
    // document is not written; refused files are reported separately below, so both messages can
    // appear.
    const int count = EsiUpdateDates(text) + EsiIncludeFiles(text, folder, SiteRootOf(Dir2URLs, folder), &refused);
    if (count > 0) {
        w->SetDocumentText(text);
        Dialogs().MessageDlgFmt("%d include(s) refreshed.", {int64_t(count)}, mtInformation, Btn(mbOK), 0);
    }
    if (!refused.empty()) {
        std::string list;
        for (const std::string& file : refused)
            list += "\n" + file;
        Dialogs().MessageDlgFmt("These included files lie outside the site folder \"%s\" and were not read:%s",
                                {SiteRootOf(Dir2URLs, folder), list}, mtWarning, Btn(mbOK), 0);
    }
}

// The insert and localhost commands get their document here and simply return on null, since the
// user has been told by then.
THTMLChildForm* TTextCommands::EsiTarget() const
{
    THTMLChildForm* w = ActiveText();
    if (!w)
        Dialogs().MessageDlg("No textfile selected!", mtError, Btn(mbCancel), 0);
    return w;
}

void TTextCommands::InsertAtSelectionStart(THTMLChildForm& w, const std::string& text)
{
    const int32_t start = w.GetSelectionStart(false);
    // Collapsing the selection first makes SetSelectedText insert; left in place, the selected
    // text would be replaced.
    w.Editor->SetSel(start, start, true);
    w.SetSelectedText(text);
}

void TTextCommands::IncludeFile()
{
    THTMLChildForm* w = EsiTarget();
    if (!w || !ExecuteIncludeDialog)
        return;
    const std::string fileName = ExecuteIncludeDialog(w->FilePath());
    if (fileName.empty())
        return;
    std::string lines;
    if (!ReadIncludeLines(fileName, lines)) {
        Dialogs().MessageDlgFmt("The file \"%s\" could not be read.", {fileName}, mtError, Btn(mbOK), 0);
        return;
    }
    std::string path;
    if (FolderExists(w->FilePath()))
        path = MakeRelativeUrl(AddTrailingDelimiter(w->FilePath()), fileName);
    // Without a document folder to start from, or when no relative path comes back, the bare file
    // name is used: /srv/inc/head.html gives head.html.
    if (path.empty())
        path = std::filesystem::path(fileName).filename().string();
    // ReadIncludeLines ends its last line with CR LF, so the closing mark stands at the start of a
    // line unless the file is empty; the file's first line follows the opening mark directly.
    InsertAtSelectionStart(*w, "<!--esi file=\"" + path + "\"-->" + lines + "<!--/esi file-->");
}

void TTextCommands::IncludeDate()
{
    THTMLChildForm* w = EsiTarget();
    if (!w)
        return;
    TEsiDateForm form(&window_);
    if (Exec(form) == QDialog::Accepted)
        InsertAtSelectionStart(*w, form.GetEsiText());
}

void TTextCommands::LocalhostChange()
{
    THTMLChildForm* w = EsiTarget();
    if (!w)
        return;
    const std::string text = w->GetDocumentText();
    const std::string current = EsiLocalhostAddress(text);
    std::vector<std::string> urls = ParseCommaText(workspace_.AutoOptions.Urls);
    TEsiLHostForm form(&window_);
    for (const std::string& url : urls)
        form.Cb_Urls->addItem(BytesToQString(url));
    if (!current.empty()) {
        form.Label_URL->setText(BytesToQString(current));
        // The document's present address is shown even when the list lacks it; if listed, its
        // entry becomes the current one as well.
        form.Cb_Urls->setEditText(BytesToQString(current));
        const int listed = form.Cb_Urls->findText(BytesToQString(current));
        if (listed >= 0)
            form.Cb_Urls->setCurrentIndex(listed);
    }
    if (Exec(form) != QDialog::Accepted)
        return;
    const std::string address = QStringToBytes(form.Cb_Urls->currentText());
    // A blank address leaves the remembered list unchanged but still goes to EsiSetLocalhost
    // below. A cancelled dialog reaches neither step.
    workspace_.AutoOptions.Urls = MakeCommaText(RememberLocalhostUrl(urls, address));
    w->SetDocumentText(EsiSetLocalhost(text, address));
}

void TTextCommands::Wrap(const char* before, const char* after)
{
    if (THTMLChildForm* w = ActiveText())
        w->WrapSelection(before, after);
}

void TTextCommands::BrowseCode()
{
    THTMLChildForm* w = ActiveText();
    if (!w)
        return;
    TCodeBrowseForm form(&window_);
    form.Text = w->GetDocumentText();
    // An index outside the profile list, or a profile without an item, leaves Markers at the
    // form's own default.
    if (w->ProfileIndex >= 0 && w->ProfileIndex < workspace_.Profiles.Count())
        if (TFileProfileCollectionItem* item = workspace_.Profiles.ProfileItem(w->ProfileIndex))
            form.Markers = CodeMarkersOf(item->Profile().SourceMarkers);
    form.FromMainWindow = true;
    form.GotoPlace = [this](int64_t offset) {
        // The document may have gone while the browser was open.
        if (THTMLChildForm* text = ActiveText()) {
            // The offset belongs to the text the form was given; if the active document is only
            // 300 long by then, an offset of 500 becomes 300.
            const int32_t at = int32_t(std::min<int64_t>(offset, text->Editor->Store().TextLength()));
            text->Editor->SetSel(at, at, true);
            text->Editor->ScrollCaretIntoView(at);
        }
    };
    form.BuildCodeList();
    Exec(form);
    if (THTMLChildForm* text = ActiveText())
        text->Editor->setFocus(Qt::OtherFocusReason);
}

// The window passed in becomes the Qt parent and deletes the object. Internal and Dir2URLs are
// borrowed pointers, so they must be set again if the main form replaces what they point to.
void TMainForm::BuildTextCommands()
{
    TextCommands = new TTextCommands(*this, *Workspace, *Actions);
    TextCommands->Internal = InternalOptions.get();
    TextCommands->Dir2URLs = Dir2URLs.get();
    // The file name is fixed once, but the file is loaded anew on each call, so an edited
    // entities.xml counts from the next conversion that asks for codes. CodeList catches the
    // standard exceptions the loading throws.
    TextCommands->EntityCodeList = [file = LibraryFile("entities.xml", "snippet")] {
        TEntityCollection entities;
        entities.LoadFromFile(file);
        return entities.CodeList();
    };
}
