// The tree editor of Tags/Snippets: pages with their tags, moved by dragging, edited one at a time,
// saved in the tree's order.
#pragma once
#include "assist/snippets/html_page_collection.h"
#include "html_button_edit_form.h"
#include "settings/auto_options.h"
#include "settings/internal_options.h"
#include <QDialog>
#include <QTreeWidget>
#include <functional>
#include <string>

class QPushButton;
class THTMLButtonForm;

// Drops follow the rules of pages and tags, not the tree's own.
class TSnippetTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TSnippetTree(THTMLButtonForm& form);
    // Public so that a drop can be handed in as it comes from the platform.
    void dropEvent(QDropEvent* event) override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    THTMLButtonForm& form_;
};

class THTMLButtonForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kItemRole = Qt::UserRole + 1; // the page or tag a node holds
    static constexpr int kIsPageRole = Qt::UserRole + 2;

    explicit THTMLButtonForm(QWidget* parent = nullptr);

    // The interface language of the captions: the phrase translator's.
    std::string Language;
    // Passed on to the single-item editor.
    std::vector<std::string> Languages = TInternalOptions().LanguageCodes;
    std::vector<TScriptEngineInfo> ScriptEngines;
    std::string DataDir;
    std::string OpenFilter;
    std::function<bool(std::string& file)> OnBrowseFile;
    // The single-item editor's page to open first on a tag, the one it was closed on (for a page or a
    // tag): in the automatic options ([TagEdit] Page) when given, so that it outlives this form, else for
    // this form's run.
    int EditPage = 0;
    TAutoOptions* Settings = nullptr;
    // Runs the single-item editor; exec() unless replaced.
    std::function<int(THTMLButtonEditForm&)> RunEditor;

    // A missing file gives an empty tree. False, with the damage reported, for a file that does not read:
    // the editor is then not to be shown.
    bool LoadFromFile(const std::string& path);
    // Builds the list from the tree and writes it. False when the user declined to save invalid data or
    // the write failed (reported).
    bool SaveToFile(const std::string& path);

    void NewPage();
    void NewTag();
    void DeleteSelected();
    void EditSelected();
    // Moves source as a drop on target would.
    void MoveNode(QTreeWidgetItem* source, QTreeWidgetItem* target);

    // How many tag nodes use each shortcut.
    const TShortCutUse& ShortCutUse() const { return use_; }
    TSnippetTree& Tree() { return *tree_; }

private:
    void AddPageNode(THTMLPageCollectionItem& page);
    QTreeWidgetItem* AddTagNode(QTreeWidgetItem* pageNode, THTMLTagCollectionItem& tag);
    void Recount();
    void OkClicked();

    THTMLPageCollection pages_; // every item the tree has held; the tree decides what is saved
    std::string path_;
    TShortCutUse use_{};
    TSnippetTree* tree_;
};
