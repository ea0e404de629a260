/*
 * Edits a list of template pages through a group tree on the left and the selected template's
 * fields on the right. The tree nodes point straight at the items in pages_, and each field's
 * handler writes to the selected item at once, so there is no separate apply step. NodeSelected
 * goes the other way, from item to fields, with filling_ raised to keep those handlers from
 * writing back. Saving builds a fresh list by walking the tree, so the tree and not pages_ settles
 * order and content.
 */
#include "templ_ed_form.h"
#include "assist/webutil/web_func.h"
#include "assist/userlists/list_files.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/ui/phrase_translator.h"
#include "template_form.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* TemplButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default otherwise, and a focused one would take Enter away
    // from the OK button.
    button->setAutoDefault(false);
    return button;
}

QStringList CommaPhrase(const char* phrase)
{
    // The phrase is translated whole and split afterwards, so a translation must keep the same
    // number of parts in the same order.
    return BytesToQString(Phrases().Translate(phrase)).split(u',');
}

} // namespace

TTemplEdForm::TTemplEdForm(TUserListsHost& host, std::string dataDir, QWidget* parent)
    : QDialog(parent), host_(host), dataDir_(std::move(dataDir)), tree_(new TGroupTree(this)),
      file_(new QLineEdit(this)), fileButton_(new QToolButton(this)), type_(new QComboBox(this)),
      text_(new QPlainTextEdit(this)), profile_(new QComboBox(this)), engine_(new QComboBox(this)),
      ok_(TemplButton("btn_ok", "&Ok", this))
{
    setObjectName("TemplEdForm");
    setWindowTitle("Templates");
    setSizeGripEnabled(true);
    setMinimumSize(550, 360);
    tree_->setObjectName("tv_templates");
    file_->setObjectName("edit_file");
    fileButton_->setObjectName("btn_file");
    fileButton_->setText("...");
    type_->setObjectName("cb_type");
    text_->setObjectName("memo_text");
    profile_->setObjectName("cb_profile");
    engine_->setObjectName("cb_engine");
    engine_->setEditable(true);
    // A language typed by hand is kept in the template but does not become a new entry of the box.
    engine_->setInsertPolicy(QComboBox::NoInsert);
    // The position in this box is stored as TemplateType, so the order of the three parts matters:
    // choosing the second one stores 1. The boxes are filled before their signals are connected,
    // so no handler runs here.
    type_->addItems(CommaPhrase(Phrase("internal,external,Script")));
    for (const TScriptEngineEntry& engine : host_.ScriptEngines())
        engine_->addItem(style()->standardIcon(engine.Installed ? QStyle::SP_DialogApplyButton
                                                                : QStyle::SP_DialogCancelButton),
                         BytesToQString(engine.Name));

    auto* fields = new QFormLayout;
    // A ready-made label gets no buddy from the form layout, so it is set here; without it the
    // caption's access key would not move the focus to the field.
    const auto label = [this](const char* name, const char* caption, QWidget* buddy) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(fileButton_);
    fields->addRow(label("lbl_type", "Tem&plate type", type_), type_);
    fields->addRow(label("lbl_file", "File (e&xternal)", file_), fileRow);
    fields->addRow(label("lbl_text", "Text (&internal)", text_), text_);
    fields->addRow(label("lbl_profile", "&File profile", profile_), profile_);
    fields->addRow(label("lbl_engine", "Active&Script language", engine_), engine_);
    auto* right = new QWidget(this);
    right->setLayout(fields);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* newPage = TemplButton("btn_newpage", "&New Page", this);
    QPushButton* newTemplate = TemplButton("btn_newtemplate", "New &Template", this);
    QPushButton* remove = TemplButton("btn_delete", "&Delete", this);
    QPushButton* cancel = TemplButton("btn_cancel", "&Cancel", this);
    buttons->addWidget(newPage);
    buttons->addWidget(newTemplate);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    ok_->setDefault(true);

    tree_->OnSelect = [this](QTreeWidgetItem* node) { NodeSelected(node); };
    tree_->OnRename = [this](QTreeWidgetItem* node, const std::string& caption) { Renamed(node, caption); };
    // Every change is stored at once: Enter on the default button closes without leaving the control.
    connect(file_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires for typing only and not for setText, so this handler needs no filling_
        // check, unlike the ones below.
        if (THTMLTemplateCollectionItem* item = SelectedTemplate())
            item->TemplateFile = QStringToBytes(t);
    });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (THTMLTemplateCollectionItem* item = SelectedTemplate(); item && !filling_)
            item->TemplateText = QStringToBytes(text_->toPlainText());
    });
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that the box was cleared or has no match; it must not be stored as
        // a type.
        if (THTMLTemplateCollectionItem* item = SelectedTemplate(); item && !filling_ && index >= 0)
            item->TemplateType = index;
    });
    connect(profile_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (THTMLTemplateCollectionItem* item = SelectedTemplate(); item && !filling_ && index >= 0)
            item->FileProfile = QStringToBytes(profile_->itemText(index));
    });
    connect(engine_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (THTMLTemplateCollectionItem* item = SelectedTemplate(); item && !filling_)
            item->ScriptLanguage = QStringToBytes(t);
    });
    connect(fileButton_, &QToolButton::clicked, this, [this] { ChooseFile(); });
    connect(newPage, &QPushButton::clicked, this, [this] { NewPage(); });
    connect(newTemplate, &QPushButton::clicked, this, [this] { NewTemplate(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing is selected yet, so this empties and disables the fields.
    NodeSelected(nullptr);
    Phrases().TranslateForm(this);
}

bool TTemplEdForm::LoadFromFile(const std::string& path)
{
    path_ = path;
    // The old nodes go before pages_ is loaded again, as they point into it. With no node
    // selected, the profile box can also be refilled without its handler changing a template.
    tree_->clear();
    profile_->clear();
    for (const std::string& name : host_.FileProfileNames())
        profile_->addItem(BytesToQString(name));
    if (!LoadListReporting(pages_, path))
        return false;
    for (int i = 0; i < pages_.Count(); ++i) {
        THTMLTemplatePageCollectionItem& page = pages_.GetItem(i);
        // The node keeps the address of the page, so items in pages_ must stay where they are for
        // as long as the tree shows them.
        QTreeWidgetItem* node = tree_->AddGroupNode(page.HTMLTemplatePageTitle, &page);
        for (int j = 0; j < page.HTMLTemplates().Count(); ++j) {
            THTMLTemplateCollectionItem& item = page.HTMLTemplates().GetItem(j);
            // Setting the icon on a node already in the tree counts as a change and runs Renamed,
            // which stores the same title again.
            tree_->AddEntryNode(node, item.TemplateTitle, &item)->setIcon(0, TemplateTypeIcon(item.TemplateType));
        }
    }
    NodeSelected(nullptr);
    return true;
}

THTMLTemplateCollectionItem* TTemplEdForm::SelectedTemplate() const
{
    QTreeWidgetItem* node = tree_->SelectedNode();
    // The level of the node tells the type behind the untyped pointer: only a node with a parent
    // is a template. A selected page therefore gives nullptr.
    return node && node->parent() ? static_cast<THTMLTemplateCollectionItem*>(TGroupTree::ItemOf(node)) : nullptr;
}

void TTemplEdForm::NodeSelected(QTreeWidgetItem*)
{
    // The selection has already moved on, so without this flag the clearing below would be written
    // into the newly selected template and wipe its text.
    filling_ = true;
    THTMLTemplateCollectionItem* item = SelectedTemplate();
    file_->clear();
    text_->clear();
    type_->setCurrentIndex(-1);
    profile_->setCurrentIndex(-1);
    engine_->setCurrentIndex(-1);
    engine_->setEditText({});
    if (item) {
        // A type outside the known range is corrected in the item itself, so merely selecting such
        // a template changes what OK will save.
        if (item->TemplateType < ttInternal || item->TemplateType > ttScript)
            item->TemplateType = ttInternal;
        // An unknown profile becomes the first name in the box: with the names "a" and "b", a
        // stored "x" is not found (-1) and turns into "a". A result of 0 is already the first
        // name. If the host gave no names, the stored profile is left alone.
        if (profile_->count() > 0 && profile_->findText(BytesToQString(item->FileProfile), Qt::MatchExactly) <= 0)
            item->FileProfile = QStringToBytes(profile_->itemText(0));
        file_->setText(BytesToQString(item->TemplateFile));
        type_->setCurrentIndex(item->TemplateType);
        text_->setPlainText(BytesToQString(item->TemplateText));
        profile_->setCurrentIndex(profile_->findText(BytesToQString(item->FileProfile), Qt::MatchExactly));
        const int engine = engine_->findText(BytesToQString(item->ScriptLanguage), Qt::MatchExactly);
        engine_->setCurrentIndex(engine);
        // A language that the host does not list is still shown as free text, so it is not lost
        // from view.
        if (engine < 0)
            engine_->setEditText(BytesToQString(item->ScriptLanguage));
    }
    for (QWidget* field : std::initializer_list<QWidget*>{file_, fileButton_, type_, text_, profile_, engine_})
        field->setEnabled(item != nullptr);
    filling_ = false;
}

void TTemplEdForm::Renamed(QTreeWidgetItem* node, const std::string& caption)
{
    // As in SelectedTemplate, the node's level decides which type the stored pointer is cast to.
    if (node->parent())
        static_cast<THTMLTemplateCollectionItem*>(TGroupTree::ItemOf(node))->TemplateTitle = caption;
    else
        static_cast<THTMLTemplatePageCollectionItem*>(TGroupTree::ItemOf(node))->HTMLTemplatePageTitle = caption;
}

void TTemplEdForm::ChooseFile()
{
    THTMLTemplateCollectionItem* item = SelectedTemplate();
    std::string chosen;
    if (!item || !host_.OpenFileDialog(chosen))
        return;
    const std::string relative =
        MakeRelativeUrl(AddTrailingDelimiter(BackslashToSlash(dataDir_)), BackslashToSlash(chosen));
    // A path that cannot be made relative to the data folder is kept as chosen, with forward
    // slashes. The item is set directly because setText below does not run the edit handler.
    item->TemplateFile = relative.empty() ? BackslashToSlash(chosen) : relative;
    file_->setText(BytesToQString(item->TemplateFile));
}

void TTemplEdForm::NewPage()
{
    THTMLTemplatePageCollectionItem& page = pages_.Add();
    page.HTMLTemplatePageTitle = Phrases().Translate("New Page");
    tree_->EditNewNode(tree_->AddGroupNode(page.HTMLTemplatePageTitle, &page));
}

void TTemplEdForm::NewTemplate()
{
    // With a template selected, its page is used, and the new template goes to the end of that
    // page.
    QTreeWidgetItem* pageNode = TGroupTree::GroupNodeOf(tree_->SelectedNode());
    if (!pageNode) {
        Dialogs().MessageDlg("Please select/create a page!", mtWarning, Btn(mbOK), 0);
        return;
    }
    auto* page = static_cast<THTMLTemplatePageCollectionItem*>(TGroupTree::ItemOf(pageNode));
    THTMLTemplateCollectionItem& item = page->HTMLTemplates().Add();
    item.TemplateTitle = Phrases().Translate("New");
    // The item is tied to the node before EditNewNode selects it, because that selection makes
    // NodeSelected read the item.
    QTreeWidgetItem* node = tree_->AddEntryNode(pageNode, item.TemplateTitle, &item);
    node->setIcon(0, TemplateTypeIcon(item.TemplateType));
    tree_->EditNewNode(node);
}

void TTemplEdForm::DeleteSelected()
{
    // False comes back only for a page that still holds templates; with nothing selected the call
    // counts as done. A deleted item stays in pages_ but is no longer reached by Walk, so it is
    // not saved.
    if (!tree_->DeleteSelected())
        Dialogs().MessageDlg("Page is not empty!", mtInformation, Btn(mbOK), 0);
}

bool TTemplEdForm::SaveToFile(const std::string& path)
{
    THTMLTemplatePageCollection out;
    THTMLTemplatePageCollectionItem* copy = nullptr;
    tree_->Walk(
        [&](void* page) {
            // Walk reports a page before its templates, so copy always points to the page that the
            // following templates belong to. If pages A and B are in the list and B was dragged
            // before A, out receives B first. pages_ is not touched, so after a failed save
            // editing can go on.
            copy = &out.Add();
            copy->HTMLTemplatePageTitle = static_cast<const THTMLTemplatePageCollectionItem*>(page)->HTMLTemplatePageTitle;
        },
        [&](void* item) { copy->HTMLTemplates().Add().Assign(*static_cast<const THTMLTemplateCollectionItem*>(item)); });
    return SaveListReporting(out, path);
}

void TTemplEdForm::OkClicked()
{
    if (SaveToFile(path_))
        accept();
}
