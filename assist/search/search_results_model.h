// The rows of the result list: every group, and below an opened group its matches.
#pragma once
#include "assist/search/match_groups.h"
#include <QAbstractListModel>
#include <vector>

// A row's object: a group, or a match of its group.
struct TResultRow {
    TMatchGroupCollectionItem* Group = nullptr;
    TMatchCollectionItem* Match = nullptr;
    bool IsGroup() const { return Group && !Match; }
    bool IsMatch() const { return Match != nullptr; }
};

class TSearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TSearchResultsModel(const TMatchGroupCollection& groups, QObject* parent = nullptr);

    // Builds the rows anew from the groups.
    void Fill();
    // The row's object; none for a row out of range and for every row once the groups changed since the
    // last Fill (a row never leads to a freed item).
    TResultRow Row(int row) const;
    int RowOf(const TMatchGroupCollectionItem* group) const;
    int RowOf(const TMatchCollectionItem* match) const;
    bool Stale() const { return generation_ != groups_.Generation(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display text: the group's file name or the match's text; the hint: the whole path (and the match's line).
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TMatchGroupCollection& groups_;
    std::vector<TResultRow> rows_;
    uint64_t generation_ = 0;
};
