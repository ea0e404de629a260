// The chooser of a template for a new document: a tab per page over the page's templates.
#pragma once
#include "assist/userlists/template_collection.h"
#include <QDialog>
#include <optional>
#include <string>

class QListWidget;
class QPushButton;
class QTabBar;

class TTemplateForm : public QDialog {
    Q_OBJECT
public:
    explicit TTemplateForm(QWidget* parent = nullptr);

    // A missing file gives no pages; a damaged one is reported and gives none either.
    void LoadFromFile(const std::string& path);
    // The selected template's text (GetTemplateText), or none.
    std::optional<std::string> GetSelectedTemplateText(const std::string& dataDir, TUserListsHost& host);
    // The selected template's file profile; "" when nothing is selected.
    std::string GetSelectedFileProfile() const;
    const THTMLTemplateCollectionItem* SelectedTemplate() const;

    QTabBar* Tabs() const { return tabs_; }
    QListWidget* List() const { return list_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void ShowPage(int page);

    THTMLTemplatePageCollection pages_;
    QTabBar* tabs_;
    QListWidget* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The picture of a template type in the chooser and the editors.
QIcon TemplateTypeIcon(int type);
