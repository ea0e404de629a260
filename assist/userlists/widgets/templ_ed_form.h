// The editor of "template.xml": a tree of pages and templates with the selected template's fields.
#pragma once
#include "assist/userlists/template_collection.h"
#include "group_tree.h"
#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TTemplEdForm : public QDialog {
    Q_OBJECT
public:
    // host gives the script engines, the file-profile names and the open dialog; dataDir is the folder
    // that template files are relative to.
    TTemplEdForm(TUserListsHost& host, std::string dataDir, QWidget* parent = nullptr);

    // A missing file gives an empty tree. A file that exists but does not read is reported and gives
    // false: the editor must not be shown, or OK would write an empty list over it.
    bool LoadFromFile(const std::string& path);
    // Writes the tree's pages and templates in tree order. A failure is reported, false is returned and
    // the old file stays whole; "&Ok" saves to the loaded file and closes only on success.
    bool SaveToFile(const std::string& path);

    void NewPage();
    void NewTemplate();
    void DeleteSelected();

    TGroupTree* Tree() const { return tree_; }
    QLineEdit* FileEdit() const { return file_; }
    QToolButton* FileButton() const { return fileButton_; }
    QComboBox* TypeBox() const { return type_; }
    QPlainTextEdit* TextMemo() const { return text_; }
    QComboBox* ProfileBox() const { return profile_; }
    QComboBox* EngineBox() const { return engine_; }
    QPushButton* OkButton() const { return ok_; }

private:
    THTMLTemplateCollectionItem* SelectedTemplate() const;
    void NodeSelected(QTreeWidgetItem* node);
    void Renamed(QTreeWidgetItem* node, const std::string& caption);
    void ChooseFile();
    void OkClicked();

    TUserListsHost& host_;
    std::string dataDir_;
    THTMLTemplatePageCollection pages_; // every item the tree has held; the tree decides what is saved
    std::string path_;
    bool filling_ = false;
    TGroupTree* tree_;
    QLineEdit* file_;
    QToolButton* fileButton_;
    QComboBox* type_;
    QPlainTextEdit* text_;
    QComboBox* profile_;
    QComboBox* engine_;
    QPushButton* ok_;
};
