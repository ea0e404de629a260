/*
 * Checks how TranslateForm replaces the texts of a form and what it writes to its log. The fixture
 * sets up a translator with a dictionary file, a log in a temporary folder and a fixed clock; its
 * tests build a small dialog, name the controls, translate it and compare texts and log. A text
 * that was looked up and not found leaves a line in the log, while one that was passed over leaves
 * none, though both look the same on the form.
 */
#include "settings/ui/phrase_translator.h"
#include "settings/ui/pb_clipboard.h"
#include "test_support.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const std::string kFormFixture = std::string(BM_TEST_DATA) + "/fixture.lng";

// The parent owns the control. The name matters twice: TranslateForm leaves an unnamed control
// alone, and the log uses the name in the context of a missing phrase.
template <class T>
T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

struct TranslateFormTest : ::testing::Test {
    bmtest::TempDir dir;
    TPhraseTranslator phrases;
    TranslateFormTest()
    {
        phrases.Dictionary = kFormFixture;
        phrases.LogFile = dir.file("lnglog.txt");
        phrases.LogMode = true;
        // With a fixed time the log lines can be compared byte for byte.
        phrases.Clock = [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); };
        // Brings in the ignore lists that keep edit contents and values such as "R" from being
        // looked up; a test may add to them or clear them afterwards.
        UseMainWindowIgnoreLists(phrases);
    }
    // The log file need not exist when nothing was logged, and then counts as empty.
    std::string Log() const
    {
        return std::filesystem::exists(dir.file("lnglog.txt")) ? bmtest::ReadFileBytes(dir.file("lnglog.txt")) : "";
    }
    // Matches the phrase and the whole context but leaves out the time. The quotes around the
    // context belong to the search, so "Columns.Caption[2]" must be the full context and not the
    // end of a longer one.
    bool Logged(const std::string& text, const std::string& context) const
    {
        return Log().find("\"Not Found: " + text + "\" \"" + context + "\"") != std::string::npos;
    }
};

} // namespace

TEST_F(TranslateFormTest, TranslatesCaptionsHintsTabsMenusAndColumns)
{
    QDialog form;
    form.setObjectName("TestForm");
    form.setWindowTitle("Settings");
    auto* label = Named<QLabel>(&form, "LabelName");
    label->setText("Name:");
    auto* save = Named<QPushButton>(&form, "BtnSave");
    save->setText("Save");
    save->setToolTip("Save the file");
    auto* group = Named<QGroupBox>(&form, "GroupOptions");
    group->setTitle("Options");
    auto* tabs = Named<QTabWidget>(&form, "Pages");
    auto* page = Named<QWidget>(tabs, "PageGeneral");
    tabs->addTab(page, "General");
    auto* menu = Named<QMenu>(&form, "MenuFile");
    menu->setTitle("&File");
    auto* files = Named<QTreeWidget>(&form, "ListFiles");
    // The third column has no entry in the dictionary: it keeps its text and is logged under its
    // index, counted from 0.
    files->setHeaderLabels({"Name", "Size", "Modified"});

    EXPECT_TRUE(phrases.TranslateForm(&form));
    EXPECT_EQ(form.windowTitle(), "Einstellungen");
    EXPECT_EQ(label->text(), "Bezeichnung"); // the colon goes with the lookup
    EXPECT_EQ(save->text(), "Speichern");
    EXPECT_EQ(save->toolTip(), "Datei speichern");
    EXPECT_EQ(group->title(), "Optionen");
    EXPECT_EQ(tabs->tabText(0), "Allgemein");
    EXPECT_EQ(menu->title(), "&Datei");
    EXPECT_EQ(files->headerItem()->text(0), "Bezeichnung");
    EXPECT_EQ(files->headerItem()->text(1), QString::fromUtf8("Größe"));
    EXPECT_EQ(files->headerItem()->text(2), "Modified");
    EXPECT_TRUE(Logged("Modified", "Columns.Caption[2]")) << Log();
    EXPECT_FALSE(phrases.DictionaryOpen());
}

TEST_F(TranslateFormTest, ActionsGiveTheirControlsTheirTexts)
{
    QDialog form;
    form.setObjectName("TestForm");
    auto* open = new QAction("&Open", &form);
    open->setObjectName("ActOpen");
    open->setToolTip("Open a file");
    auto* tool = Named<QToolButton>(&form, "BtnOpen");
    // setDefaultAction makes the button follow the action's text and hint, so translating the
    // action is enough, and the button itself must leave no line in the log.
    tool->setDefaultAction(open);
    // A control bound through an "action" property keeps its caption although the dictionary has one.
    QAction print("Print");
    auto* printButton = Named<QPushButton>(&form, "BtnPrint");
    printButton->setText("Print");
    printButton->setProperty("action", QVariant::fromValue<QObject*>(&print));

    EXPECT_TRUE(phrases.TranslateForm(&form));
    EXPECT_EQ(open->text(), QString::fromUtf8("Ö&ffnen"));
    EXPECT_EQ(open->toolTip(), QString::fromUtf8("Eine Datei öffnen"));
    EXPECT_EQ(tool->text(), QString::fromUtf8("Öffnen")); // a tool button shows the action's text without "&"
    EXPECT_EQ(printButton->text(), "Print");
    EXPECT_EQ(Log().find("BtnOpen."), std::string::npos) << Log();
    EXPECT_EQ(Log().find("BtnPrint."), std::string::npos) << Log();

    // Without the option the bound control is translated like any other.
    phrases.Options &= ~Opt(toUseActions);
    EXPECT_TRUE(phrases.TranslateForm(&form));
    EXPECT_EQ(printButton->text(), "Drucken");
}

