/*
 * Connects the options dialog to the main window. The dialog talks to the host, which hands it the
 * live settings and collections and carries each change on to the part of the window that shows
 * it; the menu command made at the end opens the dialog with that host. The host keeps references,
 * among them one to a table of peers that is filled in after the host is made. It looks a peer up
 * anew at each call and passes over one that is still null. What is passed to the constructors
 * must outlive these objects.
 */
#include "options_commands.h"
#include "app/main/main_actions.h"
#include "app/main/assist_windows.h"
#include "app/main/cvs_tab.h"
#include "app/main/debugger_tab.h"
#include "app/main/main_parts.h"
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/main/php_assistant.h"
#include "app/main/main_plugin_host.h"
#include "app/main/plugin_menus.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/scheme_commands.h"
#include "assist/dir2url/dir2url_collection.h"
#include "options/opt_editor_form.h"
#include "platform/dialog_service.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <filesystem>

// A reference to the options the main window itself reads, so a write through it counts at once
// and nothing has to be copied back.
TManualOptions& TMainOptionsHost::Options() { return parts_.Options; }
TSyntaxCollection& TMainOptionsHost::Schemes() { return parts_.Workspace.Schemes; }
TFileProfileCollection& TMainOptionsHost::Profiles() { return parts_.Profiles; }
bool TMainOptionsHost::ProfileIndexLoaded() { return profileIndexLoaded_; }
TPHPVersionCollection& TMainOptionsHost::PHPVersions() { return versions_; }
TPHPFuncCollection& TMainOptionsHost::PHPFunctions() { return functions_; }
TqvPluginSystem* TMainOptionsHost::PluginSystem() { return peers_.Plugins ? &peers_.Plugins->qvPluginSystem : nullptr; }
// The parts are joined without adding a separator, so UserData and Program must already end in
// one: "/home/u/" gives "/home/u/conf/".
std::string TMainOptionsHost::ConfigFolder() { return parts_.Folders.UserData + "conf/"; }
std::string TMainOptionsHost::LibraryFolder() { return parts_.Folders.Program + "lib/"; }
std::string TMainOptionsHost::ProgramFolder() { return parts_.Folders.Program; }
std::string TMainOptionsHost::Dictionary() { return parts_.Translator.Dictionary; }
void TMainOptionsHost::SetDictionary(const std::string& fileName) { parts_.Translator.Dictionary = fileName; }

std::vector<std::string> TMainOptionsHost::ToolbarThemes()
{
    std::vector<std::string> themes{"Default"};
    // The theme in use is offered beside the built-in one but not twice: a setting of "Default" or
    // an empty one gives one entry, a setting of "Dark" gives "Default" and "Dark".
    if (parts_.Options.ToolbarTheme != themes.front() && !parts_.Options.ToolbarTheme.empty())
        themes.push_back(parts_.Options.ToolbarTheme);
    return themes;
}

std::string& TMainOptionsHost::InfoUrls() { return parts_.AutoOptions.Infourls; }

QIcon TMainOptionsHost::ProfileIcon(int profileIndex)
{
    // An index outside the collection, such as -1 for no selection, gives an empty icon instead of
    // reaching GetItem.
    if (profileIndex < 0 || profileIndex >= parts_.Profiles.Count())
        return {};
    return schemes_.ImagesFile.Icon(parts_.Profiles.GetItem(profileIndex).SmallIcon);
}

QIcon TMainOptionsHost::PluginIcon(int pluginIndex)
{
    TqvPluginSystem* system = PluginSystem();
    // PluginSystem() is null exactly when there is no plugin host, so past this test
    // peers_.Plugins can be dereferenced.
    if (!system || pluginIndex < 0 || pluginIndex >= system->Plugins.Count())
        return {};
    return peers_.Plugins->ImagesPlugins.Icon(system->Plugins.GetItem(pluginIndex).ImageIndex);
}

void TMainOptionsHost::AddKeywords(TSyntaxCollectionItem& scheme, int flag)
{
    schemes_.AddPHPKeywordTables(flag, scheme);
}

void TMainOptionsHost::OptionActionsChanged()
{
    parts_.Actions.SyncOptionChecks();
}

