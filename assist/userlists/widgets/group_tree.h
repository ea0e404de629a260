// A tree of groups with their entries, as the template and favourites editors show them: captions edited
// in place (F2), entries and groups moved by dropping, and the objects the nodes stand for.
#pragma once
#include <QTreeWidget>
#include <functional>
#include <string>

class TGroupTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TGroupTree(QWidget* parent = nullptr);

    QTreeWidgetItem* AddGroupNode(const std::string& caption, void* item);
    QTreeWidgetItem* AddEntryNode(QTreeWidgetItem* group, const std::string& caption, void* item);
    // The object a node stands for, or nullptr.
    static void* ItemOf(const QTreeWidgetItem* node);
    // The group node of a node (itself for a group), or nullptr.
    static QTreeWidgetItem* GroupNodeOf(QTreeWidgetItem* node);
    // The selected node, or nullptr.
    QTreeWidgetItem* SelectedNode() const;
    void SelectNode(QTreeWidgetItem* node);
    // A group goes in front of the target's group; an entry to the end of a target group or in front of
    // a target entry.
    void MoveNode(QTreeWidgetItem* source, QTreeWidgetItem* target);
    // A node just added: shown, selected and its caption being edited.
    void EditNewNode(QTreeWidgetItem* node);
    // Every group's object in tree order, each followed by its entries' objects; nodes without one are
    // passed over.
    void Walk(const std::function<void(void* group)>& onGroup, const std::function<void(void* entry)>& onEntry) const;
    // The selected node goes unless it is a group that still holds entries: false then.
    bool DeleteSelected();

    // A caption edited in place: the node's object takes it.
    std::function<void(QTreeWidgetItem* node, const std::string& caption)> OnRename;
    // The selection changed (node may be nullptr).
    std::function<void(QTreeWidgetItem* node)> OnSelect;

    // Public so that a drop can be handed in as it comes from the platform.
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* NewNode(const std::string& caption, void* item);
};
