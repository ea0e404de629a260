// The options dialog's tests: a main window stand-in over a temporary library and configuration folder,
// scripted dialog answers and the snapshots the tests compare.
#pragma once
#include "assist/phpfunc/php_func_collection.h"
#include "integrations/plugins/plugin_system.h"
#include "options/opt_editor_form.h"
#include "platform/dialog_service.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/folders.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "test_support.h"
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace opttest {

namespace fs = std::filesystem;

// Message boxes answer from the script, then Cancel; input boxes likewise from their own script.
class TDialogScript : public bmtest::TScriptedDialogs {
public:
    // Logs the question before looking for an answer, so unscripted questions are recorded too,
    // with the value the caller offered in brackets. When the script is empty it returns false and
    // leaves value as it was; otherwise each answer is used once, in order.
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        Texts.push_back(caption + ": " + prompt + " [" + value + "]");
        if (Inputs.empty())
            return false;
        value = Inputs.front();
        Inputs.pop_front();
        return true;
    }
    std::deque<std::string> Inputs;
};

// Every regular file under a folder with its bytes.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // Keys are paths relative to the folder, so snapshots of two different roots can be compared
    // directly. A missing folder gives an empty map, because the iterator takes an error code
    // instead of throwing, and an error during the walk ends it with what was read so far.
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = bmtest::ReadFileBytes(it->path().string());
    return files;
}

// The main window as the dialog sees it, over the shipped schemes, profiles and languages.
class TFakeHost : public TOptionsHost {
public:
    // The root must not already hold a copied library: without an overwrite option, fs::copy
    // throws on a file that exists. The host never deletes the folder, so cleaning up is left to
    // whoever made it.
    explicit TFakeHost(const fs::path& root)
        : root_(root), options_((root / "prog/").string())
    {
        // The parent folders come first, since the recursive copies create their own target folder
        // but not the ones above it. The program folder is only named, not created.
        fs::create_directories(root / "conf");
        fs::create_directories(root / "lib");
        const fs::path shipped = fs::path(BM_SOURCE_DIR) / "lib";
        fs::copy(shipped / "syntax", root / "lib/syntax", fs::copy_options::recursive);
        fs::copy(shipped / "lang", root / "lib/lang", fs::copy_options::recursive);
        // Loading comes first, because the later steps work on the loaded schemes. The editor
        // options are applied before compiling, the same order that SchemesChanged repeats.
        schemes_.LoadFromFile(LibraryFolder() + "syntax/syntax.xml");
        schemes_.SetSchemeDir(LibraryFolder() + "syntax/");
        schemes_.ApplyEditorOptions(options_);
        schemes_.CompileAll();
        profiles_.LoadProfiles(LibraryFolder() + "syntax/");
        profiles_.SortByName();
        // The number is the major version times 10000 plus the minor times 100, so 8.2 becomes
        // 80200, the version selected further down.
        for (auto [no, caption] : {std::pair{80100, "8.1"}, std::pair{80200, "8.2"}, std::pair{80300, "8.3"}}) {
            TPHPVersionCollectionItem& v = versions_.Add();
            v.No = no;
            v.Caption = caption;
        }
        // One function per module, so "ext_gd" yields "f_ext_gd". The list mixes prefixed names, a
        // bare "ext_" with nothing after the prefix, and "Standard" beside "PHP_standard".
        for (const char* module : {"PHP_standard", "zend_x", "ext_gd", "ext_curl", "ext_", "Standard"}) {
            TPHPFuncCollectionItem& f = functions_.Add();
            f.t = std::string("f_") + module;
            f.mn = module;
        }
        options_.Version = 80200;
        options_.Language = "english.lng";
        dictionary_ = LibraryFolder() + "lang/english.lng";
        // Saved last, so that the version and language set above are in place before the file is
        // written and tests start from an existing INI file.
        options_.Save(ConfigFolder() + "manconf.ini");
    }

