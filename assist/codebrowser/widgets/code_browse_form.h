// The code browser's window: the places of the document's source markers, narrowed by typing and by the
// ticked types, sorted by header clicks; Enter or a double click puts the caret on the chosen place.
#pragma once
#include "assist/codebrowser/code_browse.h"
#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QTreeView;

// The visible rows as a table: each row an index into the places, nothing copied.
class TCodeBrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TCodeBrowseModel(const TCodeBrowseCollection& places, const TCodeBrowseView& view, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The rows changed wholesale.
    void Reset();

private:
    const TCodeBrowseCollection& places_;
    const TCodeBrowseView& view_;
    QString headers_[kCodeColumns];
};

class TCodeBrowseForm : public QDialog {
    Q_OBJECT
public:
    explicit TCodeBrowseForm(QWidget* parent = nullptr);
    ~TCodeBrowseForm() override;

    // Set before BuildCodeList: the document's text (LF line breaks) and its profile's markers.
    std::string Text;
    std::vector<TCodeMarker> Markers;
    bool FromMainWindow = false;
    // Puts the active text document's caret at a 0-based offset of the LF text; none: nothing happens.
    std::function<void(int64_t offset)> GotoPlace;

    // The places, the type list (all ticked) and the visible rows.
    void BuildCodeList();
    // The visible rows again from the search box and the ticks; the first row selected and shown.
    void FilterList();
    // The selected place to GotoPlace, and the window closes; nothing without a selected row.
    void GotoSelected();
    // The place of the selected row, or none.
    const TCodeBrowseCollectionItem* SelectedPlace() const;

    const TCodeBrowseCollection& Places() const { return places_; }
    const TCodeBrowseView& View() const { return view_; }

    QLineEdit* Edit_Search;
    QListWidget* lb_types;
    QTreeView* lv_code;
    QLabel* Label_Problems;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void HeaderClick(int section);
    void MoveSelection(int step);
    void SelectRow(int row);
    void WidenTitleColumn();
    void ShowProblems();

    TCodeBrowseCollection places_;
    TCodeBrowseView view_;
    TCodeBrowseModel* model_;
};
