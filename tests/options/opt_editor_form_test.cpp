// The options dialog driven with keys: what OK stores, what Cancel leaves alone, the damaged files it must
// not overwrite, the directory-to-URL editor, the PHP page and the plug-in toolbar list.
#include "options_fixture.h"
#include "tests/plugins/plugin_folder.h"
#include "assist/dir2url/dir2url_collection.h"
#include "editor/core/base/quillopane_options.h"
#include "options/base/file_type_registration.h"
#include "options/base/phpinfo_page.h"
#include "options/color_button.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace opttest {

struct OptionsDialog : ::testing::Test {
    bmtest::TempDir dir;
    TDialogScript dialogs;
    std::unique_ptr<TFakeHost> host = std::make_unique<TFakeHost>(dir.path());

    // The dialog run once with edit, then OK; returns the INI values afterwards.
    std::map<std::string, std::string> RunOk(const std::function<void(TOptEditorForm&)>& edit)
    {
        EXPECT_EQ(RunOptionsDialog(*host, nullptr,
                                   [&](TOptEditorForm& form) {
                                       form.show();
                                       edit(form);
                                       return PressOk(form);
                                   }),
                  1);
        return IniValues(host->IniText());
    }
};

struct TOkCase {
    const char* Control;
    std::vector<std::string> Keys; // exactly the keys that change
};

TEST_F(OptionsDialog, EachControlAloneChangesExactlyItsOption)
{
    // Untouched, OK settles the file first: bits without a check box go.
    const auto baseline = RunOk([](TOptEditorForm&) {});
    const std::string baselineText = host->IniText();
    const std::string file = host->ConfigFolder() + "manconf.ini";
    const TOkCase cases[] = {
        {"cb_printwrap", {"Editor/Options"}},
        {"cb_lineno", {"Editor/Options"}},
        {"cb_caretaftereol", {"Editor/Options"}},
        {"cb_showallchars", {"Editor/Options", "Editor/ShowControlChars"}},
        {"cb_wordwrap", {"Editor/WordWrap"}},
        {"cb_unixlinebreaks", {"Editor/UnixLineBreaks"}},
        {"cb_xmlimgtags", {"Editor/XMLTag_img"}},
        {"cb_imageuseborder", {"ImageTags/Border"}},
        {"rb_imagealtmode2", {"ImageTags/AltValue"}},
        {"cb_maximizefirstdoc", {"Window/MaximizeFirstDoc"}},
        {"cb_languagedebug", {"PhraseTranslator/LogMode"}},
        {"cb_usepreviewie", {"Editor/UsePreviewIE"}},
        {"cb_debuggershow", {"Debugger/Show"}},
        {"cb_opt_cvsintegration", {"CVS/Integration"}},
        {"cb_opt_cvsprotocol", {"CVS/DetailedProtocol"}},
        {"ud_rightmargin", {"Editor/RightMargin"}},
        {"ud_debuggerport", {"Debugger/Port"}},
        {"se_thumbssize", {"Thumbs/Size"}},
        {"tb_xmltagcompletion", {"Editor/XMLCompleteTagsMode"}},
        {"Edit_debuggeraddr", {"Debugger/Addr"}},
        {"memo_allowedpeers", {"Debugger/AllowedPeers"}},
        {"EditCVSexe", {"CVS/Executable"}},
        {"cbx_toolbarstyle", {"Layout/ToolbarTheme"}},
    };
    for (const TOkCase& c : cases) {
        SCOPED_TRACE(c.Control);
        bmtest::WriteFileBytes(file, baselineText);
        host->Options().Load(file);
        const auto after = RunOk([&](TOptEditorForm& form) {
            QWidget* control = form.findChild<QWidget*>(QString::fromLatin1(c.Control));
            ASSERT_NE(control, nullptr);
            if (qobject_cast<QAbstractButton*>(control)) {
                PressWithKey(form, control);
            } else if (qobject_cast<QSpinBox*>(control) || qobject_cast<QAbstractSlider*>(control)) {
                control->setFocus();
                QTest::keyClick(control, Qt::Key_Up);
            } else if (qobject_cast<QComboBox*>(control)) {
                control->setFocus();
                QTest::keyClick(control, Qt::Key_Down);
            } else {
                control->setFocus();
                QTest::keyClicks(control, "10.0.0.9");
            }
        });
        EXPECT_EQ(ChangedKeys(baseline, after), c.Keys);
    }
}

