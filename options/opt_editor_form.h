// The options dialog "Editor options": nine pages over the user's settings, the scheme styles and themes,
// the directory-to-URL map, the file profiles, the plug-in toolbar, the PHP version and modules and CVS.
#pragma once
#include "options/options_host.h"
#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TColorButton;
class TDir2URLCollection;
class TManualOptions;
class TQuillopane;
struct TQP_StyleEntry;
class TSyntaxCollection;
class TSyntaxCollectionItem;
class TSyntaxThemesCollection;
struct TPhpInfo;

// The character sets of the font box, shown name and number, in their order.
struct TFontCharsetEntry {
    const char* Name;
    uint8_t Charset;
};
const std::vector<TFontCharsetEntry>& FontCharsets();
// The writing system (a QFontDatabase::WritingSystem) whose fonts the font box lists for a character set.
int FontCharsetWritingSystem(uint8_t charset);

class TOptEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptEditorForm(TOptionsHost& host, QWidget* parent = nullptr);
    ~TOptEditorForm() override;

    void LoadOptionsToDialog();
    void StoreDialogOptions();
    void RefreshMainWindow();

    QTabWidget* PageControl;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

    // Editor
    QCheckBox* cb_showallchars;
    QCheckBox* cb_wordwrap;
    QSpinBox* ud_blockindentstepsize;
    QSpinBox* ud_wordwrapcolumn;
    QSpinBox* ud_tabsize;
    QSpinBox* ud_rightmargin;
    QComboBox* cbx_syntaxfonts;
    QComboBox* cbx_s_fontsize;
    QComboBox* cbx_s_charset;
    // XML
    QSlider* tb_xmltagcompletion;
    QPlainTextEdit* memo_etags;
    QRadioButton* rb_imagealtmode1;
    QRadioButton* rb_imagealtmode2;
    // General
    QLineEdit* ep_doku_html;
    QLineEdit* ep_doku_php;
    QComboBox* cbx_languages;
    QComboBox* cbx_toolbarstyle;
    QComboBox* cbx_stdfileprof;
    QComboBox* cbx_unknownfileprof;
    // Browser
    QSpinBox* se_thumbssize;
    QTreeWidget* lv_dir2url;
    QPushButton* btn_dir2url_add;
    QPushButton* btn_dir2url_delete;
    QLineEdit* Edit_Localdir;
    QLineEdit* Edit_URLto;
    QLineEdit* Edit_serverdir;
    QComboBox* cbx_ip;
    QPushButton* btn_localdir;
    QPushButton* btn_ip;
    // PHP
    QComboBox* cb_phpversion;
    QListWidget* lv_php4mod;
    QPlainTextEdit* memo_phphelps;
    QSpinBox* ud_debuggerport;
    QLineEdit* Edit_debuggeraddr;
    QPlainTextEdit* memo_allowedpeers;
    QPushButton* btn_phpinfo;
    // CVS
    QLineEdit* EditCVSexe;
    // Plugins
    QLineEdit* ep_PluginPath;
    QTreeWidget* lv_toolbar;
    QTreeWidget* lv_installed;
    QPushButton* btn_plugin_add;
    QPushButton* btn_plugin_remove;
    // File profiles
    QListWidget* ListViewFileProfiles;
    QTreeWidget* lv_profiledetails;
    // Syntax
    QComboBox* cbx_syntaxstyles;
    QComboBox* cbx_syntaxthemes;
    QPushButton* btn_theme_save;
    QPushButton* btn_theme_delete;
    QListWidget* lb_synelements;
    TColorButton* btn_fgcolor;
    TColorButton* btn_bgcolor;
    QCheckBox* cb_s_fgcolordefault;
    QCheckBox* cb_s_bgcolordefault;
    QCheckBox* cb_s_bold;
    QCheckBox* cb_s_italic;
    QCheckBox* cb_s_underline;
    TQuillopane* SampleMemo;

    // The page's handlers.
    void cbx_syntaxstylesChange();
    void lb_synelementsClick();
    void cb_s_boldClick(int tag);
    void btn_fgcolorColorChange();
    void cb_s_fgcolordefaultClick(int tag);
    void btn_theme_saveClick();
    void btn_theme_deleteClick();
    void cbx_syntaxthemesChange();
    void SampleMemoMouseDown(QPoint at);
    void btn_dir2url_addClick();
    void btn_dir2url_deleteClick();
    void btn_ipClick();
    void btn_plugin_addClick();
    void btn_plugin_removeClick();
    void btn_phpinfoClick();
    // After the phpinfo() reader: the version entry for the found version text ("8_2_36").
    void SelectFoundVersion(const std::string& version);

    // The private lists, for what the dialog shows.
    TSyntaxCollection& PrivateSchemes() { return *schemes_; }
    TSyntaxThemesCollection& Themes() { return *themes_; }
    TDir2URLCollection& PrivateDir2URLs() { return *dir2url_; }
    // The "phpinfo()" reader; tests replace it (infoUrls in and out, true with modules found).
    std::function<bool(QWidget* parent, std::string& infoUrls, TPhpInfo& result)> RunPhpInfo;
    // Folder and file choosers; tests replace them. Empty: cancelled.
    std::function<std::string(const std::string& title, const std::string& folder)> ChooseFolder;
    std::function<std::string(const std::string& title, const std::string& fileName)> ChooseFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TOptionCheck;
    struct TOptionSpin;
    void BuildPages();
    QWidget* BuildGeneralPage();
    QWidget* BuildEditorPage();
    QWidget* BuildXMLPage();
    QWidget* BuildBrowserPage();
    QWidget* BuildPHPPage();
    QWidget* BuildCVSPage();
    QWidget* BuildPluginsPage();
    QWidget* BuildProfilesPage();
    QWidget* BuildSyntaxPage();
    QCheckBox* AddCheck(QWidget* page, const char* name, const char* caption);

    // Loading.
    void LoadControls();
    void LoadFonts();
    void LoadPHPVersions();
    void LoadDir2URL();
    void LoadModules();
    void LoadLanguages();
    void LoadProfiles();
    void LoadPlugins();
    void LoadSyntaxPage();
    void FillThemes();
    void ShowDir2URLEntry();
    void Dir2URLFieldEdited();
    void FillIPBox();
    void ShowProfileDetails();
    void PluginButtonsFollow();
    void ScanPluginsClick();
    void ScanProfilesClick();
    void FontCharsetChange();
    void FontNameChange();
    void FontSizeChange();

    // Storing.
    void StoreSyntaxPage();
    void StoreControls();
    void StoreLanguage();
    void StoreDir2URL();
    void StorePHP();
    void StorePlugins();
    void StoreProfiles();
    void SaveProfileIndex();
    void Failed(const std::string& fileName, const std::string& why);

    // The syntax page's common steps.
    TSyntaxCollectionItem* SelectedScheme();
    int SelectedStyle();
    // The selected element's style entry changed, marked and written back; the sample follows and the theme
    // is no longer the one shown. False when the page is filling or nothing is selected.
    bool EditStyle(const std::function<void(TQP_StyleEntry& entry)>& change);
    void RefreshSample();
    void AddPageChecks(QWidget* box, int page);
    bool Quiet();
    std::string SyntaxDir() const;
    std::string ThemesWritePath() const;

    TOptionsHost& host_;
    TManualOptions& options_;
    std::vector<std::pair<QCheckBox*, uint32_t>> bitChecks_;
    std::vector<std::pair<QCheckBox*, bool TManualOptions::*>> boolChecks_;
    std::unique_ptr<TSyntaxCollection> schemes_;
    std::unique_ptr<TSyntaxThemesCollection> themes_;
    std::unique_ptr<TDir2URLCollection> dir2url_;
    std::vector<std::string> languageFiles_; // beside cbx_languages' entries
    bool busy_ = false;
    bool themesDamaged_ = false;
    bool dir2urlDamaged_ = false;
    bool hasLastPress_ = false;
    QPoint lastPress_;
};

// The whole round from the main window's menu: the dialog made, filled, shown by exec, stored on OK with
// "manconf.ini" written, and the main window refreshed in either case. Returns exec's result.
int RunOptionsDialog(TOptionsHost& host, QWidget* parent, const std::function<int(TOptEditorForm& form)>& exec);
