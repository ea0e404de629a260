/*
 * Keeps a two-level tree in which top-level nodes are groups and their children are entries, with
 * the address of a caller's object stored in the node. Caption edits and selection changes reach
 * the caller through OnRename and OnSelect, and a drop becomes a MoveNode call that keeps the two
 * levels apart. The tree never frees the objects, and they must outlive their nodes because ItemOf
 * hands back the bare pointer.
 */
#include "group_tree.h"
#include "platform/codepage.h"
#include <QDropEvent>

namespace {
constexpr int kItemRole = Qt::UserRole + 1;
}

TGroupTree::TGroupTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        // itemChanged also fires for an icon set on a node already in the tree, so OnRename can
        // arrive with an unchanged caption.
        if (OnRename && ItemOf(node))
            OnRename(node, QStringToBytes(node->text(0)));
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (OnSelect)
            OnSelect(SelectedNode());
    });
}

QTreeWidgetItem* TGroupTree::NewNode(const std::string& caption, void* item)
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, BytesToQString(caption));
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

QTreeWidgetItem* TGroupTree::AddGroupNode(const std::string& caption, void* item)
{
    QSignalBlocker quiet(this);
    QTreeWidgetItem* node = NewNode(caption, item);
    addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* TGroupTree::AddEntryNode(QTreeWidgetItem* group, const std::string& caption, void* item)
{
    QSignalBlocker quiet(this);
    QTreeWidgetItem* node = NewNode(caption, item);
    // An entry is never a drop target of its own.
    node->setFlags(node->flags() & ~Qt::ItemIsDropEnabled);
    group->addChild(node);
    return node;
}

void* TGroupTree::ItemOf(const QTreeWidgetItem* node)
{
    return node ? reinterpret_cast<void*>(node->data(0, kItemRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TGroupTree::GroupNodeOf(QTreeWidgetItem* node)
{
    return node && node->parent() ? node->parent() : node;
}

QTreeWidgetItem* TGroupTree::SelectedNode() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TGroupTree::SelectNode(QTreeWidgetItem* node)
{
    if (!node) {
        clearSelection();
        return;
    }
    setCurrentItem(node);
    node->setSelected(true);
}

void TGroupTree::MoveNode(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    if (!source || !target || source == target)
        return;
    QTreeWidgetItem* targetGroup = GroupNodeOf(target);
    if (!source->parent()) {
        // The target lies inside the dragged group itself, so there is no other group to go in
        // front of.
        if (targetGroup == source)
            return;
        const bool expanded = source->isExpanded();
        // The target's index is looked up after the source is out: with groups A, B, C and A
        // dropped on C, C is then at 1 and the result is B, A, C. Taking a node out also loses its
        // expanded state, hence the saved flag.
        takeTopLevelItem(indexOfTopLevelItem(source));
        insertTopLevelItem(indexOfTopLevelItem(targetGroup), source);
        source->setExpanded(expanded);
    } else {
        source->parent()->removeChild(source);
        if (target->parent())
            target->parent()->insertChild(target->parent()->indexOfChild(target), source);
        else
            target->addChild(source);
    }
    SelectNode(source);
}

void TGroupTree::EditNewNode(QTreeWidgetItem* node)
{
    if (node->parent())
        node->parent()->setExpanded(true);
    SelectNode(node);
    editItem(node);
}

void TGroupTree::Walk(const std::function<void(void* group)>& onGroup, const std::function<void(void* entry)>& onEntry) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = topLevelItem(i);
        // A group without an object is skipped together with its entries, so onEntry never runs
        // before an onGroup call.
        if (!ItemOf(group))
            continue;
        onGroup(ItemOf(group));
        for (int j = 0; j < group->childCount(); ++j)
            if (void* entry = ItemOf(group->child(j)))
                onEntry(entry);
    }
}

bool TGroupTree::DeleteSelected()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return true;
    if (!node->parent() && node->childCount() > 0)
        return false;
    // The node's destructor takes it out of the tree; the object it stood for stays with its
    // owner.
    delete node;
    if (OnSelect)
        OnSelect(SelectedNode());
    return true;
}

void TGroupTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* source = currentItem();
    // The tree's own move would put nodes where the rules do not allow them.
    event->setDropAction(Qt::IgnoreAction);
    // Accepted with the ignore action, the drag does not end as a move, so the view does not
    // remove the dragged row a second time. A drop on empty space gives a null target, which
    // MoveNode ignores.
    event->accept();
    MoveNode(source, target);
}
