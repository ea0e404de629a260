// The tag inspector panel: the tag at the caret as a grid of its attributes, one row editor per kind,
// the tag text written anew after each edit.
#pragma once
#include "assist/taginsp/html_tag_model.h"
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class THTMLTagInspector;

// The grid: editing always means the value column, and Enter moves on to the next row.
class TInspectorGrid : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveToNextRow();
};

// The editor of one row kind; the kinds share everything but the editor widget.
class TInspectorRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TInspectorRowDelegate(THTMLParamKind kind, THTMLTagInspector& inspector);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    THTMLParamKind kind_;
    THTMLTagInspector& inspector_;
};

class THTMLTagInspector : public QWidget {
    Q_OBJECT
public:
    // The row's attribute index in the model.
    static constexpr int kParamRole = Qt::UserRole + 1;

    explicit THTMLTagInspector(QWidget* parent = nullptr);

    const std::string& HTMLTagStr() const { return model_.HTMLTagStr(); }
    // A text different from the present one is decoded.
    void SetHTMLTagStr(const std::string& text);
    const std::string& HTMLTagTitle() const { return model_.HTMLTagTitle(); }
    bool EmptyTag() const { return model_.EmptyTag(); }
    bool CloseTag() const { return model_.CloseTag(); }
    bool LongBool() const { return model_.LongBool; }
    void SetLongBool(bool on) { model_.LongBool = on; }

    const std::string& TagDefinitions() const { return tagDefinitions_; }
    const std::string& ListDefinitions() const { return listDefinitions_; }
    // A different path is stored and loaded; a damaged file is reported and leaves the list empty.
    void SetTagDefinitions(const std::string& path);
    void SetListDefinitions(const std::string& path);
    void ReloadTagDefinitions(const std::string& path);
    void ReloadListDefinitions(const std::string& path);

    std::vector<std::string> DialogNames;
    std::function<void(THTMLTagInspector&)> OnEncode;
    std::function<void(THTMLTagInspector&)> OnDecode;
    std::function<void(THTMLTagInspector&, const std::string& dlgName, int dlgIndex, std::string& paramValue)> OnDoDialog;

    // Rebuilds the tag text; OnEncode fires only for edits made in the grid.
    void Encode() { Encode(false); }
    void Decode();
    // Runs the dialog of the attribute (index in the model); true when it gave a new value, which is
    // then handled as an edit.
    bool DoDialog(int paramIndex);

    TInspectorGrid& Grid() { return *grid_; }
    QLabel& TitlePanel() { return *title_; }
    // Why the tag shown is not edited; hidden for a tag that is.
    QLabel& ReadOnlyNote() { return *note_; }
    // The quote of the string the tag stands in (0: none), for attributes written anew.
    void SetStringQuote(char quote) { model_.StringQuote = quote; }
    const THTMLTagModel& Model() const { return model_; }

private:
    friend class TInspectorRowDelegate;
    void Encode(bool fromGrid);
    void RebuildGrid();
    void ShowReadOnlyNote();
    void RefreshRows();
    void RowChanged(QTreeWidgetItem* item);
    void ApplyEdit(int paramIndex, const std::string& value);
    void LoadDefinitions(bool tags, const std::string& path);

    THTMLTagModel model_;
    std::string tagDefinitions_;
    std::string listDefinitions_;
    QLabel* title_;
    QLabel* note_;
    TInspectorGrid* grid_;
    std::array<TInspectorRowDelegate*, 4> delegates_{};
    bool updating_ = false;
    // Edits under way (a row, a dialog): the grid is rebuilt only once the outermost has returned.
    struct TEditScope {
        explicit TEditScope(THTMLTagInspector& i) : inspector(i) { ++inspector.editDepth_; }
        ~TEditScope() { inspector.EndEdit(); }
        THTMLTagInspector& inspector;
    };
    void EndEdit();
    int editDepth_ = 0;
    bool rebuildPending_ = false; // the rows belong to a tag that is gone
    bool rebuildPosted_ = false;
};
