// The editor of "favorite.xml": groups of favourite folders, with a folder tree to take folders from.
#pragma once
#include "assist/userlists/favorite_collection.h"
#include "group_tree.h"
#include <QDialog>
#include <string>

class TFolderTreeModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TFavEdForm : public QDialog {
    Q_OBJECT
public:
    explicit TFavEdForm(QWidget* parent = nullptr);

    // A missing file gives an empty tree; one that exists but does not read is reported and gives false
    // (the editor is then not shown).
    bool LoadFromFile(const std::string& path);
    // Writes the groups and favourites in tree order; a failure is reported, false is returned and the
    // old file stays whole. "&Ok" saves to the loaded file and closes only on success.
    bool SaveToFile(const std::string& path);
    // The folder tree shows and selects folder.
    void ShowFolder(const std::string& folder);

    void NewGroup();
    void NewFavorite();
    void DeleteSelected();
    // The folder selected in the folder tree into the field, when it exists and the field is enabled.
    void ApplyFolder();

    TGroupTree* Tree() const { return tree_; }
    QLineEdit* DirectoryEdit() const { return directory_; }
    QTreeView* FolderTree() const { return folders_; }
    QPushButton* OkButton() const { return ok_; }

private:
    TFavoriteCollectionItem* SelectedFavorite() const;
    void NodeSelected();
    void Renamed(QTreeWidgetItem* node, const std::string& caption);
    void OkClicked();

    TFavoritesGroupCollection groups_; // every item the tree has held; the tree decides what is saved
    std::string path_;
    TGroupTree* tree_;
    QLineEdit* directory_;
    TFolderTreeModel* model_;
    QTreeView* folders_;
    QPushButton* ok_;
};
