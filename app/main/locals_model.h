// The debugger's local variables as a tree model: rows are made when the view asks, so a session with
// 100 000 variables costs no 100 000 items. It points into a session's list, so it is reset before that
// list changes or goes.
#pragma once
#include <QAbstractItemModel>

class TPHPVariable;
class TPHPVariables;
class TImageList;

// The main image list's picture for a variable type.
int PHPVariableImage(unsigned type);

class TLocalsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    const TImageList* Images = nullptr; // the pictures by type

    // variables: none empties the tree.
    void SetVariables(TPHPVariables* variables);
    bool Shows(const TPHPVariables* variables) const { return variables_ && variables_ == variables; }
    const TPHPVariable* Variable(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TPHPVariable* Node(const QModelIndex& index) const;
    TPHPVariables* variables_ = nullptr;
};
