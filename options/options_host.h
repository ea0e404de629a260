// What the options dialog needs of the main window: its lists, its folders and the services it calls.
#pragma once
#include <QIcon>
#include <string>
#include <vector>

class TFileProfileCollection;
class TManualOptions;
class TPHPFuncCollection;
class TPHPVersionCollection;
class TqvPluginSystem;
class TSyntaxCollection;
class TSyntaxCollectionItem;

class TOptionsHost {
public:
    virtual ~TOptionsHost() = default;

    virtual TManualOptions& Options() = 0;
    virtual TSyntaxCollection& Schemes() = 0;
    virtual TFileProfileCollection& Profiles() = 0;
    // False when "fileprofs.xml" did not load at start: it is then never written over.
    virtual bool ProfileIndexLoaded() { return true; }
    virtual TPHPVersionCollection& PHPVersions() = 0;
    virtual TPHPFuncCollection& PHPFunctions() = 0;
    // None when the plug-ins were not loaded.
    virtual TqvPluginSystem* PluginSystem() = 0;

    // Folders ending in "/"; nothing is created.
    virtual std::string ConfigFolder() = 0;
    virtual std::string LibraryFolder() = 0;
    virtual std::string ProgramFolder() = 0;
    // The translator's present language file (full name) and the switch to another.
    virtual std::string Dictionary() = 0;
    virtual void SetDictionary(const std::string& fileName) = 0;
    virtual std::vector<std::string> ToolbarThemes() = 0;
    // [PHP] Infourls of "autoconf.ini": the phpinfo() reader's addresses, kept whatever the dialog's end.
    virtual std::string& InfoUrls() = 0;
    virtual QIcon ProfileIcon(int profileIndex) = 0;
    virtual QIcon PluginIcon(int pluginIndex) = 0;

    // The main list's keyword hook, given to the dialog's private copy as well.
    virtual void AddKeywords(TSyntaxCollectionItem& scheme, int flag) = 0;

    // The store's steps that reach the main window.
    virtual void OptionActionsChanged() = 0;        // word wrap, Unix line breaks, auto-replace entities
    virtual void Dir2URLChanged() = 0;              // "path2url.xml" was written: read it again
    virtual void DebuggerShown(bool show) = 0;      // the debugger page, its menu and actions
    virtual void UpdateDebuggerPeers() = 0;         // [Debugger] Addr and AllowedPeers changed
    virtual void MultiLineTaskbarChanged(bool on) = 0;
    virtual void CVSChanged() = 0;                  // the reader cleared, the page shown or hidden, refreshed
    virtual void SchemesChanged() = 0;              // profile menu, options pushed, recompile, profiles re-applied
    virtual void RefreshMainWindow() = 0;           // toolbar theme, check marks, PHP list, plug-in menus

    // What acts at once, whatever the dialog's end.
    virtual void PluginFolderChosen(const std::string& folder) = 0;
    virtual void ScanPlugins() = 0;
    // Profiles scanned, sorted and their icons taken again (the dialog saves "fileprofs.xml").
    virtual void ScanFileProfiles() = 0;
    // A settings file of the configuration folder (name) could not be written, and why: the window says
    // so once a run for each file, however often it fails (the start and the exit included).
    virtual void SettingsNotKept(const std::string& name, const std::string& why) = 0;
};