TEST_F(OptionsDialog, OkClearsBitsWithoutCheckBoxAndStoresShowAllCharsBit)
{
    host->Options().Options |= int32_t(OptionBit(qpoApplyCaps));
    RunOk([](TOptEditorForm& form) { PressWithKey(form, form.cb_showallchars); });
    const uint32_t word = uint32_t(host->Options().Options);
    EXPECT_EQ(word & OptionBit(qpoApplyCaps), 0u);
    EXPECT_EQ(word & 0x1000u, 0u); // in the default word, without a box
    EXPECT_NE(word & 0x4000000u, 0u);
    EXPECT_TRUE(host->Options().ShowControlChars);
    // A font this system lacks selects nothing and stays the option.
    EXPECT_EQ(host->Options().FontName, "Courier New");
    // The schemes were given the new word and compiled again.
    EXPECT_NE(std::find(host->Calls.begin(), host->Calls.end(), "schemes"), host->Calls.end());
}

TEST_F(OptionsDialog, PhpVersionFallsBackToTheFirstAndModulesKeepStandard)
{
    host->Options().Version = 12345;
    host->Options().SetModules({"ext_curl"});
    QStringList shown;
    RunOk([&](TOptEditorForm& form) {
        EXPECT_EQ(form.cb_phpversion->currentText(), QStringLiteral("8.1"));
        for (int i = 0; i < form.lv_php4mod->count(); ++i)
            shown << form.lv_php4mod->item(i)->text();
        for (int i = 0; i < form.lv_php4mod->count(); ++i)
            if (form.lv_php4mod->item(i)->text() == QStringLiteral("gd"))
                form.lv_php4mod->item(i)->setCheckState(Qt::Checked);
    });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("curl"), QStringLiteral("gd")}));
    EXPECT_EQ(host->Options().Version, 80100);
    EXPECT_EQ(host->Options().Modules, (std::vector<std::string>{"ext_curl", "ext_gd", "Standard"}));
}

TEST_F(OptionsDialog, FoundPhpVersionChoosesByNumberThenCaption)
{
    struct TCase {
        const char* Found;
        QString Selected;
        const char* Box; // the box's text, or none
    };
    const TCase cases[] = {
        {"8_3_1", QStringLiteral("8.3"), nullptr},
        {"8_1", QStringLiteral("8.1"), nullptr},
        // Unknown: the selection stays, a box names it.
        {"9_0_0", QStringLiteral("8.2"), "The page names PHP 9.0.0, which the version list does not hold."},
        {"garbage", QStringLiteral("8.2"), "The page names PHP garbage, which the version list does not hold."},
        {"", QStringLiteral("8.2"), "The page names no PHP version."},
        // Numbers past what an int holds once made the entry number (a hostile page).
        {"214748_3647", QStringLiteral("8.2"), "The page names PHP 214748.3647, which the version list does not hold."},
        {"2147483647_2147483647", QStringLiteral("8.2"),
         "The page names PHP 2147483647.2147483647, which the version list does not hold."},
    };
    TOptEditorForm form(*host);
    form.LoadOptionsToDialog();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Found);
        form.cb_phpversion->setCurrentIndex(1);
        dialogs.Texts.clear();
        form.SelectFoundVersion(c.Found);
        EXPECT_EQ(form.cb_phpversion->currentText(), c.Selected);
        EXPECT_EQ(dialogs.Texts, c.Box ? std::vector<std::string>{c.Box} : std::vector<std::string>{});
    }
    // A caption without the list's numbering still matches.
    TPHPVersionCollectionItem& old = host->PHPVersions().Add();
    old.No = 5;
    old.Caption = "5.6";
    form.LoadOptionsToDialog();
    form.SelectFoundVersion("5_6_40");
    EXPECT_EQ(form.cb_phpversion->currentText(), QStringLiteral("5.6"));
}

