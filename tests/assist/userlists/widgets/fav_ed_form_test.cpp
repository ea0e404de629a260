/*
 * Drives the favourites editor with simulated mouse and keyboard input, then reads the saved XML
 * back to see what reached the disk. The two longer tests write a small favourites file, load it
 * into the form, show the window and wait until it is active, because focus decides where typed
 * text goes. Clicks in the group tree select the node that the buttons, the directory field and a
 * drop act on next, so the order of clicks matters. Refusals are checked through the message texts
 * gathered by the recording dialogs.
 */
#include "assist/userlists/widgets/fav_ed_form.h"
#include "test_support.h"
#include "platform/gui/folder_models.h"
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <filesystem>

namespace fav_ed_test {

// Builds "Sites" with one favourite and an empty "Other" that later serves as a drop target.
// ASSERT_TRUE returns from this helper alone, so after a failed write the calling test runs on
// with the failure recorded.
void WriteFavorites(const std::string& path)
{
    TFavoritesGroupCollection groups;
    TFavoritesGroupCollectionItem& sites = groups.Add();
    sites.Title = "Sites";
    TFavoriteCollectionItem& home = sites.Links().Add();
    home.Title = "Home";
    home.Link = "/srv/home";
    groups.Add().Title = "Other";
    ASSERT_TRUE(groups.SaveToFile(path));
}

// The rectangle is in viewport coordinates and is empty for a node under a collapsed parent, so
// the tree has to be expanded before a child is clicked through this helper.
void ClickFavNode(QTreeWidget& tree, QTreeWidgetItem* node)
{
    tree.scrollToItem(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
}

QPushButton* FavFormButton(QWidget& form, const char* name) { return form.findChild<QPushButton*>(name); }

} // namespace fav_ed_test

using namespace fav_ed_test;

TEST(FavoritesEditor, EditsRefusalsAndADraggedFavoriteAreSavedUnderItsNewGroup)
{
    bmtest::TempDir dir;
    WriteFavorites(dir.file("favorite.xml"));
    std::filesystem::create_directories(dir.path() / "chosen");
    TFavEdForm form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("favorite.xml")));
    form.Tree()->expandAll();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTreeWidget& tree = *form.Tree();
    bmtest::TRecordingDialogs dialogs;

    ClickFavNode(tree, tree.topLevelItem(0));
    EXPECT_FALSE(form.DirectoryEdit()->isEnabled());
    QTest::mouseClick(FavFormButton(form, "btn_delete"), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Group is not empty!"});

    // Typing sets the link; Apply takes the folder tree's folder.
    ClickFavNode(tree, tree.topLevelItem(0)->child(0));
    EXPECT_EQ(form.DirectoryEdit()->text().toStdString(), "/srv/home");
    form.DirectoryEdit()->setFocus();
    // Goes in at the end of the loaded text, giving "/srv/home/www", the link expected in the file
    // at the end.
    QTest::keyClicks(form.DirectoryEdit(), "/www");
    QTest::mouseClick(FavFormButton(form, "btn_newfavorite"), Qt::LeftButton);
    QWidget* editor = QApplication::focusWidget();
    // The caption editor is created when editing starts, so it is reached through the focus. This
    // check also stops the test on a null focus widget before keys are sent to it.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Chosen");
    QTest::keyClick(editor, Qt::Key_Return);
    // The new favourite is still selected once its caption is confirmed, so Apply gives this
    // folder to "Chosen" and leaves the link of "Home" alone.
    form.ShowFolder((dir.path() / "chosen").string());
    QTest::mouseClick(FavFormButton(form, "btn_apply"), Qt::LeftButton);
    EXPECT_EQ(form.DirectoryEdit()->text().toStdString(), (dir.path() / "chosen").string());

    // The first favourite moves to the other group; then the emptied group can go.
    ClickFavNode(tree, tree.topLevelItem(0)->child(0));
    QMimeData mime;
    // The mime data is empty and the event carries just a position: what moves is the node
    // selected by the click above, and the target is the node under that point.
    QDropEvent drop(QPointF(tree.visualItemRect(tree.topLevelItem(1)).center()), Qt::MoveAction, &mime,
                    Qt::LeftButton, Qt::NoModifier);
    static_cast<TGroupTree&>(tree).dropEvent(&drop);
    // With "Home" moved away, child 0 is now "Chosen". Deleting it empties "Sites", so the group
    // itself can be deleted next.
    ClickFavNode(tree, tree.topLevelItem(0)->child(0));
    QTest::mouseClick(FavFormButton(form, "btn_delete"), Qt::LeftButton);
    ClickFavNode(tree, tree.topLevelItem(0));
    QTest::mouseClick(FavFormButton(form, "btn_delete"), Qt::LeftButton);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    // Still the one refusal from the start, so neither later delete raised a message.
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    TFavoritesGroupCollection saved;
    saved.LoadFromFile(dir.file("favorite.xml"));
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.GetItem(0).Title, "Other");
    ASSERT_EQ(saved.GetItem(0).Links().Count(), 1);
    EXPECT_EQ(saved.GetItem(0).Links().GetItem(0).Title, "Home");
    EXPECT_EQ(saved.GetItem(0).Links().GetItem(0).Link, "/srv/home/www");
}