    TManualOptions& Options() override { return options_; }
    TSyntaxCollection& Schemes() override { return schemes_; }
    TFileProfileCollection& Profiles() override { return profiles_; }
    bool ProfileIndexLoaded() override { return IndexLoaded; }
    // Tests clear this to make the host report that the profile index is not loaded.
    bool IndexLoaded = true;
    TPHPVersionCollection& PHPVersions() override { return versions_; }
    TPHPFuncCollection& PHPFunctions() override { return functions_; }
    // Null until a test adds a plugin through Plugins(), which hands out the same object even
    // while it is empty.
    TqvPluginSystem* PluginSystem() override { return plugins_.Plugins.Count() ? &plugins_ : nullptr; }
    // This and the next two folders end in a slash, because callers append file names directly.
    std::string ConfigFolder() override { return (root_ / "conf").string() + "/"; }
    std::string LibraryFolder() override { return (root_ / "lib").string() + "/"; }
    std::string ProgramFolder() override { return (root_ / "prog").string() + "/"; }
    std::string Dictionary() override { return dictionary_; }
    void SetDictionary(const std::string& fileName) override { dictionary_ = fileName; }
    std::vector<std::string> ToolbarThemes() override { return {"Default", "Flat"}; }
    std::string& InfoUrls() override { return infoUrls_; }
    QIcon ProfileIcon(int) override { return {}; }
    QIcon PluginIcon(int) override { return {}; }
    void AddKeywords(TSyntaxCollectionItem&, int) override {}
    void OptionActionsChanged() override { Calls.push_back("actions"); }
    void Dir2URLChanged() override { Calls.push_back("dir2url"); }
    void DebuggerShown(bool show) override { Calls.push_back(show ? "debugger on" : "debugger off"); }
    void UpdateDebuggerPeers() override { Calls.push_back("peers"); }
    void MultiLineTaskbarChanged(bool) override { Calls.push_back("taskbar"); }
    void CVSChanged() override { Calls.push_back("cvs"); }
    void SchemesChanged() override
    {
        // Logged before the work, which then brings the schemes in line with options the dialog
        // may have changed.
        Calls.push_back("schemes");
        schemes_.ApplyEditorOptions(options_);
        schemes_.CompileAll();
    }
    void RefreshMainWindow() override { Calls.push_back("refresh"); }
    // Leaves no entry in Calls; a test sees the choice in Plugins().Directory.
    void PluginFolderChosen(const std::string& folder) override { plugins_.Directory = folder; }
    void ScanPlugins() override { Calls.push_back("scan plugins"); }
    void ScanFileProfiles() override { Calls.push_back("scan profiles"); }
    // Said as the main window says it the first time.
    void SettingsNotKept(const std::string& name, const std::string& why) override
    {
        // Only the name goes into the log; the reason appears in the message box text.
        Calls.push_back("not kept " + name);
        Dialogs().MessageDlg(name + ": " + why, mtWarning, Btn(mbOK), 0);
    }

    TqvPluginSystem& Plugins() { return plugins_; }
    // Reads the file on disk, so changes made in Options() but not saved do not show.
    std::string IniText() { return bmtest::ReadFileBytes(ConfigFolder() + "manconf.ini"); }
    // Notifications in the order they arrived. Nothing here clears the list, so entries pile up
    // over the host's life.
    std::vector<std::string> Calls;

private:
    fs::path root_;
    TManualOptions options_;
    TSyntaxCollection schemes_;
    TFileProfileCollection profiles_;
    TPHPVersionCollection versions_;
    TPHPFuncCollection functions_;
    TqvPluginSystem plugins_;
    std::string dictionary_;
    std::string infoUrls_;
};

// Key and value of every line of an INI text, by "Section/Key".
inline std::map<std::string, std::string> IniValues(const std::string& text)
{
    // For example, "[A]" followed by "B=1=2" gives "A/B" with value "1=2", as only the first
    // equals sign splits. Keys before any section start with a slash, a repeated key keeps its
    // last value, lines without an equals sign are dropped, and spaces are kept.
    std::map<std::string, std::string> values;
    std::string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts; the position then passes the end and stops
        // the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The keys whose values differ (or that only one side has).
inline std::vector<std::string> ChangedKeys(const std::map<std::string, std::string>& a,
                                            const std::map<std::string, std::string>& b)
{
    // With a = {K/1=x, K/2=y} and b = {K/0=z, K/2=w} the result is K/1, K/2, K/0: keys of a first,
    // then those only in b, so the whole list need not be sorted.
    std::vector<std::string> keys;
    for (const auto& [key, value] : a)
        if (auto it = b.find(key); it == b.end() || it->second != value)
            keys.push_back(key);
    for (const auto& [key, value] : b)
        if (!a.contains(key))
            keys.push_back(key);
    return keys;
}

// Shows the page holding widget and clicks it with the space key, as a keyboard user would.
inline void PressWithKey(TOptEditorForm& form, QWidget* widget)
{
    // A widget on a page that is not current is hidden, so its page is brought forward before it
    // gets the focus. A widget outside the pages leaves the current page alone.
    for (int i = 0; i < form.PageControl->count(); ++i)
        if (form.PageControl->widget(i)->isAncestorOf(widget))
            form.PageControl->setCurrentIndex(i);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Space);
}

inline int PressOk(TOptEditorForm& form)
{
    // The click is handled before keyClick returns, so the result can be read at once.
    QTest::keyClick(form.btn_ok, Qt::Key_Space);
    return form.result();
}

inline int PressCancel(TOptEditorForm& form)
{
    QTest::keyClick(form.btn_cancel, Qt::Key_Space);
    return form.result();
}

} // namespace opttest