TEST_F(OptionsDialog, PhpInfoTicksFoundModulesAndKeepsTheAddressesOnCancel)
{
    const std::string before = host->IniText();
    EXPECT_EQ(RunOptionsDialog(*host, nullptr,
                               [&](TOptEditorForm& form) {
                                   form.RunPhpInfo = [](QWidget*, std::string& urls, TPhpInfo& result) {
                                       urls = "http://127.0.0.1/info.php";
                                       result.Version = "8_3_2";
                                       result.Modules = {"GD"};
                                       result.Found = true;
                                       return true;
                                   };
                                   form.show();
                                   PressWithKey(form, form.btn_phpinfo);
                                   EXPECT_EQ(form.cb_phpversion->currentText(), QStringLiteral("8.3"));
                                   EXPECT_EQ(form.lv_php4mod->item(1)->checkState(), Qt::Checked);
                                   EXPECT_EQ(form.lv_php4mod->item(0)->checkState(), Qt::Unchecked);
                                   return PressCancel(form);
                               }),
              2);
    EXPECT_EQ(host->InfoUrls(), "http://127.0.0.1/info.php");
    EXPECT_EQ(host->IniText(), before);
}

TEST_F(OptionsDialog, CancelAfterEditsOnEveryPageLeavesFilesAndListsAlone)
{
    TDir2URLCollection map;
    TDir2URLCollectionItem& site = map.Add();
    site.Directory = "/srv/www/";
    site.URL = "http://localhost/";
    ASSERT_TRUE(map.SaveToFile(host->ConfigFolder() + TDir2URLCollection::kFileName));
    const auto confBefore = Snapshot(dir.path() / "conf");
    const auto libBefore = Snapshot(dir.path() / "lib");
    const std::string iniBefore = host->IniText();
    std::vector<std::string> stylesBefore;
    for (int i = 0; i < host->Schemes().Count(); ++i)
        stylesBefore.push_back(host->Schemes().GetItem(i).GetStyle());
    std::vector<bool> activeBefore;
    for (int i = 0; i < host->Profiles().Count(); ++i)
        activeBefore.push_back(host->Profiles().GetItem(i).Active);
    const TManualOptions& o = host->Options();
    const int marginBefore = o.RightMargin;

    EXPECT_EQ(RunOptionsDialog(*host, nullptr,
                               [&](TOptEditorForm& form) {
                                   form.show();
                                   form.ud_rightmargin->setFocus();
                                   QTest::keyClick(form.ud_rightmargin, Qt::Key_Up);
                                   PressWithKey(form, form.findChild<QCheckBox*>(QStringLiteral("cb_printwrap")));
                                   form.cbx_syntaxfonts->setCurrentIndex(form.cbx_syntaxfonts->count() - 1);
                                   form.PageControl->setCurrentIndex(form.PageControl->count() - 1);
                                   form.cbx_syntaxthemes->setFocus();
                                   QTest::keyClick(form.cbx_syntaxthemes, Qt::Key_Down);
                                   EXPECT_FALSE(form.PrivateSchemes().GetItem(0).ThemeTitle.empty());
                                   form.lb_synelements->setCurrentRow(1);
                                   form.btn_fgcolor->ChooseColor(0x123456);
                                   PressWithKey(form, form.btn_dir2url_add);
                                   EXPECT_EQ(form.lv_dir2url->topLevelItemCount(), 2);
                                   form.Edit_URLto->setFocus();
                                   QTest::keyClicks(form.Edit_URLto, "x");
                                   form.lv_php4mod->item(0)->setCheckState(Qt::Checked);
                                   form.ListViewFileProfiles->item(0)->setCheckState(Qt::Unchecked);
                                   form.cbx_languages->setCurrentIndex(form.cbx_languages->count() - 1);
                                   PressWithKey(form, form.findChild<QCheckBox*>(QStringLiteral("cb_opt_cvsintegration")));
                                   return PressCancel(form);
                               }),
              2);
    EXPECT_EQ(Snapshot(dir.path() / "conf"), confBefore);
    EXPECT_EQ(Snapshot(dir.path() / "lib"), libBefore);
    EXPECT_EQ(host->IniText(), iniBefore);
    EXPECT_EQ(o.RightMargin, marginBefore);
    EXPECT_FALSE(o.Integration);
    for (int i = 0; i < host->Schemes().Count(); ++i)
        EXPECT_EQ(host->Schemes().GetItem(i).GetStyle(), stylesBefore[size_t(i)]);
    for (int i = 0; i < host->Profiles().Count(); ++i)
        EXPECT_EQ(host->Profiles().GetItem(i).Active, activeBefore[size_t(i)]);
    EXPECT_EQ(host->Dictionary(), host->LibraryFolder() + "lang/english.lng");
    EXPECT_EQ(host->Calls, std::vector<std::string>{"refresh"});
}

