/*
 * Lets the user pick one template from a list of pages, with a tab for each page and a single icon
 * list that is refilled when the tab changes. Tab and row numbers are used directly as indexes
 * into pages_, so tabs and icons must stay in the collection's order. After LoadFromFile, the
 * getters read the current selection and cope with there being none.
 */
#include "template_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

QIcon TemplateTypeIcon(int type)
{
    QStyle* style = QApplication::style();
    switch (type) {
    case ttExternal: return style->standardIcon(QStyle::SP_FileLinkIcon);
    case ttScript: return style->standardIcon(QStyle::SP_MediaPlay);
    // A type outside the known values also gets the plain file icon; the editor asks for icons
    // before it has corrected such types.
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

TTemplateForm::TTemplateForm(QWidget* parent)
    : QDialog(parent), tabs_(new QTabBar(this)), list_(new QListWidget(this)),
      ok_(new QPushButton("&OK", this)), cancel_(new QPushButton("&Cancel", this))
{
    setObjectName("TemplateForm");
    setWindowTitle("Templates");
    tabs_->setObjectName("tabs_templates");
    list_->setObjectName("lv_templates");
    ok_->setObjectName("btn_ok");
    cancel_->setObjectName("btn_cancel");
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(32, 32));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The pages share one list: a tab shows its page's templates in it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // A double click both selects the template and confirms the dialog.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int page) { ShowPage(page); });
    resize(460, 320);
    Phrases().TranslateForm(this);
    // The keys choose among the icons from the start; the pages' tabs come last in the Tab order.
    setTabOrder(list_, ok_);
    setTabOrder(ok_, cancel_);
    setTabOrder(cancel_, tabs_);
    list_->setFocus();
}

void TTemplateForm::LoadFromFile(const std::string& path)
{
    {
        // Removing tabs changes the current one again and again, and each change would otherwise
        // refill the list from the old pages.
        QSignalBlocker quiet(tabs_);
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
    }
    list_->clear();
    try {
        pages_.LoadFromFile(path);
    } catch (const Exception& e) {
        // Whatever was read before the failure is dropped, so the dialog stays usable but shows no
        // pages.
        pages_.Clear();
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
    {
        QSignalBlocker quiet(tabs_);
        for (int i = 0; i < pages_.Count(); ++i)
            tabs_->addTab(BytesToQString(pages_.GetItem(i).HTMLTemplatePageTitle));
        tabs_->setCurrentIndex(pages_.Count() > 0 ? 0 : -1);
    }
    // The tab signals were blocked, so the first page is shown by hand, just once. Without pages
    // the index is -1 and ShowPage only clears the list.
    ShowPage(tabs_->currentIndex());
}

void TTemplateForm::ShowPage(int page)
{
    list_->clear();
    if (page < 0 || page >= pages_.Count())
        return;
    const THTMLTemplateCollection& templates = pages_.GetItem(page).HTMLTemplates();
    // Giving list_ as the parent appends the item and makes the list its owner.
    for (int i = 0; i < templates.Count(); ++i)
        new QListWidgetItem(TemplateTypeIcon(templates.GetItem(i).TemplateType),
                            BytesToQString(templates.GetItem(i).TemplateTitle), list_);
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

const THTMLTemplateCollectionItem* TTemplateForm::SelectedTemplate() const
{
    const int page = tabs_->currentIndex();
    const int row = list_->currentRow();
    // The current item can be left unselected, for instance after a Ctrl+click on it, and then
    // counts as no choice. The row test comes first because currentItem() is null when the row is
    // -1.
    if (page < 0 || page >= pages_.Count() || row < 0 || !list_->currentItem()->isSelected())
        return nullptr;
    const THTMLTemplateCollection& templates = pages_.GetItem(page).HTMLTemplates();
    // The pointer leads into pages_ and is good only until the next LoadFromFile.
    return row < templates.Count() ? &templates.GetItem(row) : nullptr;
}

std::optional<std::string> TTemplateForm::GetSelectedTemplateText(const std::string& dataDir, TUserListsHost& host)
{
    // Without a selection GetTemplateText receives nullptr.
    return GetTemplateText(SelectedTemplate(), dataDir, host);
}

std::string TTemplateForm::GetSelectedFileProfile() const
{
    const THTMLTemplateCollectionItem* item = SelectedTemplate();
    // An empty result can mean either no selection or a template without a profile.
    return item ? item->FileProfile : std::string();
}
