// The known plug-ins in the Plugins menu, under Help and on the plug-in toolbar: rebuilt from the plug-in
// list after it is loaded, after a scan and after the options dialog.
#pragma once
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class TImageList;
class TMainActions;
class TPluginHost;
class TqvPluginSystem;

class TPluginMenus : public QObject {
    Q_OBJECT
public:
    TPluginMenus(TqvPluginSystem& system, const TImageList& images, QObject* parent = nullptr);

    // Given by the owner; the rebuild leaves their other items (such as the scan command) alone.
    QPointer<QMenu> menu_plugin;
    QPointer<QMenu> menu_help_plugins;
    QPointer<QToolBar> ToolbarPlugins;
    // [Plugins] Toolbar: the file names whose plug-ins get a toolbar button (compared exactly).
    std::vector<std::string> ToolbarFiles;

    void BuildPluginMenus();

private:
    // An item of the plug-in: its click runs it, or shows its information.
    QAction* PluginItem(QObject* parent, int index, bool info);
    void Click(const std::string& fileName, bool info);

    TqvPluginSystem& system_;
    const TImageList& images_;
    std::vector<QPointer<QMenu>> subMenus_;
    std::vector<QPointer<QAction>> toolbarItems_;
};

// The three places on the main window: "&Plugins" before the Help menu with the scan command, "Plugins"
// in the Help menu, the plug-in toolbar; the scan rebuilds them. Built once here from the host's list.
TPluginMenus* AttachPluginMenus(QMainWindow& window, TPluginHost& host, TMainActions& actions,
                                const std::vector<std::string>& toolbarFiles);
