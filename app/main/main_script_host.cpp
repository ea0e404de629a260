/*
 * Carries out what a running script asks of the main window by passing the requests on to the
 * window's documents, options, menus and search dialog. Text goes through one TTextDocument bound
 * to the active text window: its changing calls put the editor's redraw on hold, and Settle ends
 * the hold with one scroll and one refresh. ShowPending forces that early and comes before steps
 * that may show a box or switch windows; the end of RunScriptFile drops the object, which settles
 * it too. Searches work on the dialog's own fields and result list, so a script and the user share
 * the same options and results.
 */
#include "main_script_host.h"
#include "app/documents/base/document_files.h"
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/document_commands.h"
#include "app/main/data_menus.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/main/main_parts.h"
#include "app/main/search_commands.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist/search/widgets/search_result_list.h"
#include "assist/snippets/widgets/html_button_edit_form.h"
#include "assist/webutil/web_func.h"
#include "editor/control/quillopane.h"
#include "editor/core/text/line_node.h"
#include "integrations/scripting/script_engine.h"
#include "platform/codepage.h"
#include "settings/comma_text.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/ui/phrase_translator.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

namespace {

// True for an existing folder only. stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the final slash: "/a/b.txt" gives "/a/", while "b.txt" gives an empty string, which
// IsFolder then refuses.
std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

// ---- a text window ----

class TMainScriptHost::TTextDocument : public TScriptTextDocument {
public:
    TTextDocument(THTMLChildForm& window, const TFileProfileCollection& profiles) : Window(&window), profiles_(profiles)
    {
    }
    // Settling here means that dropping or replacing the object can't leave the editor with its
    // redraw off.
    ~TTextDocument() override { Settle(); }
    TTextDocument(const TTextDocument&) = delete;
    TTextDocument& operator=(const TTextDocument&) = delete;
    // Turns null when the window is destroyed, so Settle can still run afterwards, and ActiveText
    // sees that the object no longer fits the active window.
    QPointer<THTMLChildForm> Window;

    // A script moving the caret on every line must not repaint, scroll and refresh the actions each time:
    // the editor holds its redraw from the first move until the script returns or waits, then shows the
    // caret once. What the script reads back comes from the editor's state, which is exact throughout.
    // moves: the call would have brought the caret into view.
    void Defer(bool moves)
    {
        if (!deferred_) {
            // If redraw is already off, someone else holds it. deferred_ then stays false, so that
            // Settle doesn't switch on a redraw this object never switched off.
            if (!Window || !Window->Editor->Redraw())
                return;
            Window->Editor->SetRedraw(false);
            deferred_ = true;
        }
        // One moving call is enough: later calls that move nothing don't clear the flag before
        // Settle has used it.
        moved_ = moved_ || moves;
    }
    void Settle()
    {
        if (!deferred_)
            return;
        // Cleared before the work below, so that a Settle reached again from the refresh returns
        // at once.
        deferred_ = false;
        if (!Window)
            return;
        // The scroll comes while redraw is still off, so the first painting already shows the
        // final place.
        TQuillopane& editor = *Window->Editor;
        // Calls that changed nothing leave the view where the user had it, as they did unheld.
        if (moved_)
            editor.ScrollCaretIntoView(editor.CaretPosition());
        moved_ = false;
        editor.SetRedraw(true);
        // The held moves reported no caret change: the actions and the tag at the caret follow it now.
        Window->RefreshDocumentState();
    }