TEST(FavoritesEditor, NewItemsNeedAGroupAndADamagedFileIsNotEdited)
{
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    TFavEdForm form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("favorite.xml"))); // missing: empty
    QTest::mouseClick(FavFormButton(form, "btn_newfavorite"), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Please select/create a group!"});
    // Three elements are opened and none is closed, so the load has to fail, add one message to
    // the earlier one and leave the bytes on disk as they were.
    bmtest::WriteFileBytes(dir.file("bad.xml"), "<FavoritesGroup-list><FavoritesGroup><Links>");
    EXPECT_FALSE(form.LoadFromFile(dir.file("bad.xml")));
    EXPECT_EQ(dialogs.Texts.size(), 2u);
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("bad.xml")), "<FavoritesGroup-list><FavoritesGroup><Links>");
}

// A folder whose name is not UTF-8 is picked by its own bytes, and the favourite keeps them.
TEST(FavoritesEditor, AFolderNamedInLatin1IsPickedByItsBytes)
{
    bmtest::TempDir dir;
    WriteFavorites(dir.file("favorite.xml"));
    const std::string latin1 = dir.path().string() + "/caf\xE9";
    std::filesystem::create_directories(latin1);
    // A sibling whose name spells the same letter in UTF-8, as C3 A9 instead of E9. A path rebuilt
    // from the displayed text would end up at this folder.
    std::filesystem::create_directories(dir.path() / "caf\xC3\xA9");
    TFavEdForm form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("favorite.xml")));
    form.Tree()->expandAll();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTreeWidget& tree = *form.Tree();
    ClickFavNode(tree, tree.topLevelItem(0)->child(0));

    form.ShowFolder(dir.path().string());
    QTreeView& folders = *form.FolderTree();
    // ShowFolder leaves the folder it was given as the current index, which makes it the parent to
    // search.
    const QModelIndex parent = folders.currentIndex();
    ASSERT_TRUE(parent.isValid());
    folders.expand(parent);
    // Both show as "café": the one whose bytes are Latin-1 is the one picked.
    QModelIndex picked;
    for (int row = 0; row < folders.model()->rowCount(parent); ++row) {
        const QModelIndex child = folders.model()->index(row, 0, parent);
        if (child.data(kFolderPathRole).toByteArray().toStdString() == latin1)
            picked = child;
    }
    ASSERT_TRUE(picked.isValid());
    EXPECT_EQ(picked.data().toString(), QString::fromUtf8("caf\xC3\xA9"));
    // visualRect gives an empty rectangle for a row that is not laid out in view, and the click
    // needs a real centre.
    folders.scrollTo(picked);
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, folders.visualRect(picked).center());
    QTest::mouseClick(FavFormButton(form, "btn_apply"), Qt::LeftButton);
    EXPECT_EQ(form.DirectoryEdit()->text(), QString::fromUtf8((dir.path().string() + "/caf\xC3\xA9").c_str()));
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);

    TFavoritesGroupCollection saved;
    saved.LoadFromFile(dir.file("favorite.xml"));
    ASSERT_EQ(saved.GetItem(0).Links().Count(), 1);
    // The field shows the decoded name, yet the stored link ends in the single byte E9, so it
    // cannot have been taken from the field's text.
    EXPECT_EQ(saved.GetItem(0).Links().GetItem(0).Link, latin1);
}