void TMainOptionsHost::Dir2URLChanged()
{
    const std::string file = ConfigFolder() + TDir2URLCollection::kFileName;
    try {
        parts_.Dir2URLs.LoadFromFile(file);
    } catch (const std::exception& e) {
        // Whatever a failed load left in the collection is dropped, so half a file is not used,
        // and the user is told the reason.
        parts_.Dir2URLs.Clear();
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
}

void TMainOptionsHost::DebuggerShown(bool show)
{
    // These two actions follow the setting even while there is no debugger tab; a name without an
    // action is passed over.
    for (const char* name : {"Act_xdebugactivate", "Act_Xdb_SelFuncBreak"})
        if (QAction* action = parts_.Host.MainAction(name))
            action->setEnabled(show);
    if (peers_.Debugger) {
        windows_.SetBottomPageVisible(peers_.Debugger->BottomTabDebug, show);
        peers_.Debugger->menu_xdebug->menuAction()->setVisible(show);
    }
}

void TMainOptionsHost::UpdateDebuggerPeers()
{
    if (peers_.Debugger)
        peers_.Debugger->UpdateDebuggerPeers();
}

void TMainOptionsHost::MultiLineTaskbarChanged(bool on)
{
    if (parts_.Workspace.Taskbar)
        parts_.Workspace.Taskbar->SetMultiLine(on);
}

// The CVS tab reads its other settings when it refreshes.
void TMainOptionsHost::CVSChanged()
{
    if (peers_.CVS)
        windows_.SetBottomPageVisible(peers_.CVS->BottomTabCVS, parts_.Options.Integration);
}

void TMainOptionsHost::SchemesChanged()
{
    // The profiles are applied last, after the editor options have been set again.
    schemes_.BuildFileProfileMenu();
    schemes_.ApplyEditorOptions(true);
    schemes_.ReapplyFileProfiles();
}

void TMainOptionsHost::RefreshMainWindow()
{
    parts_.Actions.SyncOptionChecks();
    if (peers_.PluginMenus) {
        // Set before the build, so that the menus are made with the new toolbar choice.
        peers_.PluginMenus->ToolbarFiles = parts_.Options.Toolbar;
        peers_.PluginMenus->BuildPluginMenus();
    }
    // This also sorts the functions and makes the rows of the function list again. The rows hold
    // pointers into that collection, so they must not outlast a new load of it.
    if (peers_.PHP)
        peers_.PHP->ShowPHPVersion();
}

void TMainOptionsHost::PluginFolderChosen(const std::string& folder)
{
    if (peers_.Plugins)
        peers_.Plugins->qvPluginSystem.Directory = folder;
}

void TMainOptionsHost::ScanPlugins()
{
    // The scan comes first, so that the menus are built from the plugins it found.
    if (peers_.Plugins)
        peers_.Plugins->ScanPlugins();
    if (peers_.PluginMenus)
        peers_.PluginMenus->BuildPluginMenus();
}

void TMainOptionsHost::ScanFileProfiles()
{
    const std::string folder = parts_.Folders.LibraryDir("syntax");
    try {
        parts_.Profiles.LoadProfiles(folder);
    } catch (const std::exception& e) {
        // A failed load is reported but does not end the method: the profiles that are in the
        // collection are still sorted and their icons loaded.
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
    parts_.Profiles.SortByName();
    schemes_.LoadFileProfileIcons(folder);
}

void TMainOptionsHost::SettingsNotKept(const std::string& name, const std::string& why)
{
    parts_.SettingsNotKept(name, why);
}

TMainOptionsHost::TMainOptionsHost(TMainParts& parts, TSchemeCommands& schemes, TAssistWindows& windows,
                                   TPHPVersionCollection& versions, TPHPFuncCollection& functions,
                                   const bool& profileIndexLoaded, const TOptionsPeers& peers)
    : parts_(parts), schemes_(schemes), windows_(windows), versions_(versions), functions_(functions),
      profileIndexLoaded_(profileIndexLoaded), peers_(peers)
{
}

// host_ is bound to Peers, which the class declares before it and so constructs first; a pointer
// put into Peers later is seen by the host without further work.
TOptionsCommands::TOptionsCommands(TMainParts& parts, TSchemeCommands& schemes, TAssistWindows& windows,
                                   TPHPVersionCollection& versions, TPHPFuncCollection& functions,
                                   const bool& profileIndexLoaded)
    : QObject(&parts.Window), parts_(parts),
      host_(parts, schemes, windows, versions, functions, profileIndexLoaded, Peers)
{
    Act_Options = new QAction(Tr(Phrase("&General")), &parts.Window);
    Act_Options->setObjectName(QStringLiteral("Act_Options"));
    connect(Act_Options, &QAction::triggered, this, [this] { ShowOptions(); });
    if (auto* menu = parts.Window.findChild<QMenu*>(QStringLiteral("menu_options"))) {
        // Both inserts go before the same action, which gives General, a separator, then the
        // entries that were there. With an empty menu the null action makes Qt append instead.
        QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
        menu->insertAction(first, Act_Options);
        menu->insertSeparator(first);
    }
}

int TOptionsCommands::ShowOptions(const std::function<int(TOptEditorForm&)>& exec)
{
    return RunOptionsDialog(host_, &parts_.Window, exec);
}
