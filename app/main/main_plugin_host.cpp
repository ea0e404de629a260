/*
 * Ties the plug-in system to the main window through handlers set in the constructor. The plug-in
 * list comes from the cache file if there is one, otherwise from a scan of the folder, and is then
 * sorted and put into menus. A plug-in below interface version 3 is handed the active document's
 * text, and its result goes back to the window remembered in source_; newer ones work through
 * numbered call-back commands, which answer with a code and a string. Warnings raised during a
 * scan are gathered and shown in one box.
 */
#include "main_plugin_host.h"
#include "app/documents/base/document_files.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/splash_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/data_menus.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "app/main/main_parts.h"
#include "app/documents/document_host.h"
#include "integrations/plugins/widgets/plugin_hint_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/file_cache.h"
#include "platform/strutil.h"
#include "settings/comma_text.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/startup_options.h"
#include "settings/ui/phrase_translator.h"
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace {

// Expects bare "\n" breaks: "a\nb" becomes "a\r\nb", while a break that already has its "\r" would
// get a second one.
std::string WithCRLF(const std::string& text)
{
    // Each break grows by one byte, so this count gives the exact size to reserve.
    const size_t breaks = size_t(std::count(text.begin(), text.end(), '\n'));
    std::string out;
    out.reserve(text.size() + breaks);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.append(text, start, end - start);
        out += "\r\n";
    }
    out.append(text, start, std::string::npos);
    return out;
}

// "12,5" as line 12, column 5; a part that is no integer makes the line -1.
void ParseLineColumn(const std::string& params, int32_t& line, int32_t& column)
{
    std::string linePart = params, columnPart;
    bool hasColumn = false;
    const size_t comma = params.find(',');
    // A comma in first place does not split: ",5" stays whole, is no integer and so makes the line
    // -1.
    if (comma != std::string::npos && comma > 0) {
        linePart = params.substr(0, comma);
        columnPart = params.substr(comma + 1);
        hasColumn = true;
    }
    column = 1;
    if (!TryStrToInt(linePart, line) || (hasColumn && !TryStrToInt(columnPart, column)))
        line = -1;
}

} // namespace

// The window is the QObject parent, so it deletes this host with its other children if the host
// still exists then.
TPluginHost::TPluginHost(TMainParts& parts, TDataMenus& menus) : QObject(&parts.Window), parts_(parts), menus_(menus)
{
    setObjectName(QStringLiteral("qvPluginSystem"));
    // Showing the information box goes through this function, so another way of running it can be
    // put in its place.
    ExecInfoBox = [](QDialog& box) { return box.exec(); };
    qvPluginSystem.ImageList = this;
    // Asked for at each call and not stored, because Qt can give a widget a new native window
    // during its life.
    qvPluginSystem.WindowHandle = [this] { return uintptr_t(parts_.Window.winId()); };
    qvPluginSystem.OnPluginBeforeExecute = [this](TPluginExecuteParams& p) { qvPluginSystemPluginBeforeExecute(p); };
    qvPluginSystem.OnPluginAfterExecute = [this](int32_t result, const std::string& text, int32_t version) {
        qvPluginSystemPluginAfterExecute(result, text, version);
    };
    qvPluginSystem.OnPluginError = [this](int32_t code) { qvPluginSystemPluginError(code); };
    qvPluginSystem.OnFoundPlugin = [this](const std::string& title) { qvPluginSystemFoundPlugin(title); };
    qvPluginSystem.OnShowInfo = [this](const TPluginInfoTexts& texts) { qvPluginSystemShowInfo(texts); };
    qvPluginSystem.OnPluginWarning = [this](const std::string& text) { Warning(text); };
    qvPluginSystem.OnCallBack = [this](int32_t command, const std::string& params, uint8_t& code, std::string& result) {
        qvPluginSystemCallBack(command, params, code, result);
    };
}

// Runs before the members are destroyed, so the plug-in system does not keep pointing at a host
// that is going away.
TPluginHost::~TPluginHost() { qvPluginSystem.ImageList = nullptr; }

// ---- loading and saving the list ----

