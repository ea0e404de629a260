// The editor of "entities.xml": a list of characters and their replacements.
#pragma once
#include "assist/entities/entity_collection.h"
#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

class TEntityEdForm : public QDialog {
    Q_OBJECT
public:
    explicit TEntityEdForm(QWidget* parent = nullptr);

    // Loads and sorts the list. A file that exists but does not read is reported and gives false: the
    // editor must not be shown, or OK would write an empty list over it. A missing file gives an empty list.
    bool LoadFromFile(const std::string& path);
    // Sorts the list and writes the file; a failure is reported with the file's name and reason, the old
    // file stays whole and false is returned. "&Ok" saves to the loaded file and closes only on success.
    bool SaveToFile(const std::string& path);

    TEntityCollection& Entities() { return entities_; }
    QListWidget* List() const { return list_; }
    QLineEdit* EntityEdit() const { return entityEdit_; }
    QLineEdit* CodeEdit() const { return codeEdit_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void FillList();
    QString RowText(int index) const;
    // The selected row, or -1 (the list's current row alone selects nothing).
    int SelectedRow() const;
    void SelectRow(int row);
    void RowSelected(int row);
    void EntityEdited(const QString& text);
    void CodeEdited(const QString& text);
    void AddEntity();
    void DeleteEntity();
    void OkClicked();

    TEntityCollection entities_;
    std::string fileName_;
    QListWidget* list_;
    QLineEdit* entityEdit_;
    QLineEdit* codeEdit_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