    const TTextStore& Store() const { return Window->Editor->Store(); }
    std::string FileName() override { return Window->FileName(); }
    int64_t TextLength() override { return Store().TextLength(); }
    std::string GetText(int64_t start, int64_t count) override
    {
        // The start is clamped first because the limit of the count depends on it. In a text of
        // 10, start 8 with count 5 gives 2 characters, and start 12 becomes 10 with count 0. A
        // negative count gives an empty text.
        start = std::clamp<int64_t>(start, 0, TextLength());
        count = std::clamp<int64_t>(count, 0, TextLength() - start);
        std::string text = Store().GetText(int32_t(start), int32_t(count));
        // Replaced one for one before the conversion, while the text is still in the store's code
        // page.
        std::replace(text.begin(), text.end(), '\r', '\n');
        return PageToText(text, Store().CodePage());
    }
    std::string GetDocumentText() override { return Window->GetDocumentText(); }
    // The last line needs no line end: an empty text has one line, and a text with two line ends
    // has three, the third possibly empty.
    int64_t LineCount() override { return int64_t(Store().LineEndCount()) + 1; }
    // Lines count from 0. With three lines, 0 to 2 are real; 3 and above give the end of the text
    // and negative ones its start, so a caller may ask for the line after the last to find where
    // the last one ends.
    int64_t LineStart(int64_t line) override
    {
        if (line <= 0)
            return 0;
        if (line >= LineCount())
            return TextLength();
        const TRowPosition row = Store().FirstRowOfLine(int32_t(line));
        return row.Row ? row.RowStart : TextLength();
    }
    int64_t LineAt(int64_t offset) override
    {
        const TRowPosition row = Store().RowAt(int32_t(std::clamp<int64_t>(offset, 0, TextLength())));
        int64_t line = row.Row ? Store().LineOfRow(row.RowIndex) : 0;
        // The row's own line end lies before an offset behind it.
        while (line + 1 < LineCount() && LineStart(line + 1) <= offset)
            ++line;
        return line;
    }
    // Every character of an 8-bit page is one byte and one UTF-16 unit.
    int64_t UnitsBefore(int64_t offset) override
    {
        // The clamp comes before the cast, so a huge or negative offset can't wrap to a wrong
        // position.
        const int32_t at = int32_t(std::clamp<int64_t>(offset, 0, TextLength()));
        return IsEightBit(Store().CodePage()) ? at : Store().UnitsBefore(at);
    }
    // The way back from UnitsBefore. In an 8-bit page the units are the offset itself, held within
    // the text; otherwise they are only held within the 32-bit range here, and the store finds the
    // position.
    int64_t OffsetOfUnits(int64_t units) override
    {
        if (IsEightBit(Store().CodePage()))
            return std::clamp<int64_t>(units, 0, TextLength());
        return Store().PositionOfUnits(int32_t(std::clamp<int64_t>(units, 0, INT32_MAX)));
    }
    int64_t SelStart() override { return Window->GetSelectionStart(false); }
    int64_t SelLength() override { return Window->GetSelectionLength(false); }
    void SetSelection(int64_t start, int64_t length) override
    {
        // The hold starts before the two calls below, so the state between the new start and the
        // new length is never painted.
        Defer(true);
        Window->SetSelectionStart(int32_t(start));
        Window->SetSelectionLength(int32_t(length));
    }
    void ReplaceSelection(const std::string& text) override
    {
        // The comparison has to come before the replacement, while the old selection can still be
        // read. Putting the same text back records no move, so Settle leaves the view alone.
        Defer(text != Window->GetSelectedText());
        Window->ReplaceSelection(text);
    }
    void SetDocumentText(const std::string& text) override
    {
        // Both sides are normalized, so a text that differs only in what normalizing evens out
        // counts as unchanged and causes no scroll.
        Defer(NormalizeTextForStore(text) != NormalizeTextForStore(Window->GetDocumentText()));
        Window->SetDocumentText(text);
    }
    void GotoLine(int32_t line, int32_t column) override
    {
        // A line of 0 or less takes no hold and records no move, though the call is still passed
        // on.
        if (line > 0)
            Defer(true);
        Window->GotoLineCol(line, column);
    }
    std::string ProfileName() override
    {
        const TFileProfileCollection& profiles = profiles_;
        const int index = Window->ProfileIndex;
        // An index outside the collection, such as -1, gives an empty name instead of reading past
        // the list.
        return index >= 0 && index < profiles.Count() ? profiles.GetItem(index).Profile().Name : std::string();
    }
    void SetProfileName(const std::string& name) override
    {
        // With no profiles at all the index stays as it was. Otherwise the result of the lookup is
        // stored unchecked; ProfileName copes with one that is out of range.
        if (profiles_.Count() > 0)
            Window->ProfileIndex = profiles_.IndexOfProfileName(name);
        Window->RefreshProfileInfo();
    }

private:
    // Held by reference, so the collection has to outlive this object.
    const TFileProfileCollection& profiles_;
    // True while this object is the one that switched the redraw off and therefore owes switching
    // it on.
    bool deferred_ = false;
    // Whether a call since the hold began should bring the caret into view.
    bool moved_ = false;
};

// ---- the search dialog and the result list ----

class TMainScriptHost::TSearch : public TScriptSearch {
public:
    // Only stores the reference, because the host is still being constructed at this point. The
    // host owns this object, so the reference stays valid.
    explicit TSearch(TMainScriptHost& host) : host_(host) {}