void TPluginHost::LoadPlugins(const std::function<void(const std::exception&)>& failed)
{
    TSplashForm::SetStatus(Phrases().Translate("Loading plugins"));
    // Set even when the start skips plug-ins, so the folder is known if ScanPlugins is called
    // later.
    qvPluginSystem.Directory = parts_.Options.Path;
    if (!parts_.StartUp.Skips(skPlugins)) {
        const std::string cache = parts_.Folders.ConfigFile(TqvPluginSystem::kCacheFileName);
        // An existing cache replaces the scan: the folder is searched here only when there is no
        // cache file.
        if (IsRegularFile(cache)) {
            TSplashForm::SetStatus(Phrases().Translate("Loading Plugin Cache"));
            try {
                qvPluginSystem.LoadFromFile(cache);
            } catch (const std::exception& e) {
                // A cache that failed halfway may have left some entries; they are dropped so that
                // no partial list is used. The folder is not scanned instead, so the list stays
                // empty for this start.
                qvPluginSystem.Plugins.Clear();
                if (failed)
                    failed(e);
            }
            qvPluginSystem.VerifyPlugins();
        } else {
            TSplashForm::SetStatus(Phrases().Translate("Searching for plugins"));
            // While this is set, Warning stores its texts; without it each one would stop the scan
            // with a box of its own.
            collecting_ = true;
            qvPluginSystem.ScanDirectory();
            collecting_ = false;
        }
    }
    try {
        // Sorting comes first, so that the menus are built from a list already in order.
        qvPluginSystem.SortPlugins();
        qvPluginSystem.BuildMenus();
    } catch (const std::exception&) {
        // The menus stay as far as they got.
    }
    ShowCollectedWarnings();
}

// Searches the folder again whatever the cache holds. It neither builds the menus nor writes the
// cache; those remain for the caller.
void TPluginHost::ScanPlugins()
{
    qvPluginSystem.Directory = parts_.Options.Path;
    collecting_ = true;
    qvPluginSystem.Rescan();
    collecting_ = false;
    qvPluginSystem.SortPlugins();
    ShowCollectedWarnings();
}

void TPluginHost::SaveCache(const std::string& fileName) { qvPluginSystem.SaveToFile(fileName); }

// Indexes handed out by AddIconFile no longer hold after this. The 16 by 16 set here is also the
// size that AddIconFile asks of an icon.
void TPluginHost::Clear() { ImagesPlugins = TImageList(16, 16); }

// Gives the picture's index in ImagesPlugins, or -1 when the file yields no picture.
int TPluginHost::AddIconFile(const std::string& fileName)
{
    // Every picture of the icon file, so that its small one is taken where it has one.
    const QIcon icon(BytesToQString(fileName));
    const QPixmap small = icon.pixmap(ImagesPlugins.Width(), ImagesPlugins.Height());
    return small.isNull() ? -1 : ImagesPlugins.Add(small);
}

void TPluginHost::Warning(const std::string& text)
{
    if (collecting_) {
        warnings_.push_back(text);
        return;
    }
    Dialogs().MessageDlg(text, mtWarning, Btn(mbOK), 0);
}

void TPluginHost::ShowCollectedWarnings()
{
    if (warnings_.empty())
        return;
    std::string list;
    for (const std::string& text : warnings_)
        list += "\n" + text;
    // Emptied before the box opens: the box runs an event loop, and a warning stored meanwhile
    // would be lost if the clearing came after it.
    warnings_.clear();
    Dialogs().MessageDlgFmt("Some plugins were not loaded:%s", {list}, mtWarning, Btn(mbOK), 0);
}

// ---- running a plug-in ----

TMDIChildForm* TPluginHost::ActiveDocument() const
{
    return parts_.Actions.ActiveDocument();
}

void TPluginHost::qvPluginSystemPluginBeforeExecute(TPluginExecuteParams& params)
{
    // Cleared before the version test, so that a window left from an earlier run cannot receive
    // this plug-in's result.
    source_ = nullptr;
    if (params.InterfaceVersion >= 3)
        return;
    auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument());
    if (!text) {
        params.OpenedFile = false;
        return;
    }
    params.OpenFile = text->FileName();
    params.OpenedFile = true;
    params.Params = text->GetDocumentText();
    params.SelStart = text->GetSelectionStart(false);
    params.SelLength = text->GetSelectionLength(false);
    // Remembers the window the text came from, so the result goes there even if another document
    // is in front by the time the plug-in ends.
    source_ = text;
}

void TPluginHost::qvPluginSystemPluginAfterExecute(int32_t result, const std::string& text, int32_t version)
{
    // A version-3 plug-in got no text, so its result has none to give back: it edits through the call-back.
    const QPointer<THTMLChildForm> target = source_;
    source_ = nullptr;
    if (version >= 3 || !target)
        return;
    // Result 1 replaces the selection and 2 the whole text; other values leave the document as it
    // is.
    if (result == 1)
        target->SetSelectedText(text);
    else if (result == 2)
        target->SetDocumentText(text);
}

