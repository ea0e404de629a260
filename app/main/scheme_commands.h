// The main window's schemes and file profiles: loading the schemes with the PHP keyword tables, pushing
// the editor options, the profiles' icons, the File Profiles menu and toolbar combo, and the two keyboard
// pickers (Ctrl+H/J: the document's profile; Ctrl+K/L: the document windows).
#pragma once
#include "assist/phpfunc/php_keywords.h"
#include "platform/gui/image_list.h"
#include <QObject>
#include <QPointer>
#include <string>

class QComboBox;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QMdiSubWindow;
class TFileProfileCollection;
class THTMLChildForm;
class TIconSelForm;
class TMainActions;
class TManualOptions;
class TPHPFuncCollection;
class TSyntaxCollection;
class TSyntaxCollectionItem;
struct TDocumentWorkspace;

class TSchemeCommands : public QObject {
    Q_OBJECT
public:
    // Everything outlives the commands.
    TSchemeCommands(QMainWindow& window, TSyntaxCollection& schemes, TFileProfileCollection& profiles,
                    TManualOptions& options, TPHPFuncCollection& phpFunctions, TIconSelForm& picker);
    ~TSchemeCommands() override;

    // Set once the documents and the commands exist (the loading runs before); the workspace's file
    // images become ImagesFile, and the menu and the combo join the Options menu and toolbar.
    void AttachWorkspace(TDocumentWorkspace& workspace, TMainActions& actions);

    // Nothing when the file does not exist; otherwise the list is loaded from it with the PHP tables
    // hook set, compiled, and the editor options pushed. Failures leave what was loaded.
    void LoadSyntaxSchemes(const std::string& syntaxFile, const std::string& schemeDir);
    // The manual options into every scheme, then the check marks and the attached editors; compile:
    // every scheme is compiled again first (after the options dialog).
    void ApplyEditorOptions(bool compile);
    // The scheme list's hook: the PHP tables for a scheme whose flag has bit 0.
    void AddPHPKeywordTables(int flags, TSyntaxCollectionItem& scheme);
    // The PHP word list; fills [PHP] Modules from the function list when it is empty.
    TPHPWords CollectPHPKeywords();

    void LoadFileProfileIcons(const std::string& folder);
    void BuildFileProfileMenu();
    // The marks of the menu and the combo follow the active text document.
    void RefreshProfileMarks();
    void ReapplyFileProfiles();
    TImageList ImagesBigFile{32, 32};
    TImageList ImagesFile{16, 16};
    QMenu* menu_xtras_fileprof = nullptr;
    QComboBox* combo_profiles = nullptr;

    // The pickers, fed with every key of the document windows.
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);
    // The document ran a binding of its own on the key: no picker acts on it.
    void CancelPickers();
    bool ProfilePickerArmed() const { return profileArmed_; }
    bool WindowPickerArmed() const { return windowArmed_; }

private:
    enum class TPicker { None, Profiles, Windows };
    THTMLChildForm* ActiveText() const;
    void GiveProfile(THTMLChildForm* text, int index);
    void FillProfilePicker(THTMLChildForm& text);
    void FillWindowPicker();
    void StepPicker(int delta);
    void ShowPicker();
    void Disarm();
    void PickerHidden();
    int LargeIconOf(int profileIndex) const;

    QMainWindow& window_;
    TSyntaxCollection& schemes_;
    TFileProfileCollection& profiles_;
    TDocumentWorkspace* workspace_ = nullptr;
    TMainActions* actions_ = nullptr;
    TManualOptions& options_;
    TPHPFuncCollection& phpFunctions_;
    TIconSelForm& picker_;
    bool profileArmed_ = false;
    bool windowArmed_ = false;
    TPicker shown_ = TPicker::None;
    QPointer<THTMLChildForm> pickerDocument_;
};