    TSearchCommands& Commands() const { return host_.searchCommands_; }
    // Dereferenced without a check, as is the list below: both must exist before a script uses the
    // search.
    TSearchReplaceForm& Form() const { return *Commands().SearchForm; }
    TSearchResultList& List() const { return *Commands().lb_searchresults; }

    QCheckBox* Box(TScriptSearchOption option) const
    {
        TSearchReplaceForm& f = Form();
        // Indexed by the value of TScriptSearchOption, so the order here must match that
        // enumeration; a new option needs its box at the same place.
        QCheckBox* const boxes[] = {f.cb_opt_casesens,        f.cb_opt_wholeword,        f.cb_opt_regexsearch,
                                    f.cb_opt_ungreedy,        f.cb_opt_regexsingleline, f.cb_opt_regexmultiline,
                                    f.cb_opt_subdirs,         f.cb_opt_fromcursor,      f.cb_opt_withstopoffset};
        return boxes[int(option)];
    }
    bool Option(TScriptSearchOption option) override { return Box(option)->isChecked(); }
    void SetOption(TScriptSearchOption option, bool on) override { Box(option)->setChecked(on); }

    bool Search(const std::string& text, int32_t scope, const std::string& folder,
                const std::function<bool()>& stop) override
    {
        TSearchReplaceForm& f = Form();
        // The scope is settled first, so a refused one returns before the search text in the
        // dialog is touched.
        if (!PickScope(scope, folder))
            return false;
        // Only a line feed decides: "a\nb" goes to the multi-line field, "ab" to the history box.
        // The matching page is brought up with it.
        if (text.find('\n') != std::string::npos) {
            f.MemoSearch->setPlainText(BytesToQString(text));
            f.SearchOptPages->setCurrentWidget(f.PageMulti);
        } else {
            f.FindHistoryBox->setCurrentText(BytesToQString(text));
            f.SearchOptPages->setCurrentWidget(f.PageStd);
        }
        f.StartSearch(true, stop);
        // Says that the search was started, not that something was found.
        return true;
    }

    // Steps through group headers and their matches, opening groups on the way. With group A at
    // row 0, its matches at 1 and 2 and a closed group B at 3, row 1 leads to 2, and row 2 opens B
    // and selects row 4. After the last row it goes round to row 0.
    bool Next() override
    {
        TSearchResultList& list = List();
        const int rows = list.Model().rowCount();
        if (rows == 0)
            return false;
        // With nothing selected the walk starts at row 0.
        const int start = std::max(0, list.SelectedRow());
        const TResultRow row = list.Model().Row(start);
        if (row.IsGroup())
            return OpenGroup(row.Group);
        if (!row.IsMatch())
            return false;
        TMatchGroupCollectionItem* group = row.Match->Group();
        // Not the last match of its group, so the next row is a match of the same group and can be
        // selected directly.
        if (group && group->Count() > 0 && group->Items(group->Count() - 1) != row.Match) {
            list.SelectRow(start + 1, true);
            return true;
        }
        const TResultRow next = list.Model().Row(start + 1 < rows ? start + 1 : 0);
        return next.IsGroup() && OpenGroup(next.Group);
    }