void TPluginHost::qvPluginSystemPluginError(int32_t code)
{
    // A failed run has no result to give back, so its window is forgotten here too.
    source_ = nullptr;
    if (code == -2)
        Dialogs().MessageDlg("This plugin needs an open document.", mtInformation, Btn(mbOK), 0);
    else if (code == -4)
        Dialogs().MessageDlg("This plugin offers no information.", mtInformation, Btn(mbOK), 0);
    else
        Dialogs().MessageDlg("The plugin failed.", mtError, Btn(mbOK), 0);
}

void TPluginHost::qvPluginSystemFoundPlugin(const std::string& title)
{
    TSplashForm::SetStatus(Phrases().TranslateFmt("Plugin: %s", {title}));
}

void TPluginHost::qvPluginSystemShowInfo(const TPluginInfoTexts& texts)
{
    // The box lives on the stack, so ExecInfoBox must be finished with it when it returns.
    TPlugInHintForm box(&parts_.Window);
    box.Fill(texts);
    ExecInfoBox(box);
}

// ---- the call-back commands ----

THTMLChildForm* TPluginHost::TextDocument(uint8_t& code) const
{
    TMDIChildForm* window = ActiveDocument();
    auto* text = qobject_cast<THTMLChildForm*>(window);
    // Code 1 means that no document is active, 2 that the active one is not a text document. On
    // success the code is left alone, for the command to set.
    if (!text)
        code = window ? 2 : 1;
    return text;
}

// Lists the files in the order their windows were created; documents without a file name are left
// out.
std::string TPluginHost::FileNameList(bool modifiedOnly) const
{
    std::vector<std::string> names;
    for (QMdiSubWindow* sub : parts_.Workspace.Area.subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<TMDIChildForm*>(sub);
        if (window && !window->FileName().empty() && (!modifiedOnly || window->HasState(dsModified)))
            names.push_back(window->FileName());
    }
    return MakeQuotedCommaText(names);
}

std::string TPluginHost::ProgramList() const
{
    std::vector<std::string> entries;
    for (const auto& [file, caption] : menus_.Programs)
        entries.push_back(file + "=" + caption);
    // Each entry is followed by its comma, the last one too.
    return entries.empty() ? std::string() : MakeQuotedCommaText(entries) + ",";
}

// Only a modified document counts as a match, so code 1 also comes back for a file that is open
// but has no changes. Code 3 means that at least one save failed.
bool TPluginHost::SaveNamedDocument(const std::string& fileName, uint8_t& code)
{
    // The same file is the same absolute path, exactly.
    const std::string wanted = ExpandDocFileName(fileName);
    bool fits = false, saved = true;
    for (QMdiSubWindow* sub : parts_.Workspace.Area.subWindowList(QMdiArea::CreationOrder)) {
        const QPointer<TMDIChildForm> window = qobject_cast<TMDIChildForm*>(sub);
        if (!window || window->FileName().empty() || ExpandDocFileName(window->FileName()) != wanted ||
            !window->HasState(dsModified))
            continue;
        fits = true;
        // Save stands before saved in the test, so a second window on the same file is still saved
        // after the first one failed.
        saved = window->Save() && saved;
    }
    if (!fits)
        code = 1;
    else
        code = saved ? 0 : 3;
    return fits && saved;
}

void TPluginHost::GiveProfile(THTMLChildForm& text, int index, uint8_t& code, std::string& result)
{
    // Starts from refusal, which stands for an index outside the list, such as the -1 of a failed
    // lookup, and for the profile the document already has. With 4 profiles, 0 to 3 are accepted.
    code = 3;
    result = "0";
    if (index < 0 || index >= parts_.Profiles.Count() || text.ProfileIndex == index)
        return;
    // The index goes in first, because ApplyFileProfile is given none and has to take it from the
    // document.
    text.ProfileIndex = index;
    text.ApplyFileProfile();
    parts_.Host.RefreshProfileMarks();
    parts_.Workspace.Taskbar->UpdateTaskCaptions();
    code = 0;
    result = "1";
}

