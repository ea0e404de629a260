/*
 * Checks how the main window finds plug-in libraries, runs them and answers their calls. A test
 * puts libraries into a plug-in folder, calls Start() so that the program scans it, and then
 * reaches the plug-ins through the form's plug-in system. What a run did is read back from files
 * beside the library, from the open document and from the message boxes gathered in dialogs.Texts.
 * The command tests drive scripted.so, which takes numbered commands from one file and leaves its
 * replies in another. Libraries and settings have to be in place before Start().
 */
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "app/main/data_menus.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "app/main/main_plugin_host.h"
#include "assist/userlists/favorite_collection.h"
#include "integrations/plugins/widgets/plugin_hint_form.h"
#include "settings/comma_text.h"
#include "settings/file_profiles.h"
#include "tests/plugins/plugin_folder.h"
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <functional>

namespace pluginhost {

using mainwin::PngBytes;
using plugtest::PluginFolder;
namespace fs = std::filesystem;

struct PluginHostTest : mainwin::MainWindowTest {
    // Besides the libraries, this folder holds the files exchanged with them: .loaded, .args, .in
    // and .out, each named after its library.
    PluginFolder plugins;

    void SetUp() override
    {
        // These settings come back in the command tests: command 15 answers with HTMLDoc, 16 with
        // PHPDoc and 17 with Path, including the slash added here.
        mainwin::MakeProgramFolder(program.path(), "[Plugins]\nPath=" + plugins.Root() +
                                                       "/\n[Help]\nHTMLDoc=/docs/html\nPHPDoc=/docs/php\n");
    }
    // Goes through form on every call, so it follows a restart within a test; it needs a Start()
    // first.
    TqvPluginSystem& System() { return form->PluginHost->qvPluginSystem; }
    // Compares the last part of the path only, so "iface1.so" also finds tools/iface1.so, and the
    // first match wins. The result points into the collection and is null when the scan did not
    // take the library in.
    TPluginCollectionItem* Plugin(const std::string& fileName)
    {
        for (int i = 0; i < System().Plugins.Count(); ++i)
            if (fs::path(System().Plugins.GetItem(i).FileName).filename() == fileName)
                return &System().Plugins.GetItem(i);
        return nullptr;
    }
    // Null when the active document is of another kind, such as an image, since qobject_cast
    // yields null for a type that does not match.
    THTMLChildForm* Text() { return qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument()); }
    THTMLChildForm* OpenText(const std::string& name, const std::string& bytes)
    {
        form->OpenFile(File(name, bytes));
        return Text();
    }
    // The scripted plug-in's replies to a script.
    std::vector<std::string> Play(const std::string& script)
    {
        // The script has to be written before Execute(), and the replies are read as soon as it
        // returns. The plug-in must have been added before Start(), because the result of Plugin()
        // is used unchecked.
        bmtest::WriteFileBytes(plugins.Path("scripted.so.in"), script);
        Plugin("scripted.so")->Execute();
        std::vector<std::string> replies;
        const std::string out = bmtest::ReadFileBytes(plugins.Path("scripted.so.out"));
        size_t start = 0;
        // Splits before unescaping, so an escaped line break inside a reply does not cut it in
        // two. Text after the last line feed is dropped: "a\nb" gives just "a".
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            replies.push_back(plugtest::Unescape(out.substr(start, end - start)));
        return replies;
    }
};

