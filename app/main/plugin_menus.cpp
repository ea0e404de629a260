/*
 * Rebuilds the plug-in entries of two menus and a toolbar from a single plug-in list.
 * AttachPluginMenus makes the menus and the toolbar, connects the scan command and runs the first
 * BuildPluginMenus; each later run deletes what the one before it made and fills the places again.
 * An entry keeps its plug-in's file name instead of a list position, so a click is resolved
 * against the list as it stands at that moment. The menus, the toolbar and the made entries are
 * held through QPointer, so one that Qt has already destroyed reads as null.
 */
#include "plugin_menus.h"
#include "platform/gui/menu_mnemonics.h"
#include "app/main/main_actions.h"
#include "app/main/main_plugin_host.h"
#include "integrations/plugins/plugin_system.h"
#include "platform/codepage.h"
#include "platform/gui/image_list.h"
#include "platform/strutil.h"
#include "settings/phrase_lookup.h"
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <map>

namespace {

// A name shown as it is: an "&" is no mnemonic.
QString Caption(const std::string& name) { return BytesToQString(name).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Puts the action before the first one the owner has. With an empty owner the null "before" makes
// Qt append, which comes to the same place.
void InsertFirst(QWidget& owner, QAction* action)
{
    const QList<QAction*> actions = owner.actions();
    owner.insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
}

// A package's sub-menu at the top of the menu, made once per rebuild.
QMenu* PackageMenu(QMenu& menu, std::map<std::string, QMenu*>& made, const std::string& package,
                   std::vector<QPointer<QMenu>>& owned)
{
    // The reference stands for the map's own slot: a package met for the first time gives a null
    // pointer, and the new menu is stored through it. The key is in lower case, so "Tools" and
    // "tools" share one sub-menu, captioned with the spelling that is met first.
    QMenu*& sub = made[LowerCaseAscii(package)];
    if (!sub) {
        sub = new QMenu(Caption(package), &menu);
        KeepFreeMnemonics(*sub);
        const QList<QAction*> actions = menu.actions();
        menu.insertMenu(actions.isEmpty() ? nullptr : actions.first(), sub);
        // Noted for the next rebuild, which deletes exactly these sub-menus and so leaves the
        // other items of the menu in place.
        owned.emplace_back(sub);
    }
    return sub;
}

} // namespace

TPluginMenus::TPluginMenus(TqvPluginSystem& system, const TImageList& images, QObject* parent)
    : QObject(parent), system_(system), images_(images)
{
}

QAction* TPluginMenus::PluginItem(QObject* parent, int index, bool info)
{
    const TPluginCollectionItem& plugin = system_.Plugins.GetItem(index);
    auto* action = new QAction(Caption(plugin.PluginName), parent);
    const QString hint = BytesToQString(plugin.PluginName + " (" + plugin.PackageName + ") ");
    action->setStatusTip(hint);
    action->setToolTip(hint);
    if (images_.Valid(plugin.ImageIndex))
        action->setIcon(images_.Icon(plugin.ImageIndex));
    // The click handler gets its own copy of the name: a position or a reference into the list
    // could point at another plug-in, or at none, after a scan.
    const std::string fileName = plugin.FileName;
    connect(action, &QAction::triggered, this, [this, fileName, info] { Click(fileName, info); });
    return action;
}

void TPluginMenus::Click(const std::string& fileName, bool info)
{
    // The list may have been scanned again since the menus were built: the item is found by its file.
    for (int i = 0; i < system_.Plugins.Count(); ++i) {
        TPluginCollectionItem& plugin = system_.Plugins.GetItem(i);
        if (plugin.FileName == fileName) {
            if (info)
                plugin.ShowInfo();
            else
                plugin.Execute();
            // Ends at the first match, so of two entries with the same file name only the earlier
            // one runs, and the loop doesn't touch the list again after the plug-in's code has
            // run.
            return;
        }
    }
}

void TPluginMenus::BuildPluginMenus()
{
    // The toolbar's buttons belong to the toolbar and have to be deleted one by one, while the
    // menu items are children of their sub-menus and go with them. Deleting a null pointer does
    // nothing, so entries already destroyed do no harm here.
    for (const QPointer<QAction>& item : toolbarItems_)
        delete item.data();
    toolbarItems_.clear();
    for (const QPointer<QMenu>& sub : subMenus_)
        delete sub.data();
    subMenus_.clear();
    try {
        // The icons are read again with the menus: a scan may have brought new ones.
        system_.BuildMenus();
        // One map for each menu: a package needs a sub-menu of its own under Plugins and another
        // under Help.
        std::map<std::string, QMenu*> packages, helpPackages;
        // Walked from the end, every item inserted at the top: the menus show the list's order.
        for (int i = system_.Plugins.Count() - 1; i >= 0; --i) {
            TPluginCollectionItem& plugin = system_.Plugins.GetItem(i);
            // The picture's index has to be stored before the PluginItem calls below, which read
            // it from the list item to set the icon.
            plugin.ImageIndex = system_.AddPluginIcon(plugin.FileName);
            if (menu_plugin) {
                QMenu* sub = PackageMenu(*menu_plugin, packages, plugin.PackageName, subMenus_);
                InsertFirst(*sub, PluginItem(sub, i, false));
            }
            if (menu_help_plugins) {
                QMenu* sub = PackageMenu(*menu_help_plugins, helpPackages, plugin.PackageName, subMenus_);
                InsertFirst(*sub, PluginItem(sub, i, true));
            }
            if (ToolbarPlugins &&
                std::find(ToolbarFiles.begin(), ToolbarFiles.end(), plugin.FileName) != ToolbarFiles.end()) {
                QAction* item = PluginItem(ToolbarPlugins, i, false);
                InsertFirst(*ToolbarPlugins, item);
                toolbarItems_.emplace_back(item);
            }
        }
    } catch (const std::exception&) {
        // The menus stay as far as the rebuild got.
    }
    // The scan command counts as an action too, so the menu is greyed only when it holds nothing
    // at all.
    if (menu_plugin)
        menu_plugin->menuAction()->setEnabled(!menu_plugin->actions().isEmpty());
}

TPluginMenus* AttachPluginMenus(QMainWindow& window, TPluginHost& host, TMainActions& actions,
                                const std::vector<std::string>& toolbarFiles)
{
    auto* menus = new TPluginMenus(host.qvPluginSystem, host.ImagesPlugins, &host);
    menus->ToolbarFiles = toolbarFiles;
    QMenuBar* bar = window.menuBar();
    QAction* helpAction = nullptr;
    QMenu* help = nullptr;
    // The Help menu is looked up by object name, so a translated title doesn't matter. Without
    // one, helpAction stays null: the Plugins menu then goes to the end of the bar and the help
    // sub-menu isn't made.
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String("menu_help")) {
            helpAction = a;
            help = a->menu();
        }
    menus->menu_plugin = new QMenu(Tr(Phrase("&Plugins")), &window);
    menus->menu_plugin->setObjectName(QStringLiteral("menu_plugin"));
    menus->menu_plugin->addAction(actions.Act_ScanPlugins);
    KeepFreeMnemonics(*menus->menu_plugin);
    bar->insertMenu(helpAction, menus->menu_plugin);
    if (help) {
        menus->menu_help_plugins = help->addMenu(Tr(Phrase("P&lugins")));
        menus->menu_help_plugins->setObjectName(QStringLiteral("menu_help_plugins"));
        KeepFreeMnemonics(*menus->menu_help_plugins);
    }
    menus->ToolbarPlugins = new QToolBar(Tr(Phrase("Plugins")), &window);
    menus->ToolbarPlugins->setObjectName(QStringLiteral("ToolbarPlugins"));
    window.addToolBar(menus->ToolbarPlugins);
    actions.Act_ScanPlugins->setEnabled(true);
    // With menus as the context object, Qt drops the connection when menus is destroyed. The scan
    // has to come before the rebuild, which shows whatever the list then holds.
    QObject::connect(actions.Act_ScanPlugins, &QAction::triggered, menus, [&host, menus] {
        host.ScanPlugins();
        menus->BuildPluginMenus();
    });
    menus->BuildPluginMenus();
    return menus;
}