TEST_F(TranslateFormTest, EditContentsListsIgnoredValuesClassesAndUnnamedControlsStay)
{
    QDialog form;
    form.setObjectName("TestForm");
    auto* edit = Named<QLineEdit>(&form, "EditName");
    edit->setText("Save");
    auto* combo = Named<QComboBox>(&form, "ComboMode");
    combo->addItems({"Name", "Save"});
    auto* red = Named<QLabel>(&form, "LabelR");
    red->setText("R");
    auto* path = Named<QLabel>(&form, "LabelPath");
    path->setText("C:\\temp");
    // There is an entry for "Save", so this label keeps its text only because it has no object
    // name.
    auto* unnamed = new QLabel("Save", &form);
    auto* frame = Named<QFrame>(&form, "FrameIgnored");
    auto* inFrame = Named<QLabel>(frame, "LabelInFrame");
    inFrame->setText("Save");
    auto* inner = Named<QPushButton>(&form, "qt_inner_button");
    inner->setText("Save");
    phrases.IgnoreClasses.push_back("QFrame");

    EXPECT_TRUE(phrases.TranslateForm(&form));
    EXPECT_EQ(edit->text(), "Save");
    EXPECT_EQ(combo->itemText(0), "Name");
    EXPECT_EQ(combo->itemText(1), "Save");
    EXPECT_EQ(red->text(), "R"); // "R=Rot" is in the file, but "R" is never looked up
    EXPECT_EQ(path->text(), "C:\\temp");
    EXPECT_EQ(unnamed->text(), "Save");
    EXPECT_EQ(inFrame->text(), "Save");
    EXPECT_EQ(inner->text(), "Save");
    // A phrase sought in vain leaves a line here, and there is none, not even for the path.
    EXPECT_EQ(Log(), "");

    // The ignore rule for edit contents is the property "text"; without it the edit is translated too.
    phrases.IgnoreProperties.clear();
    EXPECT_TRUE(phrases.TranslateForm(&form));
    EXPECT_EQ(edit->text(), "Speichern");
}

TEST_F(TranslateFormTest, WithAnEmptyDictionaryEveryTextIsLoggedWithItsContext)
{
    // A language file without a phrase section, so each lookup misses.
    bmtest::WriteFileBytes(dir.file("empty.lng"), "[General]\r\nLanguageName=Empty\r\n");
    phrases.Dictionary = dir.file("empty.lng");
    QDialog form;
    form.setObjectName("SmallForm");
    form.setWindowTitle("Small");
    auto* label = Named<QLabel>(&form, "Label1");
    label->setText("Hello");
    auto* button = Named<QPushButton>(&form, "Button1");
    button->setText("Press");
    button->setToolTip("Tip");
    // GetTranslatableProps offers its Version property, yet the log expected below has no line for
    // it.
    auto* clip = new TPBClipBoard(&form);
    clip->setObjectName("ClipBoardNotify");

    EXPECT_TRUE(phrases.TranslateForm(&form));
    // The form first, then what it owns from the last to the first, each in property-name order.
    EXPECT_EQ(Log(), "[2024-01-02 03:04:05] \"Not Found: Small\" \"SmallForm.Caption\"\r\n"
                     "[2024-01-02 03:04:05] \"Not Found: Press\" \"Button1.Caption\"\r\n"
                     "[2024-01-02 03:04:05] \"Not Found: Tip\" \"Button1.Hint\"\r\n"
                     "[2024-01-02 03:04:05] \"Not Found: Hello\" \"Label1.Caption\"\r\n");
}

TEST(TranslatableProps, OwnClassesKeepTheirPropertyNames)
{
    TPBClipBoard clip;
    const std::vector<TTranslatableProp> props = GetTranslatableProps(&clip);
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].Name, "Version");
    EXPECT_EQ(props[0].Get(), "1.20.00.00");
    // Set can be called but has no effect, so a translation cannot alter the version.
    props[0].Set("2");
    EXPECT_EQ(clip.Version(), "1.20.00.00"); // writing it changes nothing

    // An edit with no texts set still lists its properties, in name order. Its contents are the
    // last one, Text, which the ignore rule "text" keeps from being translated.
    QLineEdit edit;
    std::vector<std::string> names;
    for (const TTranslatableProp& p : GetTranslatableProps(&edit))
        names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Caption", "Hint", "Text"}));
}