TEST_F(PluginHostTest, AStartScansWithoutACacheAndLoadsNoLibraryWithOne)
{
    plugins.Add("marker", "marker.so");
    plugins.Add("iface1", "tools/iface1.so");
    Start();
    // The library in the subfolder counts too, so the scan goes below the plug-in folder.
    // "Markers" comes before the "Text Tools" package of iface1.so.
    ASSERT_EQ(System().Plugins.Count(), 2);
    EXPECT_EQ(System().Plugins.GetItem(0).PackageName, "Markers"); // sorted
    EXPECT_EQ(bmtest::ReadFileBytes(plugins.Path("marker.so.loaded")), "loaded\n");
    ASSERT_TRUE(Close());
    // Read after Close(), once the session has ended, and kept in memory for the third start
    // below.
    const std::string cache = bmtest::ReadFileBytes(Conf("plugins.xml"));
    EXPECT_NE(cache.find("<PluginName>Upper Case</PluginName>"), std::string::npos);

    fs::remove(plugins.Path("tools/iface1.so"));
    Start();
    ASSERT_EQ(System().Plugins.Count(), 1);
    EXPECT_EQ(System().Plugins.GetItem(0).PluginName, "Marker");
    // Still a single "loaded" line after the second start: the entry for marker.so came from the
    // cache, without loading the library again.
    EXPECT_EQ(bmtest::ReadFileBytes(plugins.Path("marker.so.loaded")), "loaded\n");
    ASSERT_TRUE(Close());
    EXPECT_EQ(bmtest::ReadFileBytes(Conf("plugins.xml")).find("Upper Case"), std::string::npos);

    // Skipped: no plug-ins, and the cache stays as it was.
    bmtest::WriteFileBytes(Conf("plugins.xml"), cache);
    // The restored cache still lists the removed iface1.so, so rewriting it from the current
    // folder would change its bytes and fail the comparison below.
    Start({"--i=plugins"});
    EXPECT_EQ(System().Plugins.Count(), 0);
    ASSERT_TRUE(Close());
    EXPECT_EQ(bmtest::ReadFileBytes(Conf("plugins.xml")), cache);
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(PluginHostTest, UnsafeLibrariesOfTheScanAreNamedInOneBox)
{
    plugins.Add("marker", "shared/marker.so");
    // Follows Add(), as the subfolder has to exist by then. The mode is on the folder, and the
    // message expected below names the folder as the reason, not the library file.
    chmod(plugins.Path("shared").c_str(), 0777);
    Start();
    // The library leaves this file when it is loaded, so its absence shows that the refusal came
    // before any of its code ran.
    EXPECT_FALSE(fs::exists(plugins.Path("shared/marker.so.loaded")));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("Some plugins were not loaded:\nThe plugin \"" + plugins.Path("shared/marker.so") +
                                    "\" was not loaded: \"" + plugins.Path("shared") +
                                    "\" is writable by others than its owner."),
              std::string::npos)
        << dialogs.Texts[0];
}

TEST_F(PluginHostTest, RunsHandTheTextDocumentToTheOlderInterfacesOnly)
{
    plugins.Add("iface1", "iface1.so");
    plugins.Add("oldiface", "oldiface.so");
    plugins.Add("info3", "info3.so");
    plugins.Add("thrower", "thrower.so");
    Start();
    const std::string original = "abc\r\ndef\r\n";
    struct Case {
        const char* plugin;
        const char* document; // "text", "image" or "none"
        bool needFile;
        const char* text;     // the text document afterwards (LF)
        const char* box;      // the box shown, "" none
    };
    // With LF breaks the document is "abc\ndef\n", and the selection of 3 from offset 2 is "c\nd".
    // iface1.so turns it into "C\nD", giving "abC\nDef\n"; oldiface.so puts it in angle brackets,
    // giving "ab<c\nd>ef\n". The text column is not checked in rows without a text document.
    const Case cases[] = {
        {"iface1.so", "text", true, "abC\nDef\n", ""},
        {"iface1.so", "none", true, "", "This plugin needs an open document."},
        {"iface1.so", "image", false, "", ""},
        {"oldiface.so", "text", false, "ab<c\nd>ef\n", ""},
        {"oldiface.so", "image", false, "", ""},
        {"info3.so", "text", false, "abc\ndef\n", ""}, // version 3 returning 2 leaves the text
        {"thrower.so", "text", false, "abc\ndef\n", "The plugin failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " " + c.document);
        // Each case starts without documents. subWindowList() returns its list by value, so
        // deleting the windows does not disturb the loop.
        for (QMdiSubWindow* sub : form->MDIArea->subWindowList())
            delete sub;
        dialogs.Texts.clear();
        // iface1.so runs in several cases; without this, the check at the end could read the
        // arguments of an earlier run. Removing a file that does not exist is no error.
        fs::remove(plugins.Path(std::string(c.plugin) + ".args"));
        THTMLChildForm* text = nullptr;
        if (std::string(c.document) == "text") {
            text = OpenText("doc.txt", original);
            ASSERT_TRUE(text);
            text->SetSelectionStart(2);
            text->SetSelectionLength(3);
        } else if (std::string(c.document) == "image") {
            form->OpenFile(File("picture.png", PngBytes()));
            ASSERT_TRUE(qobject_cast<TImageChildForm*>(form->Actions->ActiveDocument()));
        }
        TPluginCollectionItem* item = Plugin(c.plugin);
        ASSERT_TRUE(item);
        // Replaces whatever the scan stored, so that each row decides whether the plug-in insists
        // on a document.
        item->NeedOpenFile = c.needFile;
        item->Execute();
        if (text) {
            EXPECT_EQ(text->GetDocumentText(), c.text);
        }
        EXPECT_EQ(dialogs.Texts, std::string(c.box).empty() ? std::vector<std::string>()
                                                            : std::vector<std::string>({c.box}));
        // With an image active the plug-in still runs, but is told that nothing is open: no file
        // name, opened=0 and an empty selection.
        if (std::string(c.document) == "image" && std::string(c.plugin) == "iface1.so") {
            EXPECT_EQ(bmtest::ReadFileBytes(plugins.Path("iface1.so.args")),
                      "window=" + std::to_string(form->winId()) +
                          "\nopenFile=\nopened=0\nselStart=0\nselLength=0\nparams=");
        }
    }
}

TEST_F(PluginHostTest, InformationBoxShowsTheLibrarysTexts)
{
    plugins.Add("iface1", "iface1.so");
    plugins.Add("noexports", "noexports.so");
    Start();
    std::vector<std::string> shown;
    // Stands in for running the dialog, so the test does not wait for a user. It records the
    // title, plug-in, package and status texts, joined by bars.
    form->PluginHost->ExecInfoBox = [&](QDialog& box) {
        auto* hint = qobject_cast<TPlugInHintForm*>(&box);
        shown.push_back(hint->windowTitle().toStdString() + "|" + hint->L_Plugin->text().toStdString() + "|" +
                        hint->L_Package->text().toStdString() + "|" + hint->StatusBar->text().toStdString());
        return 0;
    };
    Plugin("iface1.so")->ShowInfo();
    Plugin("noexports.so")->ShowInfo();
    // One entry for two calls: noexports.so does not get as far as the information box and raises
    // a message instead.
    EXPECT_EQ(shown, std::vector<std::string>({"Plugin Infos|Upper Case|Text Tools|Supported (V1)"}));
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>({"This plugin offers no information."}));
}

