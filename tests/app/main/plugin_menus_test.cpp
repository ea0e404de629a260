/*
 * Starts the main window on a plug-in folder of the test's own and checks what the Plugins menu,
 * the help menu and the toolbar list, how a scan changes them and what a click does. A test first
 * puts fixture libraries into the folder, then calls Prepare to write the settings that name it,
 * and calls Start last so that the window finds both. The Shape functions turn a menu or toolbar
 * into one line of text to compare, and Item picks out a single entry.
 */
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/main_plugin_host.h"
#include "app/main/plugin_menus.h"
#include "platform/gui/image_list.h"
#include "integrations/plugins/widgets/plugin_hint_form.h"
#include "main_window.h"
#include "tests/plugins/plugin_folder.h"
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace pluginmenus {

using plugtest::PluginFolder;

// A menu as text: sub-menus as "Title[item,item]", other items by their text.
std::string Shape(const QMenu& menu)
{
    std::string out;
    for (QAction* a : menu.actions()) {
        // Entries of one level are joined by a blank and sub-menus are added by recursion. A
        // separator has no text and would show up as a doubled blank, so a stray one fails the
        // comparison.
        if (!out.empty())
            out += " ";
        out += a->text().toStdString();
        if (a->menu())
            out += "[" + Shape(*a->menu()) + "]";
    }
    return out;
}

std::string Shape(const QToolBar& bar)
{
    std::string out;
    for (QAction* a : bar.actions())
        out += (out.empty() ? "" : " ") + a->text().toStdString();
    return out;
}

// Returns null when no sub-menu has that title and also when index is beyond its entries, since
// QList::value then gives a default value.
QAction* Item(const QMenu& menu, const std::string& package, int index)
{
    for (QAction* a : menu.actions())
        if (a->menu() && a->text().toStdString() == package)
            return a->menu()->actions().value(index);
    return nullptr;
}

struct PluginMenusTest : mainwin::MainWindowTest {
    PluginFolder plugins;
    void Prepare(const std::string& toolbar)
    {
        // toolbar is a comma-separated list of library paths and may be empty. This has to run
        // before Start, which would otherwise not see the folder.
        bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n[Plugins]\nPath=" +
                                                        plugins.Root() + "/\nToolbar=" + toolbar + "\n");
    }
    TPluginMenus& Menus() { return *form->PluginMenus; }
};

TEST_F(PluginMenusTest, PackagesShareASubMenuInTheListsOrder)
{
    plugins.Add("iface1", "b-upper.so");
    plugins.Add("iface1", "a-upper.so");
    const std::string marker = plugins.Add("marker", "marker.so");
    // The same fixture under a second file name, so both copies report the same package and name
    // and share one sub-menu.
    plugins.Add("marker", "other.so");
    // The toolbar takes the exact file name only.
    Prepare(marker + "," + plugins.Path("OTHER.so"));
    Start();
    const std::string both = "Markers[Marker Marker] Text Tools[Upper Case Upper Case]";
    EXPECT_EQ(Shape(*Menus().menu_plugin), both + " &Scan for plugins");
    EXPECT_EQ(Shape(*Menus().menu_help_plugins), both);
    EXPECT_EQ(Shape(*Menus().ToolbarPlugins), "Marker");
    EXPECT_TRUE(Menus().menu_plugin->menuAction()->isEnabled());
    // The Plugins menu stands before Help.
    const QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar[bar.size() - 2]->menu(), Menus().menu_plugin.data());
    EXPECT_EQ(Item(*Menus().menu_plugin, "Markers", 0)->statusTip().toStdString(), "Marker (Markers) ");

    // A scan finds what was added and what went; nothing is listed twice.
    std::filesystem::remove(plugins.Path("other.so"));
    // The new copy lies in a sub-folder, so the scan has to look below the root too.
    plugins.Add("iface1", "sub/c-upper.so");
    form->Actions->Act_ScanPlugins->trigger();
    // Markers went from two entries to one and Text Tools from two to three.
    EXPECT_EQ(Shape(*Menus().menu_plugin), "Markers[Marker] Text Tools[Upper Case Upper Case Upper Case] &Scan for plugins");
    EXPECT_EQ(Shape(*Menus().ToolbarPlugins), "Marker");
}