    bool Previous() override
    {
        TSearchResultList& list = List();
        const int selected = list.SelectedRow();
        // Unlike Next, this doesn't go round: at row 0 or with no selection it stops.
        if (list.Model().rowCount() == 0 || selected <= 0)
            return false;
        const TResultRow row = list.Model().Row(selected - 1);
        if (row.IsMatch()) {
            list.SelectRow(selected - 1, true);
            return true;
        }
        if (!row.IsGroup())
            return false;
        OpenGroup(row.Group);
        // Looked up again because OpenGroup may have refilled the list. Scrolling to the header
        // keeps it in sight above the match that was just selected.
        const int groupRow = list.Model().RowOf(row.Group);
        list.scrollTo(list.model()->index(groupRow, 0), QAbstractItemView::PositionAtTop);
        return true;
    }

private:
    // The group opened (the list filled again when it was closed) and its first match selected at the top.
    bool OpenGroup(TMatchGroupCollectionItem* group)
    {
        if (!group->Opened) {
            // Set before the refill, so that the new list has the group's matches under its
            // header, where the row + 1 below expects the first one.
            group->Opened = true;
            Form().FillResultList(&List());
        }
        // The row is looked up only after a possible refill: a header at row 3 means its first
        // match is at row 4.
        List().SelectRow(List().Model().RowOf(group) + 1, true);
        Commands().RefreshSearchActions();
        return true;
    }

    bool PickScope(int32_t scope, const std::string& folder)
    {
        TSearchReplaceForm& f = Form();
        // Each scope checks its condition before it changes the dialog, so a refusal leaves the
        // former scope in place. Scope 0 needs a text window, while 3 and 4 accept a document of
        // another kind too.
        switch (scope) {
        case 0:
            if (!host_.ActiveTextWindow())
                return false;
            f.SetWhere(swCurrentFile);
            return true;
        case 1: return Folder(swDirectory, host_.parts_.Host.WorkingFolder(host_.parts_.Actions.ActiveDocument()));
        case 2: return Folder(swDefinedDir, folder);
        case 3:
            if (!host_.parts_.Actions.ActiveDocument())
                return false;
            f.SetWhere(swOpenFiles);
            f.SetPanelDirectory(folder);
            return true;
        case 4: {
            TMDIChildForm* active = host_.parts_.Actions.ActiveDocument();
            // A document without a name gives an empty folder, which Folder refuses.
            return active && Folder(swDocumentDir, FolderOf(active->FileName()));
        }
        case 5:
            // Searching within results needs the groups of an earlier search.
            if (f.MatchGroups.Count() == 0)
                return false;
            f.SetWhere(swResults);
            return true;
        default: return false;
        }
    }

    bool Folder(TSearchWhere where, const std::string& folder)
    {
        // Checked before either setting changes, so a missing folder doesn't leave the dialog half
        // set.
        if (!IsFolder(folder))
            return false;
        Form().SetWhere(where);
        Form().SetPanelDirectory(folder);
        return true;
    }

    TMainScriptHost& host_;
};

// ---- the host ----

TMainScriptHost::TMainScriptHost(TMainParts& parts, TSearchCommands& search, TDataMenus& menus)
    : parts_(parts), searchCommands_(search), menus_(menus), search_(std::make_unique<TSearch>(*this))
{
}
// Defined here because the header only declares TTextDocument and TSearch, and unique_ptr needs
// the complete types to delete them.
TMainScriptHost::~TMainScriptHost() = default;

void TMainScriptHost::RunScriptFile(const std::string& fileName, const std::string& engine)
{
    ::RunScriptFile(*this, engine, fileName);
    // Destroying the object settles it: the redraw comes back on and the caret is shown when the
    // script has returned. It also means the next script starts with a fresh text object.
    text_.reset();
}

// Keeps the text object, so a script may go on editing; its next change simply takes a new hold.
void TMainScriptHost::ShowPending()
{
    if (text_)
        text_->Settle();
}

std::vector<TScriptEngineInfo> TMainScriptHost::EngineInfos()
{
    std::vector<TScriptEngineInfo> infos;
    for (const auto& [name, installed] : ScriptEngines())
        infos.push_back({name, installed});
    return infos;
}

std::string TMainScriptHost::ExeName() { return QStringToBytes(QCoreApplication::applicationFilePath()); }
std::string TMainScriptHost::EditorName() { return TMainForm::kApplicationTitle; }
std::string TMainScriptHost::LanguageID() { return parts_.Translator.LanguageID(); }
std::string TMainScriptHost::HTMLDoc() { return parts_.Options.HTMLDoc; }
std::string TMainScriptHost::PHPDoc() { return parts_.Options.PHPDoc; }
std::string TMainScriptHost::UserName() { return GetWindowsUserName(); }
std::string TMainScriptHost::CurrentDirectory() { return parts_.Host.CurrentBrowserDir(); }

std::string TMainScriptHost::FilesHistory()
{
    return MakeCommaText(parts_.Commands.MRUFileList.Items());
}

std::vector<std::string> TMainScriptHost::DocumentFileNames(bool modifiedOnly)
{
    std::vector<std::string> names;
    // Creation order keeps the list stable when the user or the script switches windows.
    for (QMdiSubWindow* sub : parts_.Workspace.Area.subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<TMDIChildForm*>(sub);
        // Windows without a file name are left out, so this list can be shorter than
        // DocumentCount, which counts every subwindow.
        if (window && !window->FileName().empty() && (!modifiedOnly || window->HasState(dsModified)))
            names.push_back(window->FileName());
    }
    return names;
}

int32_t TMainScriptHost::DocumentCount() { return int32_t(parts_.Workspace.Area.subWindowList().size()); }

std::vector<std::pair<std::string, std::string>> TMainScriptHost::Browsers()
{
    return menus_.Programs;
}

std::vector<std::string> TMainScriptHost::FileProfileNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < parts_.Profiles.Count(); ++i)
        names.push_back(parts_.Profiles.GetItem(i).Profile().Name);
    return names;
}