// Code and result keep what the caller put in them unless a command sets them, so an unknown
// number changes neither.
void TPluginHost::qvPluginSystemCallBack(int32_t command, const std::string& params, uint8_t& code,
                                         std::string& result)
{
    const auto answer = [&](std::string text) {
        code = 0;
        result = std::move(text);
    };
    switch (command) {
    case 1:
        // Sets neither code nor result, so the plug-in is not told here whether the file opened.
        parts_.OpenFile(Trim(params), true);
        return;
    case 2: {
        auto* window = qobject_cast<THTMLChildForm*>(
            CreateDocumentWindow(parts_.Workspace, dkText, Phrases().Translate("New Document")));
        if (window) {
            // The new document has no file yet, so the profile is chosen for an empty name, before
            // the text goes in.
            window->SelectProfileForFile(std::string());
            window->SetDocumentText(params);
            answer("1");
        } else {
            code = 3;
        }
        parts_.Workspace.Taskbar->UpdateTaskCaptions();
        return;
    }
    case 3: {
        THTMLChildForm* text = TextDocument(code);
        if (!text) {
            // Replaces the 2 that TextDocument gives for another kind of document: this command
            // reports both cases as 1.
            code = 1;
            return;
        }
        int32_t line = -1, column = 1;
        ParseLineColumn(params, line, column);
        if (line < 1) {
            code = 3;
            return;
        }
        text->GotoLineCol(line, std::max(1, column));
        answer("1");
        return;
    }
    case 4:
        if (TMDIChildForm* window = ActiveDocument())
            answer(window->FileName());
        else
            code = 1;
        return;
    case 5:
        // Counts every window in the area, including unnamed documents, so it can exceed the
        // number of names from command 20.
        answer(std::to_string(parts_.Workspace.Area.subWindowList().size()));
        return;
    case 12:
        answer(QStringToBytes(QGuiApplication::applicationDisplayName()));
        return;
    case 13:
        answer("3.9");
        return;
    case 14:
        answer(parts_.Translator.LanguageID());
        return;
    case 15:
        answer(parts_.Options.HTMLDoc);
        return;
    case 16:
        answer(parts_.Options.PHPDoc);
        return;
    case 17:
        answer(parts_.Options.Path);
        return;
    case 19:
        answer(parts_.Host.CurrentBrowserDir());
        return;
    case 22:
        answer(ProgramList());
        return;
    case 20:
        answer(FileNameList(false));
        return;
    case 21:
        answer(MakeCommaText(parts_.Commands.MRUFileList.Items()));
        return;
    case 23:
        answer(FileNameList(true));
        return;
    case 24:
        // The code is set either way, but the result only on success.
        if (SaveNamedDocument(params, code))
            result = "1";
        return;
    case 25: {
        std::vector<std::string> names;
        // Names go out in list order, so a name's place matches the index that a document keeps in
        // ProfileIndex.
        for (int i = 0; i < parts_.Profiles.Count(); ++i)
            names.push_back(parts_.Profiles.GetItem(i).Profile().Name);
        answer(MakeQuotedCommaText(names));
        return;
    }
    default:
        break;
    }

    // The rest works on the text document.
    if (command < 6 || command > 28 || (command > 11 && command != 18 && command < 26))
        return;
    // Commands 6 to 11, 18 and 26 to 28 get this far. Without a text document they end here, with
    // the code from TextDocument as the reason.
    THTMLChildForm* text = TextDocument(code);
    if (!text)
        return;
    switch (command) {
    case 6:
        answer(std::to_string(text->GetSelectionStart(true)));
        break;
    case 7:
        answer(std::to_string(text->GetSelectionLength(false)));
        break;
    case 8:
        answer(WithCRLF(text->GetSelectedText()));
        break;
    case 9:
        text->SetSelectedText(params);
        answer("1");
        break;
    case 10:
        answer(WithCRLF(text->GetDocumentText()));
        break;
    case 11:
        text->SetDocumentText(params);
        // Marked by hand after the text is replaced, since commands 23 and 24 pass over documents
        // without this state.
        text->SetState(dsModified, true);
        text->RefreshDocumentState();
        answer("1");
        break;
    case 18:
        answer(text->FilePath());
        break;
    case 26:
        // An empty profile list is not searched; the -1 makes GiveProfile refuse.
        GiveProfile(*text, parts_.Profiles.Count() ? parts_.Profiles.IndexOfProfileName(params) : -1, code,
                    result);
        break;
    case 27:
        // The lookup goes by file name, so an extension gets a stem first: ".php" is looked up as
        // "dummy.php".
        GiveProfile(*text, parts_.Profiles.IndexOfFile("dummy" + params), code, result);
        break;
    case 28:
        // The index is checked against the list before use, as a document may have no profile; the
        // answer is then code 3 and "0".
        if (text->ProfileIndex >= 0 && text->ProfileIndex < parts_.Profiles.Count()) {
            answer(parts_.Profiles.GetItem(text->ProfileIndex).Profile().Name);
        } else {
            code = 3;
            result = "0";
        }
        break;
    default:
        break;
    }
}
