// The main window's Options > General: the options dialog with the main window's side of its services.
#pragma once
#include "options/options_host.h"
#include <QObject>

class QAction;
class TAssistWindows;
class TCVSTab;
class TDebuggerTab;
class TPHPAssistant;
class TPluginHost;
class TPluginMenus;
class TSchemeCommands;
struct TMainParts;

// What the dialog's changes reach of the main window that is made after the Options menu; each is none until
// it exists.
struct TOptionsPeers {
    TPHPAssistant* PHP = nullptr;
    TDebuggerTab* Debugger = nullptr;
    TCVSTab* CVS = nullptr;
    TPluginHost* Plugins = nullptr;
    TPluginMenus* PluginMenus = nullptr;
};

class TMainOptionsHost : public TOptionsHost {
public:
    // profileIndexLoaded: whether "fileprofs.xml" was read at the start (else it is not written back).
    TMainOptionsHost(TMainParts& parts, TSchemeCommands& schemes, TAssistWindows& windows,
                     TPHPVersionCollection& versions, TPHPFuncCollection& functions, const bool& profileIndexLoaded,
                     const TOptionsPeers& peers);

    TManualOptions& Options() override;
    TSyntaxCollection& Schemes() override;
    TFileProfileCollection& Profiles() override;
    bool ProfileIndexLoaded() override;
    TPHPVersionCollection& PHPVersions() override;
    TPHPFuncCollection& PHPFunctions() override;
    TqvPluginSystem* PluginSystem() override;
    std::string ConfigFolder() override;
    std::string LibraryFolder() override;
    std::string ProgramFolder() override;
    std::string Dictionary() override;
    void SetDictionary(const std::string& fileName) override;
    std::vector<std::string> ToolbarThemes() override;
    std::string& InfoUrls() override;
    QIcon ProfileIcon(int profileIndex) override;
    QIcon PluginIcon(int pluginIndex) override;
    void AddKeywords(TSyntaxCollectionItem& scheme, int flag) override;
    void OptionActionsChanged() override;
    void Dir2URLChanged() override;
    void DebuggerShown(bool show) override;
    void UpdateDebuggerPeers() override;
    void MultiLineTaskbarChanged(bool on) override;
    void CVSChanged() override;
    void SchemesChanged() override;
    void RefreshMainWindow() override;
    void PluginFolderChosen(const std::string& folder) override;
    void ScanPlugins() override;
    void ScanFileProfiles() override;
    void SettingsNotKept(const std::string& name, const std::string& why) override;

private:
    TMainParts& parts_;
    TSchemeCommands& schemes_;
    TAssistWindows& windows_;
    TPHPVersionCollection& versions_;
    TPHPFuncCollection& functions_;
    const bool& profileIndexLoaded_;
    const TOptionsPeers& peers_;
};

class TOptionsCommands : public QObject {
    Q_OBJECT
public:
    // Puts "General" first in the Options menu.
    TOptionsCommands(TMainParts& parts, TSchemeCommands& schemes, TAssistWindows& windows,
                     TPHPVersionCollection& versions, TPHPFuncCollection& functions, const bool& profileIndexLoaded);
    QAction* Act_Options;
    // Set by the main window as each of them is made.
    TOptionsPeers Peers;
    // Runs the dialog; exec shows it (tests script it).
    int ShowOptions(const std::function<int(class TOptEditorForm&)>& exec = {});

private:
    TMainParts& parts_;
    TMainOptionsHost host_;
};
