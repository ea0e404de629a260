#include "options_commands.h"
#include "app/main/main_actions.h"
#include "app/main/assist_windows.h"
#include "app/main/cvs_tab.h"
#include "app/main/debugger_tab.h"
#include "app/main/main_form.h"
#include "app/main/php_assistant.h"
#include "app/main/plugin_host.h"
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
#include <QMenu>
#include <filesystem>

TManualOptions& TMainOptionsHost::Options() { return *form_.ManualOptions; }
TSyntaxCollection& TMainOptionsHost::Schemes() { return *form_.SyntaxSchemes; }
TFileProfileCollection& TMainOptionsHost::Profiles() { return *form_.FileProfiles; }
bool TMainOptionsHost::ProfileIndexLoaded() { return form_.FileProfilesLoaded(); }
TPHPVersionCollection& TMainOptionsHost::PHPVersions() { return *form_.PHPVersions; }
TPHPFuncCollection& TMainOptionsHost::PHPFunctions() { return *form_.PHPFunctions; }
TqvPluginSystem* TMainOptionsHost::PluginSystem() { return form_.PluginHost ? &form_.PluginHost->qvPluginSystem : nullptr; }
std::string TMainOptionsHost::ConfigFolder() { return form_.UserDataDir + "conf/"; }
std::string TMainOptionsHost::LibraryFolder() { return form_.ProgramDir + "lib/"; }
std::string TMainOptionsHost::ProgramFolder() { return form_.ProgramDir; }
std::string TMainOptionsHost::Dictionary() { return form_.PhraseTranslator->Dictionary; }
void TMainOptionsHost::SetDictionary(const std::string& fileName) { form_.PhraseTranslator->Dictionary = fileName; }

std::vector<std::string> TMainOptionsHost::ToolbarThemes()
{
    std::vector<std::string> themes{"Default"};
    if (form_.ManualOptions->ToolbarTheme != themes.front() && !form_.ManualOptions->ToolbarTheme.empty())
        themes.push_back(form_.ManualOptions->ToolbarTheme);
    return themes;
}

std::string& TMainOptionsHost::InfoUrls() { return form_.AutoOptions->Infourls; }

QIcon TMainOptionsHost::ProfileIcon(int profileIndex)
{
    if (!form_.SchemeCommands || profileIndex < 0 || profileIndex >= form_.FileProfiles->Count())
        return {};
    return form_.SchemeCommands->ImagesFile.Icon(form_.FileProfiles->GetItem(profileIndex).SmallIcon);
}

QIcon TMainOptionsHost::PluginIcon(int pluginIndex)
{
    TqvPluginSystem* system = PluginSystem();
    if (!system || pluginIndex < 0 || pluginIndex >= system->Plugins.Count())
        return {};
    return form_.PluginHost->ImagesPlugins.Icon(system->Plugins.GetItem(pluginIndex).ImageIndex);
}

void TMainOptionsHost::AddKeywords(TSyntaxCollectionItem& scheme, int flag)
{
    if (form_.SchemeCommands)
        form_.SchemeCommands->AddPHPKeywordTables(flag, scheme);
}

void TMainOptionsHost::OptionActionsChanged()
{
    if (form_.Actions)
        form_.Actions->SyncOptionChecks();
}

void TMainOptionsHost::Dir2URLChanged()
{
    const std::string file = ConfigFolder() + TDir2URLCollection::kFileName;
    try {
        form_.Dir2URLs->LoadFromFile(file);
    } catch (const std::exception& e) {
        form_.Dir2URLs->Clear();
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
}

void TMainOptionsHost::DebuggerShown(bool show)
{
    for (const char* name : {"Act_xdebugactivate", "Act_Xdb_SelFuncBreak"})
        if (QAction* action = form_.MainAction(name))
            action->setEnabled(show);
    if (form_.DebuggerTab) {
        if (form_.AssistWindows)
            form_.AssistWindows->SetBottomPageVisible(form_.DebuggerTab->BottomTabDebug, show);
        form_.DebuggerTab->menu_xdebug->menuAction()->setVisible(show);
    }
}

void TMainOptionsHost::UpdateDebuggerPeers() { form_.UpdateDebuggerPeers(); }

void TMainOptionsHost::MultiLineTaskbarChanged(bool on)
{
    if (form_.Taskbar)
        form_.Taskbar->SetMultiLine(on);
}

// The CVS tab reads its other settings when it refreshes.
void TMainOptionsHost::CVSChanged()
{
    if (form_.CVSTab && form_.AssistWindows)
        form_.AssistWindows->SetBottomPageVisible(form_.CVSTab->BottomTabCVS, form_.ManualOptions->Integration);
}

void TMainOptionsHost::SchemesChanged()
{
    if (!form_.SchemeCommands)
        return;
    form_.SchemeCommands->BuildFileProfileMenu();
    form_.SchemeCommands->ApplyEditorOptions(true);
    form_.SchemeCommands->ReapplyFileProfiles();
}

void TMainOptionsHost::RefreshMainWindow()
{
    if (form_.Actions)
        form_.Actions->SyncOptionChecks();
    if (form_.PluginMenus) {
        form_.PluginMenus->ToolbarFiles = form_.ManualOptions->Toolbar;
        form_.PluginMenus->BuildPluginMenus();
    }
    if (form_.PHPAssistant)
        form_.PHPAssistant->ShowPHPVersion();
}

void TMainOptionsHost::PluginFolderChosen(const std::string& folder)
{
    if (form_.PluginHost)
        form_.PluginHost->qvPluginSystem.Directory = folder;
}

void TMainOptionsHost::ScanPlugins()
{
    if (form_.PluginHost)
        form_.PluginHost->ScanPlugins();
    if (form_.PluginMenus)
        form_.PluginMenus->BuildPluginMenus();
}

void TMainOptionsHost::ScanFileProfiles()
{
    const std::string folder = form_.LibraryDir("syntax");
    try {
        form_.FileProfiles->LoadProfiles(folder);
    } catch (const std::exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
    form_.FileProfiles->SortByName();
    if (form_.SchemeCommands)
        form_.SchemeCommands->LoadFileProfileIcons(folder);
}

TOptionsCommands::TOptionsCommands(TMainForm& form) : QObject(&form), form_(form), host_(form)
{
    Act_Options = new QAction(Tr(Phrase("&General")), &form);
    Act_Options->setObjectName(QStringLiteral("Act_Options"));
    connect(Act_Options, &QAction::triggered, this, [this] { ShowOptions(); });
    if (auto* menu = form.findChild<QMenu*>(QStringLiteral("menu_options"))) {
        QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
        menu->insertAction(first, Act_Options);
        menu->insertSeparator(first);
    }
}

int TOptionsCommands::ShowOptions(const std::function<int(TOptEditorForm&)>& exec)
{
    return RunOptionsDialog(host_, &form_, exec);
}