TEST_F(PluginMenusTest, ClicksRunThePluginOrShowItsInformation)
{
    plugins.Add("iface1", "upper.so");
    // The path is written in quotes here, which the toolbar setting has to accept as well.
    Prepare("\"" + plugins.Path("upper.so") + "\"");
    Start();
    form->OpenFile(File("t.txt", "ab cd\n"));
    auto* text = qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument());
    ASSERT_TRUE(text);
    // Selects the 2 characters from offset 3, "cd" in "ab cd"; the plug-in changes the selection
    // and leaves the rest.
    text->SetSelectionStart(3);
    text->SetSelectionLength(2);
    Item(*Menus().menu_plugin, "Text Tools", 0)->trigger();
    EXPECT_EQ(text->GetDocumentText(), "ab CD\n");

    text->SetSelectionStart(0);
    text->SetSelectionLength(1);
    Menus().ToolbarPlugins->actions().value(0)->trigger();
    EXPECT_EQ(text->GetDocumentText(), "Ab CD\n");

    std::vector<std::string> shown;
    // Takes the place of running the box, which would wait for a user. It notes the plug-in's name
    // and returns at once.
    form->PluginHost->ExecInfoBox = [&](QDialog& box) {
        shown.push_back(qobject_cast<TPlugInHintForm*>(&box)->L_Plugin->text().toStdString());
        return 0;
    };
    // The same library in the help menu tells about itself instead of running, so the text stays
    // as it was.
    Item(*Menus().menu_help_plugins, "Text Tools", 0)->trigger();
    EXPECT_EQ(shown, std::vector<std::string>{"Upper Case"});
    EXPECT_EQ(text->GetDocumentText(), "Ab CD\n");
}

// The picture of the ".ico" beside a library, on its items in both menus and on the toolbar.
TEST_F(PluginMenusTest, TheIconBesideALibraryShowsInBothMenusAndOnTheToolbar)
{
    const std::string marker = plugins.Add("marker", "marker.so");
    plugins.Add("iface1", "upper.so");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(200, 20, 30));
    // Saved under the library's name with the ending changed, which is how the picture is matched
    // to marker.so.
    ASSERT_TRUE(picture.save(QString::fromStdString(plugins.Path("marker.ico")), "ICO"));
    Prepare(marker + "," + plugins.Path("upper.so"));
    Start();
    // Reads one pixel from the middle of the icon. Without a picture the colour is invalid and so
    // differs from the expected one.
    const auto colour = [](const QIcon& icon) {
        const QImage shown = icon.pixmap(16, 16).toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(8, 8);
    };
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(colour(Item(*Menus().menu_plugin, "Markers", 0)->icon()), QColor(200, 20, 30));
        EXPECT_EQ(colour(Item(*Menus().menu_help_plugins, "Markers", 0)->icon()), QColor(200, 20, 30));
        const QList<QAction*> bar = Menus().ToolbarPlugins->actions();
        ASSERT_EQ(bar.size(), 2);
        EXPECT_EQ(bar[0]->text(), "Marker");
        EXPECT_EQ(colour(bar[0]->icon()), QColor(200, 20, 30));
        // A library without one has no picture.
        EXPECT_TRUE(Item(*Menus().menu_plugin, "Text Tools", 0)->icon().isNull());
        EXPECT_TRUE(bar[1]->icon().isNull());
        // One stored picture serves all three places. After the second scan it is still one, so a
        // scan does not pile up copies.
        EXPECT_EQ(form->PluginHost->ImagesPlugins.Count(), 1);
    };
    check("at start");
    // A scan reads the icons again, once each.
    form->Actions->Act_ScanPlugins->trigger();
    check("after a scan");
}

TEST_F(PluginMenusTest, WithoutPluginsOnlyTheScanStays)
{
    Prepare("");
    Start();
    // The scan command has to stay, as it is the way to find plug-ins added later.
    EXPECT_EQ(Shape(*Menus().menu_plugin), "&Scan for plugins");
    EXPECT_EQ(Shape(*Menus().menu_help_plugins), "");
    EXPECT_TRUE(Menus().ToolbarPlugins->actions().isEmpty());
}

} // namespace pluginmenus