// winId makes Qt create the native window if there is none yet.
uint64_t TMainScriptHost::Handle() { return uint64_t(parts_.Window.winId()); }

int32_t TMainScriptHost::WindowValue(TScriptWindowValue which)
{
    switch (which) {
    case TScriptWindowValue::Width: return parts_.Window.width();
    case TScriptWindowValue::Height: return parts_.Window.height();
    // Qt's x and y include the window frame, while width and height leave it out.
    case TScriptWindowValue::Top: return parts_.Window.y();
    case TScriptWindowValue::Left: return parts_.Window.x();
    case TScriptWindowValue::State:
        // Minimized is tested first because a window can be both: one minimized from the maximized
        // state reports 1, not 2.
        return parts_.Window.isMinimized() ? 1 : parts_.Window.isMaximized() ? 2 : 0;
    }
    return 0;
}

// Sets one value and passes the current one for its partner, so changing the width keeps the
// height and changing the top keeps the left.
void TMainScriptHost::SetWindowValue(TScriptWindowValue which, int32_t value)
{
    switch (which) {
    case TScriptWindowValue::Width: parts_.Window.resize(value, parts_.Window.height()); break;
    case TScriptWindowValue::Height: parts_.Window.resize(parts_.Window.width(), value); break;
    case TScriptWindowValue::Top: parts_.Window.move(parts_.Window.x(), value); break;
    case TScriptWindowValue::Left: parts_.Window.move(value, parts_.Window.y()); break;
    case TScriptWindowValue::State:
        // Uses the numbers WindowValue reports; any other value, 0 included, restores the normal
        // window.
        if (value == 1)
            parts_.Window.showMinimized();
        else if (value == 2)
            parts_.Window.showMaximized();
        else
            parts_.Window.showNormal();
        break;
    }
}

// The full screen, including space taken by panels or a taskbar; 0 when the window has no screen.
int32_t TMainScriptHost::ScreenWidth() { return parts_.Window.screen() ? parts_.Window.screen()->geometry().width() : 0; }
int32_t TMainScriptHost::ScreenHeight() { return parts_.Window.screen() ? parts_.Window.screen()->geometry().height() : 0; }

void TMainScriptHost::RefreshDocuments()
{
    parts_.Workspace.Taskbar->UpdateTaskCaptions();
    parts_.Host.UpdateDocumentUI(false);
}

bool TMainScriptHost::OpenDocument(const std::string& absoluteName)
{
    ShowPending();
    parts_.OpenFile(absoluteName, true);
    TMDIChildForm* active = parts_.Actions.ActiveDocument();
    // Success is judged by the outcome: the document now active must have the name asked for. Only
    // the document's side is expanded, so absoluteName must already come in that form.
    const bool opened = active && ExpandDocFileName(active->FileName()) == absoluteName;
    RefreshDocuments();
    return opened;
}

