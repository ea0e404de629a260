/*
 * Shows a debugger session's variables as a one-column tree without copying them. Each index
 * carries a pointer to its variable, and the methods find children and parents by following the
 * session's own tree from there. The list's root is never shown: it stands for the invalid index.
 */
#include "locals_model.h"
#include "integrations/debugger/php_variable.h"
#include "platform/codepage.h"
#include <QIcon>
#include "platform/gui/image_list.h"

// The three floating-point types share one picture, and a type not listed gets 139.
int PHPVariableImage(unsigned type)
{
    switch (type) {
    case ptArray: return 138;
    case ptBool: return 133;
    case ptDouble:
    case ptFloat:
    case ptReal: return 134;
    case ptInt: return 135;
    case ptObject: return 136;
    case ptResource: return 137;
    case ptString: return 132;
    default: return 139;
    }
}

void TLocalsModel::SetVariables(TPHPVariables* variables)
{
    // The reset makes views drop their indexes, which point into the old list.
    beginResetModel();
    variables_ = variables;
    endResetModel();
}

// An invalid index gives the root, so the top level needs no special case in index and rowCount.
// Null comes back while no list is set.
const TPHPVariable* TLocalsModel::Node(const QModelIndex& index) const
{
    if (!variables_)
        return nullptr;
    return index.isValid() ? static_cast<const TPHPVariable*>(index.internalPointer()) : &variables_->Root();
}

const TPHPVariable* TLocalsModel::Variable(const QModelIndex& index) const
{
    // Unlike Node, this gives null for an invalid index. An index of another model is refused
    // because its internal pointer is not a variable.
    return index.isValid() && index.model() == this ? Node(index) : nullptr;
}

QModelIndex TLocalsModel::index(int row, int column, const QModelIndex& parent) const
{
    const TPHPVariable* node = Node(parent);
    if (!node || column != 0 || row < 0 || row >= node->Count())
        return {};
    return createIndex(row, 0, node->Items(row));
}

QModelIndex TLocalsModel::parent(const QModelIndex& child) const
{
    const TPHPVariable* node = Node(child);
    if (!child.isValid() || !node)
        return {};
    const TPHPVariable* up = node->Parent();
    // A top-level variable has the hidden root as its parent, which the view must see as an
    // invalid index.
    if (!up || up == &variables_->Root())
        return {};
    // The row is the parent's place among its own siblings, so it must match the row index() was
    // given for it.
    return createIndex(up->Position(), 0, up);
}

int TLocalsModel::rowCount(const QModelIndex& parent) const
{
    const TPHPVariable* node = Node(parent);
    // Children hang on column 0 only; an invalid parent has column -1 and passes too.
    return node && parent.column() <= 0 ? node->Count() : 0;
}

int TLocalsModel::columnCount(const QModelIndex&) const { return 1; }

bool TLocalsModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TLocalsModel::data(const QModelIndex& index, int role) const
{
    const TPHPVariable* v = Variable(index);
    if (!v)
        return {};
    if (role == Qt::DisplayRole)
        return BytesToQString(v->Name() + " (" + PHPVariableTypeName(v->Type) + ")");
    if (role == Qt::DecorationRole) {
        const int image = PHPVariableImage(v->Type);
        // Without a list or a valid picture the row shows its text alone.
        if (Images && Images->Valid(image))
            return Images->Icon(image);
    }
    return {};
}