TEST_F(OptionsDialog, DamagedMapIsReportedLockedAndNeverWritten)
{
    const std::string map = host->ConfigFolder() + TDir2URLCollection::kFileName;
    const std::string damaged = "<?xml version = \"1.0\"?><Dir2URL-list><Dir2URL><Directory>/srv";
    bmtest::WriteFileBytes(map, damaged);
    RunOk([](TOptEditorForm& form) {
        EXPECT_FALSE(form.btn_dir2url_add->isEnabled());
        EXPECT_FALSE(form.lv_dir2url->isEnabled());
        form.btn_dir2url_addClick();
        EXPECT_EQ(form.lv_dir2url->topLevelItemCount(), 0);
    });
    EXPECT_EQ(bmtest::ReadFileBytes(map), damaged);
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_NE(dialogs.Texts.front().find(map), std::string::npos);
    EXPECT_EQ(std::find(host->Calls.begin(), host->Calls.end(), "dir2url"), host->Calls.end());
}

TEST_F(OptionsDialog, ReadOnlyConfigurationFolderIsReportedAndNothingWritten)
{
    const std::string conf = host->ConfigFolder();
    const TDirectoryCheck previous = SetDirectoryWritableCheck(
        [conf](const std::string& folder) { return folder != conf && folder + "/" != conf; });
    const auto before = Snapshot(dir.path() / "conf");
    RunOk([](TOptEditorForm& form) {
        form.ud_rightmargin->setFocus();
        QTest::keyClick(form.ud_rightmargin, Qt::Key_Up);
        form.btn_dir2url_addClick();
    });
    SetDirectoryWritableCheck(previous);
    EXPECT_EQ(Snapshot(dir.path() / "conf"), before);
    EXPECT_EQ(host->Options().RightMargin, 81);
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_NE(dialogs.Texts.back().find("this run only"), std::string::npos);
}

TEST_F(OptionsDialog, MapEditorAddsEditsAndSavesTheEntries)
{
    RunOk([](TOptEditorForm& form) {
        PressWithKey(form, form.btn_dir2url_add);
        EXPECT_EQ(form.Edit_Localdir->text(), QStringLiteral("/"));
        EXPECT_EQ(form.Edit_URLto->text(), QStringLiteral("http://localhost/"));
        form.Edit_Localdir->selectAll();
        form.Edit_Localdir->setFocus();
        QTest::keyClicks(form.Edit_Localdir, "/srv/site");
        EXPECT_EQ(form.lv_dir2url->topLevelItem(0)->text(0), QStringLiteral("/srv/site"));
        form.Edit_URLto->selectAll();
        form.Edit_URLto->setFocus();
        QTest::keyClicks(form.Edit_URLto, "https://user@localhost:8080/site/");
        // The IP button takes the host of any address form.
        PressWithKey(form, form.btn_ip);
        EXPECT_EQ(form.cbx_ip->currentText(), QStringLiteral("127.0.0.1"));
        PressWithKey(form, form.btn_dir2url_add);
        PressWithKey(form, form.btn_dir2url_delete);
    });
    TDir2URLCollection saved;
    saved.LoadFromFile(host->ConfigFolder() + TDir2URLCollection::kFileName);
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.Items(0).Directory, "/srv/site");
    EXPECT_EQ(saved.Items(0).URL, "https://user@localhost:8080/site/");
    EXPECT_EQ(saved.Items(0).IP, "127.0.0.1");
    EXPECT_NE(std::find(host->Calls.begin(), host->Calls.end(), "dir2url"), host->Calls.end());
}

TEST_F(OptionsDialog, LanguageSwitchAsksForARestart)
{
    RunOk([](TOptEditorForm& form) {
        const int german = form.cbx_languages->findText(QStringLiteral("Deutsch"), Qt::MatchStartsWith);
        ASSERT_GE(german, 0);
        form.cbx_languages->setCurrentIndex(german);
    });
    EXPECT_EQ(host->Options().Language, "german.lng");
    EXPECT_EQ(host->Dictionary(), host->LibraryFolder() + "lang/german.lng");
    EXPECT_NE(std::find(dialogs.Texts.begin(), dialogs.Texts.end(), "You need to restart the program."),
              dialogs.Texts.end());
}

