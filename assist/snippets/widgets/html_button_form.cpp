/*
 * Shows pages and their tags as a two-level tree and edits, moves, deletes and saves them. Each
 * node stores the address of an item owned by pages_, and a flag that says whether it is a page or
 * a tag. LoadFromFile fills pages_ and then the tree; afterwards the order and membership of nodes
 * decide what SaveToFile writes, while pages_ just keeps the items alive. Drops and F2 in the tree
 * are handed to the form. Changes that affect tags end in Recount, which keeps the shortcut counts
 * current for the next editor.
 */
#include "html_button_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/ui/phrase_translator.h"
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// The flag must be tested before the cast, because the stored address carries no type of its own.
// A tag node or a null node gives null, so callers can use PageOf and TagOf to tell the two apart.
THTMLPageCollectionItem* PageOf(const QTreeWidgetItem* node)
{
    return node && node->data(0, THTMLButtonForm::kIsPageRole).toBool()
               ? reinterpret_cast<THTMLPageCollectionItem*>(node->data(0, THTMLButtonForm::kItemRole).value<quintptr>())
               : nullptr;
}

THTMLTagCollectionItem* TagOf(const QTreeWidgetItem* node)
{
    return node && !node->data(0, THTMLButtonForm::kIsPageRole).toBool()
               ? reinterpret_cast<THTMLTagCollectionItem*>(node->data(0, THTMLButtonForm::kItemRole).value<quintptr>())
               : nullptr;
}

// The tree is two levels deep, so a node with a parent is a tag and its parent is the page. Null
// stays null.
QTreeWidgetItem* PageNodeOf(QTreeWidgetItem* node)
{
    return node && node->parent() ? node->parent() : node;
}

} // namespace

TSnippetTree::TSnippetTree(THTMLButtonForm& form) : QTreeWidget(&form), form_(form)
{
    setObjectName("tv_tags");
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing is off because a node's text is just a caption; F2 and double click open
    // the editor instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TSnippetTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* source = currentItem();
    // With a move action Qt would remove the dragged row itself once the drop ends. MoveNode
    // relocates that same node, so the action is set to ignore and the base handler is not called.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (source && target && source != target)
        form_.MoveNode(source, target);
}

void TSnippetTree::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2 && currentItem()) {
        form_.EditSelected();
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

THTMLButtonForm::THTMLButtonForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("HTMLButtonForm");
    setWindowTitle("Tags / Snippets");
    auto* layout = new QHBoxLayout(this);
    tree_ = new TSnippetTree(*this);
    layout->addWidget(tree_, 1);
    auto* buttons = new QVBoxLayout;
    const auto button = [&](const char* name, void (THTMLButtonForm::*slot)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // Buttons in a QDialog are auto-default, so without this Enter in the tree could press one
        // of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button("btn_edit", &THTMLButtonForm::EditSelected)->setText("Ed&it");
    button("btn_newtag", &THTMLButtonForm::NewTag)->setText("New &Tag");
    button("btn_newpage", &THTMLButtonForm::NewPage)->setText("New &Page");
    button("btn_delete", &THTMLButtonForm::DeleteSelected)->setText("&Delete");
    buttons->addStretch(1);
    button("btn_ok", &THTMLButtonForm::OkClicked)->setText("&Ok");
    button("btn_cancel", &THTMLButtonForm::reject)->setText("&Cancel");
    layout->addLayout(buttons);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    // Must be set before LoadFromFile, since AddPageNode picks the page captions by it.
    Language = Phrases().LanguageID();
    Phrases().TranslateForm(this);
}

bool THTMLButtonForm::LoadFromFile(const std::string& path)
{
    path_ = path;
    // The nodes hold plain addresses into pages_, so they go before the items they point to.
    tree_->clear();
    pages_.Clear();
    try {
        pages_.LoadFromFile(path);
    } catch (const EXMLDataError& e) {
        // A read that failed midway may have left some items; the form then stands empty, with
        // zero counts.
        pages_.Clear();
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        Recount();
        return false;
    }
    for (int i = 0; i < pages_.Count(); ++i)
        AddPageNode(pages_.GetItem(i));
    Recount();
    return true;
}

void THTMLButtonForm::AddPageNode(THTMLPageCollectionItem& page)
{
    auto* node = new QTreeWidgetItem(tree_);
    node->setText(0, BytesToQString(page.PageInfos().GetCaption(Language)));
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&page)));
    node->setData(0, kIsPageRole, true);
    for (int j = 0; j < page.HTMLTags().Count(); ++j)
        AddTagNode(node, page.HTMLTags().GetItem(j));
}

QTreeWidgetItem* THTMLButtonForm::AddTagNode(QTreeWidgetItem* pageNode, THTMLTagCollectionItem& tag)
{
    auto* node = new QTreeWidgetItem(pageNode);
    node->setText(0, BytesToQString(tag.HTMLTagTitle));
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&tag)));
    node->setData(0, kIsPageRole, false);
    return node;
}

// Counts from the nodes, not from pages_, so deleted tags no longer count. Two tags whose shortcut
// has index 3 give use_[3] == 2; a negative index means the shortcut is not counted.
void THTMLButtonForm::Recount()
{
    use_.fill(0);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* page = tree_->topLevelItem(i);
        for (int j = 0; j < page->childCount(); ++j)
            if (const THTMLTagCollectionItem* tag = TagOf(page->child(j)))
                if (const int entry = TagShortCutIndex(tag->ShortCut); entry >= 0)
                    ++use_[size_t(entry)];
    }
}