// The commands that only read, in a text document (selection "b\nc" in "ab\ncd\nef"), an image and none.
TEST_F(PluginHostTest, ReadingCommandsThroughTheCAbiByDocumentKind)
{
    plugins.Add("scripted", "scripted.so");
    Start();
    const std::string textFile = File("page.html", "ab\r\ncd\r\nef");
    const std::string imageFile = File("picture.png", PngBytes());
    const std::string app = QGuiApplication::applicationDisplayName().toStdString();
    const std::string dir = files.path().string() + "/";
    // Taken after Start(), because the folder belongs to the running form; the loop below does not
    // change it.
    const std::string browsed = form->CurrentBrowserDir();
    ASSERT_FALSE(browsed.empty());
    struct Row {
        const char* step;
        std::string text, image, none;
    };
    // A reply is two digits followed by the returned text, so "003" is "00" and "3". Most commands
    // that need a text answer 02 for an image and 01 without a document, but command 3 gives 01
    // for both. Its four malformed positions give 03 in a text. Command 7 counts a line break as
    // one, hence 3, while command 8 returns the same selection with CR LF, four characters. The
    // last three steps get 66 with no text after it.
    const std::vector<Row> rows = {
        {"call 4 ", "00" + textFile, "00" + imageFile, "010"},
        {"call 5 ", "001", "001", "000"},
        {"call 6 ", "001", "020", "010"},
        {"call 7 ", "003", "020", "010"},
        {"call 8 ", "00b\r\nc", "020", "010"},
        {"call 10 ", "00ab\r\ncd\r\nef", "020", "010"},
        {"call 12 ", "00" + app, "00" + app, "00" + app},
        {"call 13 ", "003.9", "003.9", "003.9"},
        {"call 14 ", "00en", "00en", "00en"},
        {"call 15 ", "00/docs/html", "00/docs/html", "00/docs/html"},
        {"call 16 ", "00/docs/php", "00/docs/php", "00/docs/php"},
        {"call 17 ", "00" + plugins.Root() + "/", "00" + plugins.Root() + "/", "00" + plugins.Root() + "/"},
        {"call 18 ", "00" + dir, "020", "010"},
        {"call 19 ", "00" + browsed, "00" + browsed, "00" + browsed},
        {"call 20 ", "00\"" + textFile + "\"", "00\"" + imageFile + "\"", "00"},
        {"call 22 ", "00", "00", "00"},
        {"call 23 ", "00", "00", "00"},
        {"call 28 ", "00HTML", "020", "010"},
        {"call 3 abc", "030", "010", "010"},
        {"call 3 ,5", "030", "010", "010"},
        {"call 3 0", "030", "010", "010"},
        {"call 3 2,x", "030", "010", "010"},
        {"call 99 ", "680", "680", "680"},
        {"nullsystem 5", "66", "66", "66"},
        {"wrongsystem 5", "66", "66", "66"},
        {"thread 5", "66", "66", "66"},
    };
    // One script serves all three kinds, since its commands leave the document unchanged.
    std::string script;
    for (const Row& row : rows)
        script += std::string(row.step) + "\n";
    for (const char* kind : {"text", "image", "none"}) {
        SCOPED_TRACE(kind);
        for (QMdiSubWindow* sub : form->MDIArea->subWindowList())
            delete sub;
        if (std::string(kind) == "text") {
            form->OpenFile(textFile);
            ASSERT_TRUE(Text());
            Text()->SetSelectionStart(1);
            Text()->SetSelectionLength(3);
        } else if (std::string(kind) == "image") {
            form->OpenFile(imageFile);
        }
        const std::vector<std::string> replies = Play(script);
        // Replies are matched to rows by position, so a missing one has to stop the test before
        // the indexing below.
        ASSERT_EQ(replies.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string& expected =
                std::string(kind) == "text" ? rows[i].text : std::string(kind) == "image" ? rows[i].image : rows[i].none;
            EXPECT_EQ(replies[i], expected) << rows[i].step;
        }
    }
    // Command 21: the recent files as comma text.
    EXPECT_EQ(Play("call 21 \n"), std::vector<std::string>({"00" + MakeCommaText(form->Commands->MRUFileList.Items())}));
    // Commas stand between the quoted names with none after the last, unlike the program list of
    // command 22.
    std::string profiles;
    for (int i = 0; i < form->FileProfiles->Count(); ++i)
        profiles += std::string(i ? "," : "") + "\"" + form->FileProfiles->GetItem(i).Profile().Name + "\"";
    EXPECT_EQ(Play("call 25 \n"), std::vector<std::string>({"00" + profiles}));
}