TEST_F(OptionsDialog, ProfileTicksReachTheProfilesAndTheirIndex)
{
    ASSERT_GT(host->Profiles().Count(), 1);
    const std::string name = host->Profiles().GetItem(1).Profile().Name;
    RunOk([](TOptEditorForm& form) {
        form.ListViewFileProfiles->setCurrentRow(1);
        EXPECT_EQ(form.lv_profiledetails->topLevelItem(1)->text(0), QStringLiteral("Name"));
        form.ListViewFileProfiles->item(1)->setCheckState(Qt::Unchecked);
    });
    EXPECT_FALSE(host->Profiles().GetItem(1).Active);
    TFileProfileCollection saved;
    saved.LoadFromFile(host->ConfigFolder() + "fileprofs.xml");
    ASSERT_EQ(saved.Count(), host->Profiles().Count());
    EXPECT_FALSE(saved.GetItem(1).Active);
    EXPECT_TRUE(saved.GetItem(0).Active);
}

TEST_F(OptionsDialog, StandardProfilesNamingAProfileThatIsNotOfferedStayThroughOk)
{
    TFileProfileCollection& profiles = host->Profiles();
    const int html = profiles.IndexOfProfileName("HTML");
    ASSERT_EQ(profiles.GetItem(html).Profile().Name, "HTML");
    profiles.GetItem(html).Active = false;
    host->Options().DefaultProfile = "HTML";
    host->Options().UnknownProfile = "Plain text";
    auto values = RunOk([](TOptEditorForm& form) {
        EXPECT_EQ(form.cbx_stdfileprof->currentIndex(), -1);
        EXPECT_EQ(form.cbx_stdfileprof->placeholderText(), QStringLiteral("HTML"));
        EXPECT_EQ(form.cbx_unknownfileprof->currentText(), QStringLiteral("Plain text"));
    });
    EXPECT_EQ(host->Options().DefaultProfile, "HTML");
    EXPECT_EQ(values["Editor/DefaultProfile"], "HTML");
    EXPECT_EQ(values["Editor/UnknownProfile"], "Plain text");
    // A profile chosen in the box is stored.
    values = RunOk([](TOptEditorForm& form) {
        form.cbx_stdfileprof->setFocus();
        QTest::keyClick(form.cbx_stdfileprof, Qt::Key_Down);
    });
    EXPECT_EQ(values["Editor/DefaultProfile"], profiles.GetItem(0).Profile().Name);
}

TEST_F(OptionsDialog, AnExtensionTwoTickedProfilesListGoesToTheUpperRow)
{
    // The desktop's folders of this process, private to the test; no desktop of its own is running.
    const std::string data = dir.file("xdg/data"), config = dir.file("xdg/config");
    bmtest::TEnvVar dataHome("XDG_DATA_HOME", data.c_str());
    bmtest::TEnvVar configHome("XDG_CONFIG_HOME", config.c_str());
    bmtest::TEnvVar desktop("XDG_CURRENT_DESKTOP", nullptr);
    bmtest::TEnvVar session("DESKTOP_SESSION", nullptr);
    bmtest::TEnvVar kde("KDE_FULL_SESSION", nullptr);
    bmtest::TEnvVar gnome("GNOME_DESKTOP_SESSION_ID", nullptr);
    TFileProfileCollection& profiles = host->Profiles();
    ASSERT_GE(profiles.Count(), 2);
    const std::string upper = profiles.GetItem(0).Profile().Name, lower = profiles.GetItem(1).Profile().Name;
    for (int i : {0, 1})
        profiles.GetItem(i).Profile().Extensions.push_back(".zzaudit");
    dialogs.Answers = {mrYes, mrOk};
    RunOk([](TOptEditorForm& form) {
        for (int i = 0; i < form.ListViewFileProfiles->count(); ++i)
            form.ListViewFileProfiles->item(i)->setCheckState(i < 2 ? Qt::Checked : Qt::Unchecked);
        PressWithKey(form, form.findChild<QPushButton*>(QStringLiteral("Btn_RegisterFileTypes")));
    });
    ASSERT_GE(dialogs.Texts.size(), 2u);
    EXPECT_EQ(dialogs.Texts[0], "Register selected filetypes?");
    EXPECT_NE(dialogs.Texts[1].find(upper + ": "), std::string::npos) << dialogs.Texts[1];

    bmtest::WriteFileBytes(dir.file("a.zzaudit"), "text\n");
    std::string type;
    ASSERT_EQ(bmtest::RunProgram("xdg-mime", {"query", "filetype", dir.file("a.zzaudit")}, type), 0);
    while (!type.empty() && type.back() == '\n')
        type.pop_back();
    EXPECT_EQ(type, "text/x-" + ProgIdOf(upper)) << "not " << lower << "'s";
}

