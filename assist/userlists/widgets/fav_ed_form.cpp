/*
 * Edits groups of favourite folders through a two-level tree whose nodes carry raw pointers to the
 * items in groups_. Selecting a node fills the directory field, and typing, renaming or applying a
 * folder writes straight to the item behind the node. Deleting affects the tree alone, and saving
 * rebuilds a fresh collection by walking the tree, so order and grouping come from the nodes and
 * not from groups_. LoadFromFile has to run before OK, because it sets the path that OK writes to.
 */
#include "fav_ed_form.h"
#include "assist/userlists/list_files.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/byte_folder.h"
#include "platform/gui/folder_models.h"
#include "settings/ui/phrase_translator.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QPushButton* FavButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a QDialog push buttons are auto-default, and a focused one would take over the Enter key
    // from "&Ok".
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFavEdForm::TFavEdForm(QWidget* parent)
    : QDialog(parent), tree_(new TGroupTree(this)), directory_(new QLineEdit(this)),
      model_(new TFolderTreeModel(this)), folders_(new QTreeView(this)), ok_(FavButton("btn_ok", "&Ok", this))
{
    setObjectName("FavEdForm");
    setWindowTitle("Favorites");
    setSizeGripEnabled(true);
    tree_->setObjectName("tv_favorites");
    directory_->setObjectName("edit_directory");
    folders_->setObjectName("tv_folders");
    // Folders by their bytes: a name that is not UTF-8 is picked as it is.
    model_->SetShowHidden(true);
    folders_->setModel(model_);
    folders_->header()->hide();

    auto* directoryLabel = new QLabel("D&irectory", this);
    directoryLabel->setObjectName("lbl_directory");
    directoryLabel->setBuddy(directory_);
    QPushButton* apply = FavButton("btn_apply", "&Apply", this);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(directoryLabel);
    rightLayout->addWidget(directory_);
    rightLayout->addWidget(folders_, 1);
    rightLayout->addWidget(apply, 0, Qt::AlignLeft);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(right);

    QPushButton* newGroup = FavButton("btn_newgroup", "New &Group", this);
    QPushButton* newFavorite = FavButton("btn_newfavorite", "New &Favorite", this);
    QPushButton* remove = FavButton("btn_delete", "&Delete", this);
    QPushButton* cancel = FavButton("btn_cancel", "&Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newGroup);
    buttons->addWidget(newFavorite);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    ok_->setDefault(true);

    tree_->OnSelect = [this](QTreeWidgetItem*) { NodeSelected(); };
    tree_->OnRename = [this](QTreeWidgetItem* node, const std::string& caption) { Renamed(node, caption); };
    // textEdited fires for the user's typing but not for setText, so filling the field in
    // NodeSelected does not write back to an item.
    connect(directory_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (TFavoriteCollectionItem* item = SelectedFavorite())
            item->Link = QStringToBytes(t);
    });
    connect(apply, &QPushButton::clicked, this, [this] { ApplyFolder(); });
    connect(newGroup, &QPushButton::clicked, this, [this] { NewGroup(); });
    connect(newFavorite, &QPushButton::clicked, this, [this] { NewFavorite(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
    // Nothing is selected yet, so this leaves the directory field empty and disabled.
    NodeSelected();
    // Comes last, when the widgets that carry captions exist.
    Phrases().TranslateForm(this);
}

bool TFavEdForm::LoadFromFile(const std::string& path)
{
    path_ = path;
    // The nodes point into groups_, whose items the load replaces; they must be gone before their
    // pointers go stale.
    tree_->clear();
    if (!LoadListReporting(groups_, path))
        return false;
    for (int i = 0; i < groups_.Count(); ++i) {
        TFavoritesGroupCollectionItem& group = groups_.GetItem(i);
        // The node keeps the address of the item, so an item must stay where it is in memory for
        // as long as its node lives.
        QTreeWidgetItem* node = tree_->AddGroupNode(group.Title, &group);
        for (int j = 0; j < group.Links().Count(); ++j)
            tree_->AddEntryNode(node, group.Links().GetItem(j).Title, &group.Links().GetItem(j));
    }
    NodeSelected();
    return true;
}

void TFavEdForm::ShowFolder(const std::string& folder)
{
    // A folder the model cannot find leaves the current selection as it was.
    const QModelIndex index = model_->IndexOf(CleanFolderPath(folder));
    if (!index.isValid())
        return;
    folders_->setCurrentIndex(index);
    folders_->scrollTo(index);
}

TFavoriteCollectionItem* TFavEdForm::SelectedFavorite() const
{
    QTreeWidgetItem* node = tree_->SelectedNode();
    // Depth is the only type mark: a node with a parent holds a favourite, a top-level node a
    // group. The pointer is untyped, so a cast without this test could read a group as a
    // favourite.
    return node && node->parent() ? static_cast<TFavoriteCollectionItem*>(TGroupTree::ItemOf(node)) : nullptr;
}

void TFavEdForm::NodeSelected()
{
    const TFavoriteCollectionItem* item = SelectedFavorite();
    directory_->setText(item ? BytesToQString(item->Link) : QString());
    directory_->setEnabled(item != nullptr);
}

void TFavEdForm::Renamed(QTreeWidgetItem* node, const std::string& caption)
{
    // The same depth rule as in SelectedFavorite decides which class the pointer is cast to.
    if (node->parent())
        static_cast<TFavoriteCollectionItem*>(TGroupTree::ItemOf(node))->Title = caption;
    else
        static_cast<TFavoritesGroupCollectionItem*>(TGroupTree::ItemOf(node))->Title = caption;
}

void TFavEdForm::ApplyFolder()
{
    TFavoriteCollectionItem* item = SelectedFavorite();
    const QModelIndex index = folders_->currentIndex();
    if (!item || !directory_->isEnabled() || !index.isValid())
        return;
    const std::string folder = model_->PathOf(index);
    // The model may still list a folder that has since been removed from the disk.
    if (!IsFolderPath(folder))
        return;
    directory_->setText(BytesToQString(folder));
    // The link takes the bytes from the model and not the text of the field, so a name that is not
    // valid UTF-8 is kept unchanged. The assignment is needed because setText does not fire
    // textEdited.
    item->Link = folder;
}

void TFavEdForm::NewGroup()
{
    TFavoritesGroupCollectionItem& group = groups_.Add();
    // The title is stored before the caption is edited, so the item has a name even if the user
    // leaves the edit at once.
    group.Title = Phrases().Translate("New Group");
    tree_->EditNewNode(tree_->AddGroupNode(group.Title, &group));
}

void TFavEdForm::NewFavorite()
{
    QTreeWidgetItem* groupNode = TGroupTree::GroupNodeOf(tree_->SelectedNode());
    // A favourite can only live inside a group, so without one nothing is added.
    if (!groupNode) {
        Dialogs().MessageDlg("Please select/create a group!", mtWarning, Btn(mbOK), 0);
        return;
    }
    auto* group = static_cast<TFavoritesGroupCollectionItem*>(TGroupTree::ItemOf(groupNode));
    TFavoriteCollectionItem& item = group->Links().Add();
    item.Title = Phrases().Translate("New");
    tree_->EditNewNode(tree_->AddEntryNode(groupNode, item.Title, &item));
}

void TFavEdForm::DeleteSelected()
{
    // The item stays in groups_ after its node is gone; it drops out of the file because
    // SaveToFile visits nodes only.
    if (!tree_->DeleteSelected())
        Dialogs().MessageDlg("Group is not empty!", mtInformation, Btn(mbOK), 0);
}

bool TFavEdForm::SaveToFile(const std::string& path)
{
    TFavoritesGroupCollection out;
    // The group being filled. Walk has to report a group before its entries: for A with x and y,
    // then B with z, the calls run A, x, y, B, z, and copy moves on at A and at B.
    TFavoritesGroupCollectionItem* copy = nullptr;
    tree_->Walk(
        [&](void* group) {
            copy = &out.Add();
            copy->Title = static_cast<const TFavoritesGroupCollectionItem*>(group)->Title;
        },
        [&](void* entry) {
            const auto* link = static_cast<const TFavoriteCollectionItem*>(entry);
            // The entry goes to the group its node stands under, even if the item itself belongs
            // to the Links of another group.
            TFavoriteCollectionItem& to = copy->Links().Add();
            to.Title = link->Title;
            to.Link = link->Link;
        });
    return SaveListReporting(out, path);
}

void TFavEdForm::OkClicked()
{
    // After a failed save the dialog stays open with the edits intact.
    if (SaveToFile(path_))
        accept();
}
