// The main window's Options > General: the options dialog with the main window's side of its services.
#pragma once
#include "options/options_host.h"
#include <QObject>

class QAction;
class TMainForm;

class TMainOptionsHost : public TOptionsHost {
public:
    explicit TMainOptionsHost(TMainForm& form) : form_(form) {}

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

private:
    TMainForm& form_;
};

class TOptionsCommands : public QObject {
    Q_OBJECT
public:
    // Puts "General" first in the Options menu.
    explicit TOptionsCommands(TMainForm& form);
    QAction* Act_Options;
    // Runs the dialog; exec shows it (tests script it).
    int ShowOptions(const std::function<int(class TOptEditorForm&)>& exec = {});

private:
    TMainForm& form_;
    TMainOptionsHost host_;
};