TEST_F(OptionsDialog, ProfileIndexThatFailedAtStartIsNotWrittenOver)
{
    const std::string index = host->ConfigFolder() + "fileprofs.xml";
    bmtest::WriteFileBytes(index, "<?xml version = \"1.0\"?><FileProfile");
    host->IndexLoaded = false;
    RunOk([](TOptEditorForm& form) { form.ListViewFileProfiles->item(0)->setCheckState(Qt::Unchecked); });
    EXPECT_EQ(bmtest::ReadFileBytes(index), "<?xml version = \"1.0\"?><FileProfile");
    EXPECT_FALSE(host->Profiles().GetItem(0).Active);
}

// The plug-in tests' libraries, scanned from a folder of the test's own.
struct OptionsPlugins : OptionsDialog {
    plugtest::PluginFolder folder;
    void SetUp() override
    {
        for (const char* name : {"a.so", "b.so", "c.so"})
            folder.Add("iface1", name);
        folder.Add("info3", "d.so");
        host->Plugins().Directory = folder.Root() + "/";
        host->Plugins().ScanDirectory();
        ASSERT_EQ(host->Plugins().Plugins.Count(), 4);
        host->Options().Toolbar = {folder.Path("c.so"), folder.Path("a.so")};
    }
    // File name and order column of each row.
    static QStringList Files(QTreeWidget* list)
    {
        QStringList files;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            files << QString::fromStdString(fs::path(list->topLevelItem(i)->text(2).toStdString()).filename().string()) +
                         QStringLiteral("#") + list->topLevelItem(i)->text(3);
        return files;
    }
};

TEST_F(OptionsPlugins, ToolbarListFollowsItsOrderAndTheButtons)
{
    RunOk([](TOptEditorForm& form) {
        EXPECT_EQ(Files(form.lv_toolbar), (QStringList{"c.so#0", "a.so#1"}));
        QStringList installed = Files(form.lv_installed);
        installed.sort();
        EXPECT_EQ(installed, (QStringList{"b.so#0", "d.so#0"}));
        form.lv_installed->setCurrentItem(form.lv_installed->findItems(QStringLiteral("d.so"), Qt::MatchEndsWith, 2).front());
        PressWithKey(form, form.btn_plugin_add);
        form.lv_toolbar->setCurrentItem(form.lv_toolbar->topLevelItem(0));
        PressWithKey(form, form.btn_plugin_remove);
        EXPECT_EQ(Files(form.lv_toolbar), (QStringList{"a.so#1", "d.so#2"}));
        EXPECT_TRUE(form.btn_plugin_add->isEnabled());
    });
    EXPECT_EQ(host->Options().Toolbar, (std::vector<std::string>{folder.Path("a.so"), folder.Path("d.so")}));
}

TEST_F(OptionsPlugins, CancelKeepsTheToolbarPlace)
{
    RunOptionsDialog(*host, nullptr, [](TOptEditorForm& form) {
        form.show();
        PressWithKey(form, form.btn_plugin_remove);
        PressWithKey(form, form.btn_plugin_remove);
        EXPECT_EQ(form.lv_toolbar->topLevelItemCount(), 0);
        EXPECT_FALSE(form.btn_plugin_remove->isEnabled());
        return PressCancel(form);
    });
    EXPECT_EQ(host->Options().Toolbar, (std::vector<std::string>{folder.Path("c.so"), folder.Path("a.so")}));
}

} // namespace opttest
