// The two modal editors of the tag data: tag definitions with their value lists, and tag help entries.
// OK saves to the files they were loaded from and closes; a file that failed to load is never written.
#pragma once
#include "assist/taginsp/html_def_collection.h"
#include "assist/taginsp/html_helper_collection.h"
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TTagInspEditForm : public QDialog {
public:
    explicit TTagInspEditForm(QWidget* parent = nullptr);

    // A missing file loads as an empty list; a damaged one is reported by name and not written on OK.
    void LoadFromFiles(const std::string& tagFile, const std::string& listFile);
    // False (after saying why) when a file could not be written or failed to load.
    bool SaveToFiles(const std::string& tagFile, const std::string& listFile);

    // The inspector's dialog names, untranslated, in the chooser's order.
    static const std::vector<std::string>& DialogNames();

    THTMLDefCollection Tags, Lists;

    QTabWidget* Pages;
    QWidget *PageTags, *PageLists;
    QListWidget* lb_tags;
    QLineEdit* edit_tag;
    QListWidget* lb_params;
    QLineEdit* edit_param;
    QRadioButton *rb_text, *rb_boolean, *rb_list, *rb_dialog;
    QComboBox* cb_lists;
    QComboBox* cb_dialogs;
    QListWidget* lb_lists;
    QLineEdit* edit_listtitle;
    QPlainTextEdit* memo_elements;
    QPushButton *btn_new, *btn_delete, *btn_ok, *btn_cancel;

    // The commands of the New and Delete menus.
    void NewTag();
    void NewParam();
    void NewList();
    void DeleteTag();
    void DeleteParam();
    void DeleteList();

private:
    THTMLDefCollectionItem* SelectedTag() const;
    THTMLDefCollectionItem* SelectedList() const;
    static std::vector<THTMLDefCollectionItem*> SortedByTitle(THTMLDefCollection& items);
    void FillTitles(QListWidget* list, THTMLDefCollection& items);
    void FillListChooser();
    void ShowTag();
    void ShowParam();
    void ShowList();
    void WriteParam();
    void PageChanged(int page);
    void OkClick();
    std::string tagFile_, listFile_;
    bool showing_ = false;
};

class THelperEditForm : public QDialog {
public:
    explicit THelperEditForm(QWidget* parent = nullptr);

    // A missing file loads as an empty list; a damaged one is reported by name and not written on OK.
    void LoadFromFile(const std::string& path);
    // False (after saying why) when the file could not be written or failed to load.
    bool SaveToFile(const std::string& path);

    THTMLHelperCollection Entries;

    QListWidget* lb_tags;
    QLineEdit* edit_tag;
    QLineEdit* edit_long;
    QPlainTextEdit* memo_keyparams;
    QPlainTextEdit* memo_allparams;
    QPlainTextEdit* memo_description;
    QPushButton *btn_add, *btn_delete, *btn_ok, *btn_cancel;

    void AddEntry();
    void DeleteEntry();

private:
    THTMLHelperCollectionItem* Selected() const;
    void ShowEntry();
    // The selected entry while the user edits its fields; none while they are being filled.
    THTMLHelperCollectionItem* EditedEntry() const;
    void OkClick();
    std::string file_;
    bool loadFailed_ = false;
    bool showing_ = false;
};

// Memo text as stored: each line followed by CR LF.
std::string MemoLines(const std::string& text);
