// The result list box: group rows with their match counts, match rows with the line around the match, the
// match itself marked; clicks, Enter and double clicks handed to its owner.
#pragma once
#include "assist/search/search_results_model.h"
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

class TMatchGroupCollection;

// How a match row's line text is fitted into a width: the rest loses characters from its end, then the
// text before the match from its start, then the match from its end while more than two remain, each
// marked with "...". width measures a text.
struct TFittedLine {
    QString Before, Match, Rest;
};
TFittedLine FitMatchLine(QString before, QString match, QString rest, int available,
                         const std::function<int(const QString&)>& width);

// The line text a match's row shows, read now from where its group was found.
TMatchLine MatchRowLine(const TMatchCollectionItem& match);

class TSearchResultDelegate : public QStyledItemDelegate {
public:
    explicit TSearchResultDelegate(const TSearchResultsModel& model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), model_(model)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintGroup(QPainter& p, const QStyleOptionViewItem& option, const TMatchGroupCollectionItem& group) const;
    void PaintMatch(QPainter& p, const QStyleOptionViewItem& option, const TMatchCollectionItem& match) const;
    const TSearchResultsModel& model_;
};

class TSearchResultList : public QListView {
    Q_OBJECT
public:
    TSearchResultList(const TMatchGroupCollection& groups, QWidget* parent = nullptr);

    TSearchResultsModel& Model() { return model_; }
    // Rebuilds the rows and selects the row that was selected when it still exists.
    void Fill();
    int SelectedRow() const;
    // Selects the row (none for -1), optionally making it the top row.
    void SelectRow(int row, bool top = false);
    TResultRow SelectedObject() const { return model_.Row(SelectedRow()); }

    // The owner's handlers: a left click released on a group row or Enter on it; a double click or Enter on
    // a match row; a click, a key released or the popup (the action states follow the selected row).
    std::function<void(int row)> OnGroupClick;
    std::function<void()> OnShowMatch;
    std::function<void()> OnStateRefresh;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TSearchResultsModel model_;
};