// Command 19 gives the file browser's folder, command 22 the External Programs menu, each entry in
// quotes (inner quotes doubled) and followed by a comma.
TEST_F(PluginHostTest, TheBrowsersFolderAndTheExternalProgramsThroughTheCAbi)
{
    plugins.Add("scripted", "scripted.so");
    TProgramCollection programs;
    for (const auto& [file, title] : {std::pair("/usr/bin/viewer", "Viewer"), std::pair("/opt/say \"it\"", "Say, \"hi\"")}) {
        TProgramCollectionItem& p = programs.Add();
        p.Filename = file;
        p.Title = title;
        p.Params = "{url}";
    }
    // Saved before Start(), so that the program finds the list when it builds its menu.
    ASSERT_TRUE(programs.SaveToFile(Conf("programs.xml")));
    fs::create_directories(files.path() / "site" / "img");
    Start();
    form->SetBrowserFolder(QString::fromStdString(files.file("site")));
    ASSERT_EQ(form->CurrentBrowserDir(), files.file("site") + "/");
    // Each entry is file=title, and the parameters "{url}" do not appear. The quotes around it in
    // the second file name are doubled, as are those around hi in its title.
    const std::string list = "\"/usr/bin/viewer=Viewer\",\"/opt/say \"\"it\"\"=Say, \"\"hi\"\"\",";
    EXPECT_EQ(Play("call 19 \ncall 22 \n"), (std::vector<std::string>{"00" + files.file("site") + "/", "00" + list}));
    // The answers follow the browser and the menu.
    form->SetBrowserFolder(QString::fromStdString(files.file("site/img")));
    // Removing the file comes first: the rebuild then finds no list, and command 22 answers with
    // an empty text.
    fs::remove(Conf("programs.xml"));
    form->DataMenus->BuildProgramMenu();
    EXPECT_EQ(Play("call 19 \ncall 22 \n"), (std::vector<std::string>{"00" + files.file("site/img") + "/", "00"}));
}

