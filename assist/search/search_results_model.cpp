/*
 * Flattens the groups into one vector, so a view's row number is a plain index into it. After the
 * groups change, lookups answer with nothing until Fill runs again, while rowCount still gives the
 * old number.
 */
#include "search_results_model.h"
#include "platform/codepage.h"
#include <string>

TSearchResultsModel::TSearchResultsModel(const TMatchGroupCollection& groups, QObject* parent)
    : QAbstractListModel(parent), groups_(groups), generation_(groups.Generation())
{
}

void TSearchResultsModel::Fill()
{
    // With two groups of 3 and 2 matches, only the first opened, the rows are 0 for its group, 1
    // to 3 for its matches and 4 for the second group.
    beginResetModel();
    rows_.clear();
    for (size_t g = 0; g < groups_.Count(); ++g) {
        TMatchGroupCollectionItem* group = groups_.Items(g);
        rows_.push_back({group, nullptr});
        if (group->Opened)
            for (size_t m = 0; m < group->Count(); ++m)
                rows_.push_back({group, group->Items(m)});
    }
    // Set before the reset ends, as views that ask for data then must not find the rows stale.
    generation_ = groups_.Generation();
    endResetModel();
}

TResultRow TSearchResultsModel::Row(int row) const
{
    if (Stale() || row < 0 || size_t(row) >= rows_.size())
        return {};
    return rows_[size_t(row)];
}

int TSearchResultsModel::RowOf(const TMatchGroupCollectionItem* group) const
{
    if (Stale())
        return -1;
    // Match rows carry the same Group, so only the one without a Match is the group's own.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Group == group && !rows_[i].Match)
            return int(i);
    return -1;
}

int TSearchResultsModel::RowOf(const TMatchCollectionItem* match) const
{
    // A null match would otherwise equal the first group row.
    if (Stale() || !match)
        return -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Match == match)
            return int(i);
    return -1;
}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TSearchResultsModel::data(const QModelIndex& index, int role) const
{
    const TResultRow row = Row(index.row());
    if (role == Qt::ToolTipRole || role == Qt::StatusTipRole) {
        // A row shows its path cut in the middle, or none: the hint has it whole.
        if (row.IsMatch() && row.Match->Group())
            return BytesToQString(row.Match->Group()->Filename + ":" + std::to_string(row.Match->SelLine));
        if (row.IsGroup())
            return BytesToQString(row.Group->Filename);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (row.IsMatch())
        return BytesToQString(row.Match->Str());
    if (row.IsGroup())
        return BytesToQString(row.Group->Filename);
    return {};
}
