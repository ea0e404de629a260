// The editor of one tag or one page of Tags/Snippets: title, mnemonic, shortcut, kind, file, script
// engine, the two texts, and the captions and hints per language. It works on copies.
#pragma once
#include "assist/snippets/html_page_collection.h"
#include "settings/internal_options.h"
#include <QColor>
#include <QDialog>
#include <QValidator>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

// Mnemonics: up to 15 ASCII letters and digits, a letter first, kept in small letters.
class TStenoValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

struct TScriptEngineInfo {
    std::string Name;
    bool Installed = false;
};

using TShortCutUse = std::array<int, kTagShortCutCount>;

class THTMLButtonEditForm : public QDialog {
    Q_OBJECT
public:
    enum TPage { pgGeneral = 0, pgData = 1, pgInfos = 2 };

    explicit THTMLButtonEditForm(QWidget* parent = nullptr);

    // The language box's choices (the built-in language codes).
    void SetLanguages(const std::vector<std::string>& languages) { languages_ = languages; }
    void SetScriptEngines(const std::vector<TScriptEngineInfo>& engines);
    // The program's data folder: chosen files are stored relative to it.
    std::string DataDir;
    // Asks for a file to use; the default is the open dialog with OpenFilter.
    std::function<bool(std::string& file)> OnBrowseFile;
    std::string OpenFilter;

    // How many tags of the file use each shortcut; choosing a shortcut moves one use.
    void SetShortCutUse(const TShortCutUse& use) { use_ = use; }
    const TShortCutUse& ShortCutUse() const { return use_; }
    // Green when no tag uses the shortcut, lime for one, red for more.
    QColor ShortCutColor(int entry) const;

    void SetTag(const THTMLTagCollectionItem& tag);
    // Copies everything back; texts without a language are left out.
    void GetTag(THTMLTagCollectionItem& tag) const;
    // A page shows only its texts.
    void SetPage(const THTMLPageCollectionItem& page);
    void GetPage(THTMLPageCollectionItem& page) const;

    int ActivePage() const;
    void SetActivePage(int page);

    QTabWidget& Pages() { return *pages_; }
    QLineEdit& TitleEdit() { return *title_; }
    QLineEdit& StenoEdit() { return *steno_; }
    QComboBox& ShortCutBox() { return *shortcut_; }
    QComboBox& TypeBox() { return *type_; }
    QLineEdit& FileEdit() { return *file_; }
    QToolButton& FileButton() { return *fileButton_; }
    QComboBox& EngineBox() { return *engine_; }
    QPlainTextEdit& BeginMemo() { return *begin_; }
    QPlainTextEdit& EndMemo() { return *end_; }
    QTreeWidget& InfoList() { return *infos_; }
    QComboBox& LanguageBox() { return *language_; }
    QLineEdit& CaptionEdit() { return *caption_; }
    QLineEdit& HintEdit() { return *hint_; }
    QPushButton& AddButton() { return *add_; }
    QPushButton& DeleteButton() { return *delete_; }

private:
    QWidget* BuildGeneral();
    QWidget* BuildData();
    QWidget* BuildInfos();
    void AddEngine(const TScriptEngineInfo& engine);
    void ShortCutChosen(int entry);
    void TypeChosen(int mode);
    void BrowseFile();
    void FillInfos(const TTagTextCollection& texts);
    void CopyInfos(TTagTextCollection& texts) const;
    void InfoSelected();
    void InfoEdited();
    void AddInfo();
    void DeleteInfo();

    QTabWidget* pages_;
    QLineEdit* title_;
    QLineEdit* steno_;
    QComboBox* shortcut_;
    QComboBox* type_;
    QLineEdit* file_;
    QToolButton* fileButton_;
    QComboBox* engine_;
    QPlainTextEdit* begin_;
    QPlainTextEdit* end_;
    QTreeWidget* infos_;
    QComboBox* language_;
    QLineEdit* caption_;
    QLineEdit* hint_;
    QPushButton* add_;
    QPushButton* delete_;
    std::vector<std::string> languages_ = TInternalOptions().LanguageCodes;
    TShortCutUse use_{};
    int shortcutEntry_ = 0;
    bool shortcutChosen_ = false;
    bool filling_ = false;
    bool pageOnly_ = false;
    // The item as it came in: fields the user left alone keep their bytes.
    THTMLPageCollection original_;
};