bool TMainScriptHost::CreateDocument(const std::optional<std::string>& extension)
{
    ShowPending();
    auto* window = qobject_cast<THTMLChildForm*>(
        CreateDocumentWindow(parts_.Workspace, dkText, Phrases().Translate("New Document")));
    if (window) {
        // The lookup works on file names, so the extension is given a made-up one and must bring
        // its own dot: ".css" asks for "dummy.css". When no profile fits, the index the window was
        // created with stays.
        if (extension)
            if (const int index = parts_.Profiles.IndexOfFile("dummy" + *extension); index >= 0)
                window->ProfileIndex = index;
        // Has to follow the choice of the index, which it puts into effect.
        window->ApplyFileProfile();
        parts_.Workspace.Area.setActiveSubWindow(window);
        window->raise();
    }
    RefreshDocuments();
    return window != nullptr;
}

int32_t TMainScriptHost::MaxRunTime() { return parts_.Options.MaxRunTime; }

bool TMainScriptHost::HasActiveDocument() { return parts_.Actions.ActiveDocument() != nullptr; }

std::string TMainScriptHost::ActiveFileName()
{
    TMDIChildForm* active = parts_.Actions.ActiveDocument();
    return active ? active->FileName() : std::string();
}

bool TMainScriptHost::ActiveIsImage()
{
    // The cast of a null pointer is null, so having no document also answers false.
    return qobject_cast<TImageChildForm*>(parts_.Actions.ActiveDocument()) != nullptr;
}

THTMLChildForm* TMainScriptHost::ActiveTextWindow() const
{
    return qobject_cast<THTMLChildForm*>(parts_.Actions.ActiveDocument());
}

// The pointer stays owned by the host. It is good until this is called with another text window
// active or the script run ends, so callers shouldn't keep it beyond that.
TScriptTextDocument* TMainScriptHost::ActiveText()
{
    THTMLChildForm* window = ActiveTextWindow();
    if (!window)
        return nullptr;
    // One object per window, so that what the script objects keep of a text stays with it.
    if (!text_ || text_->Window != window)
        text_ = std::make_unique<TTextDocument>(*window, parts_.Profiles);
    return text_.get();
}

THTMLChildForm* TMainScriptHost::ModifiedTextWindow(const std::string& fileName) const
{
    // The first match in creation order wins. fileName must already be expanded, as only the
    // window's name is expanded here.
    for (QMdiSubWindow* sub : parts_.Workspace.Area.subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<THTMLChildForm*>(sub);
        if (window && window->HasState(dsModified) && !window->FileName().empty() &&
            ExpandDocFileName(window->FileName()) == fileName)
            return window;
    }
    return nullptr;
}

bool TMainScriptHost::SaveActive()
{
    ShowPending(); // a save may ask or fail in a box
    THTMLChildForm* window = ActiveTextWindow();
    return window && window->Save();
}

// A file that is open but unchanged isn't found and gives false, so false doesn't always mean that
// a save failed.
bool TMainScriptHost::SaveNamed(const std::string& fileName)
{
    ShowPending(); // a save may ask or fail in a box
    THTMLChildForm* window = ModifiedTextWindow(fileName);
    return window && window->Save();
}

bool TMainScriptHost::SaveActiveAs(const std::string& newName)
{
    ShowPending(); // a save may ask or fail in a box
    THTMLChildForm* window = ActiveTextWindow();
    // Passes true for overwriting, the choice that SaveNamedAs leaves to its caller.
    return window && window->SaveToNamedFile(newName, true);
}

bool TMainScriptHost::SaveNamedAs(const std::string& fileName, const std::string& newName, bool overwrite)
{
    ShowPending(); // a save may ask or fail in a box
    THTMLChildForm* window = ModifiedTextWindow(fileName);
    return window && window->SaveToNamedFile(newName, overwrite);
}

void TMainScriptHost::ActivateNext(bool forward)
{
    // Settled before the switch, so the window being left isn't kept with its redraw off.
    ShowPending();
    if (forward)
        parts_.Workspace.Area.activateNextSubWindow();
    else
        parts_.Workspace.Area.activatePreviousSubWindow();
}

// The object lives as long as the host, so unlike the one from ActiveText it stays valid when
// windows change or a script ends.
TScriptSearch* TMainScriptHost::Search()
{
    ShowPending();
    return search_.get();
}