// The page exists before the editor opens, so cancelling the editor keeps it as "unnamed".
void THTMLButtonForm::NewPage()
{
    THTMLPageCollectionItem& page = pages_.Add();
    TTagTextCollectionItem& text = page.PageInfos().Add();
    text.lng = "en";
    text.c = "unnamed";
    AddPageNode(page);
    // AddPageNode appends, so the last top-level node is the new one. EditSelected works on the
    // current node and needs this selection.
    tree_->setCurrentItem(tree_->topLevelItem(tree_->topLevelItemCount() - 1));
    EditSelected();
}

void THTMLButtonForm::NewTag()
{
    // With a tag selected the new tag goes to that tag's page; with nothing selected there is no
    // page and the user is warned.
    QTreeWidgetItem* pageNode = PageNodeOf(tree_->currentItem());
    THTMLPageCollectionItem* page = PageOf(pageNode);
    if (!page) {
        Dialogs().MessageDlg("Please select/create a page!", mtWarning, Btn(mbOK), 0);
        return;
    }
    THTMLTagCollectionItem& tag = page->HTMLTags().Add();
    tag.HTMLTagTitle = "Unnamed";
    tree_->setCurrentItem(AddTagNode(pageNode, tag));
    EditSelected();
}

void THTMLButtonForm::DeleteSelected()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node)
        return;
    if (!node->parent() && node->childCount() > 0) {
        Dialogs().MessageDlg("Page is not empty!", mtInformation, Btn(mbOK), 0);
        return;
    }
    // Destroying the node also takes it out of the tree. Its item stays in pages_ until the next
    // load, but is not saved.
    delete node;
    Recount();
}

void THTMLButtonForm::EditSelected()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node)
        return;
    THTMLButtonEditForm editor(this);
    editor.SetLanguages(Languages);
    editor.SetScriptEngines(ScriptEngines);
    editor.DataDir = DataDir;
    editor.OpenFilter = OpenFilter;
    editor.OnBrowseFile = OnBrowseFile;
    editor.SetShortCutUse(use_);
    THTMLPageCollectionItem* page = PageOf(node);
    THTMLTagCollectionItem* tag = TagOf(node);
    if (page)
        editor.SetPage(*page);
    else if (tag)
        editor.SetTag(*tag);
    else
        return;
    // A reference, so that the page read back after the run lands in the same place it came from.
    int& editPage = Settings ? Settings->Page : EditPage;
    editor.SetActivePage(editPage);
    const int result = RunEditor ? RunEditor(editor) : editor.exec();
    // Whatever it showed, a page's Infos included, the editor opens there the next time.
    editPage = editor.ActivePage();
    // The item is written only on acceptance; a cancelled editor leaves it and its node untouched.
    if (result == QDialog::Accepted) {
        if (page) {
            editor.GetPage(*page);
            node->setText(0, BytesToQString(page->PageInfos().GetCaption(Language)));
        } else {
            editor.GetTag(*tag);
            node->setText(0, BytesToQString(tag->HTMLTagInfos().GetCaption(Language)));
        }
    }
    Recount();
}

void THTMLButtonForm::MoveNode(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    const bool sourceIsPage = source->parent() == nullptr;
    QTreeWidgetItem* targetPage = PageNodeOf(target);
    if (sourceIsPage) {
        // A page dropped on itself or on one of its own tags stays where it is.
        if (targetPage == source)
            return;
        tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(source));
        // The index is taken after the removal, which may have shifted the target. With pages A,
        // B, C and A dropped on C, the tree is B, C, C has index 1, and the result is B, A, C.
        tree_->insertTopLevelItem(tree_->indexOfTopLevelItem(targetPage), source);
    } else {
        source->parent()->removeChild(source);
        // Dropped on a tag, the source goes in front of it, also across pages; dropped on a page,
        // it becomes the last tag there.
        if (target->parent())
            target->parent()->insertChild(target->parent()->indexOfChild(target), source);
        else
            target->addChild(source);
    }
    tree_->setCurrentItem(source);
    Recount();
}

bool THTMLButtonForm::SaveToFile(const std::string& path)
{
    tree_->collapseAll();
    // A fresh collection is filled in tree order, so moves and deletions take effect here and
    // pages_ stays unchanged if the write fails.
    THTMLPageCollection out;
    bool valid = true;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pageNode = tree_->topLevelItem(i);
        const THTMLPageCollectionItem* page = PageOf(pageNode);
        if (!page) {
            valid = false;
            continue;
        }
        THTMLPageCollectionItem& copy = out.Add();
        copy.PageInfos().Assign(page->PageInfos());
        for (int j = 0; j < pageNode->childCount(); ++j) {
            const THTMLTagCollectionItem* tag = TagOf(pageNode->child(j));
            if (!tag) {
                valid = false;
                continue;
            }
            copy.HTMLTags().Add().Assign(*tag);
        }
    }
    // Nodes without an item have been skipped by now; the question is asked once for all of them,
    // and any answer but Yes writes nothing.
    if (!valid && Dialogs().MessageDlg("Invalid data found. Save changes?", mtConfirmation, Btn(mbYes) | Btn(mbCancel), 0) != mrYes)
        return false;
    try {
        return out.SaveToFile(path);
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        return false;
    }
}

void THTMLButtonForm::OkClicked()
{
    // Writes back to the path last given to LoadFromFile. When saving is declined or fails, the
    // dialog stays open with the edits.
    if (SaveToFile(path_))
        accept();
}
