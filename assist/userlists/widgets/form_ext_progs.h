// The editor of "programs.xml": the external programs with their titles and parameter templates.
#pragma once
#include "assist/userlists/favorite_collection.h"
#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormExtProgs : public QDialog {
    Q_OBJECT
public:
    explicit TFormExtProgs(QWidget* parent = nullptr);

    // Loads and sorts by title. A missing file gives an empty list; one that exists but does not read is
    // reported and gives false (the editor is then not shown).
    bool LoadFromFile(const std::string& path);
    // Writes the entries in their present order; a failure is reported, false is returned and the old
    // file stays whole. "&Ok" saves to the loaded file and closes only on success.
    bool SaveToFile(const std::string& path);

    void AddEntry();
    void DeleteEntry();
    void InsertPlaceholder();
    // Takes a program file: refused, with a message, unless it is an executable regular file.
    bool SetProgramFile(const std::string& file);

    // Asks for a program file; the file dialog listing every file unless replaced.
    std::function<bool(std::string& file)> OnChooseProgram;

    TProgramCollection& Programs() { return programs_; }
    QTreeWidget* List() const { return list_; }
    QLineEdit* TitleEdit() const { return title_; }
    QLineEdit* ProgramEdit() const { return program_; }
    QToolButton* ProgramButton() const { return programButton_; }
    QLineEdit* ParamsEdit() const { return params_; }
    QComboBox* PlaceholderBox() const { return placeholders_; }
    QPushButton* InsertButton() const { return insert_; }
    QPushButton* OkButton() const { return ok_; }

private:
    TProgramCollectionItem* SelectedEntry() const;
    QTreeWidgetItem* AddRow(TProgramCollectionItem& item);
    void RowSelected();
    void ChooseProgram();
    void OkClicked();

    TProgramCollection programs_;
    std::string path_;
    QTreeWidget* list_;
    QLineEdit* title_;
    QLineEdit* program_;
    QToolButton* programButton_;
    QLineEdit* params_;
    QComboBox* placeholders_;
    QPushButton* insert_;
    QPushButton* ok_;
};