TEST_F(PluginHostTest, EditingCommandsThroughTheCAbi)
{
    plugins.Add("scripted", "scripted.so");
    Start();
    // Fourteen lines: three of two characters, six of five (line4 to line9) and five of six
    // (line10 to line14). The offset expected for "12,5" is added up from these lengths.
    std::string lines = "ab\r\ncd\r\nef";
    for (int i = 4; i <= 14; ++i)
        lines += "\r\nline" + std::to_string(i);
    const std::string textFile = File("page.html", lines);
    const std::string other = File("other \"q\".txt", "other");
    form->OpenFile(textFile);
    THTMLChildForm* text = Text();
    ASSERT_TRUE(text);
    text->SetSelectionStart(1);
    text->SetSelectionLength(3);
    // The steps build on one another, so their order matters. Line breaks inside an argument are
    // written as escapes, because a real one would end the command. The profile starts as HTML,
    // changes to PHP and is set back by ".html", which the later fallback step relies on.
    const std::vector<std::string> replies = Play("call 9 X\\r\\nY\n"    // the selection replaced
                                                  "call 23 \n"           // now modified
                                                  "call 24 " + textFile + "\n"
                                                  "call 23 \n"
                                                  "call 24 " + textFile + "\n" // no modified one: 1 and "0"
                                                  "call 3 3\n"
                                                  "call 6 \n"            // after two lines: two breaks of two
                                                  "call 3 12,5\n"
                                                  "call 6 \n"
                                                  "call 26 html\n"       // the profile it has
                                                  "call 26 PHP\n"
                                                  "call 28 \n"
                                                  "call 27 .html\n"
                                                  "call 27 .nothing\n"
                                                  "call 26 no such profile\n" // the first profile
                                                  "call 11 new\\ntext\n"
                                                  "call 10 \n"
                                                  "call 1   " + other + "  \n"
                                                  "call 5 \n"
                                                  "call 20 \n"
                                                  "call 2 hello\\nworld\n"
                                                  "call 5 \n"
                                                  "call 4 \n"
                                                  "call 18 \n"
                                                  "call 10 \n");
    // The fallback goes to the first profile, and the reply depends on its name: 030 if that is
    // HTML, which the document already has, otherwise 001.
    const std::string firstProfile = form->FileProfiles->GetItem(0).Profile().Name;
    // One reply per command, in script order. For "12,5", eleven full lines with their CR LF make
    // 12 + 42 + 16 = 70, and character 5 adds 4, giving 74. Command 1 answers 680, yet the file is
    // opened: command 5 then counts 2, and command 20 lists its name without the surrounding
    // blanks and with its quotes doubled. The document made by command 2 has no file, so commands
    // 4 and 18 return empty texts.
    const std::vector<std::string> expected = {
        "001",
        "00\"" + textFile + "\"",
        "001",
        "00",
        "010",
        "001",
        "008", // "ab\r\ncd\r\n"
        "001",
        "00" + std::to_string(3 * 4 + 6 * 7 + 2 * 8 + 4), // line 12, character 5
        "030",
        "001",
        "00PHP",
        "001",
        "030",
        firstProfile == "HTML" ? "030" : "001",
        "001",
        "00new\r\ntext",
        "680",
        "002",
        "00\"" + textFile + "\",\"" + files.path().string() + "/other \"\"q\"\".txt\"",
        "001",
        "003",
        "00",
        "00",
        "00hello\r\nworld",
    };
    EXPECT_EQ(replies, expected);
    // Command 24 ran before command 11 replaced the text, so the file keeps the edited lines while
    // the document holds "new\ntext" and is modified again.
    EXPECT_EQ(bmtest::ReadFileBytes(textFile).substr(0, 9), "aX\r\nYd\r\ne"); // saved with its own CR LF
    EXPECT_TRUE(text->HasState(dsModified));
    EXPECT_EQ(text->GetDocumentText(), "new\ntext");
    // Text() now gives the document made by command 2, which became the active one; the pointer
    // text still refers to page.html.
    EXPECT_EQ(Text()->windowTitle().toStdString().find("New Document"), 0u);
}

} // namespace pluginhost
