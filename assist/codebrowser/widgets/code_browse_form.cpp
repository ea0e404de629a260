/*
 * Shows the places that source markers find in a text as a filterable, sortable list, and hands
 * the chosen one to a callback. BuildCodeList searches Text with Markers, refills the type list
 * and ends in FilterList, which also runs whenever the search text or a tick changes. The view's
 * rows are indexes into the places, and the table model reads both when asked, so each change to
 * the rows is followed by a model reset and a new selection. Enter or a double click calls
 * GotoPlace and closes the dialog.
 */
#include "code_browse_form.h"
#include "platform/codepage.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString ToQt(const std::string& bytes) { return BytesToQString(bytes); }

// Qt reports the main key as Key_Return and the keypad's as Key_Enter.
bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

TCodeBrowseModel::TCodeBrowseModel(const TCodeBrowseCollection& places, const TCodeBrowseView& view, QObject* parent)
    : QAbstractTableModel(parent), places_(places), view_(view)
{
    // The captions stand in TCodeColumn order, because headerData looks them up by section number.
    // They are translated once, here.
    const char* captions[kCodeColumns] = {Phrase("Title"), Phrase("Type"), Phrase("Char"), Phrase("Line")};
    for (int c = 0; c < kCodeColumns; ++c)
        headers_[c] = ToQt(Phrases().Translate(captions[c]));
}

int TCodeBrowseModel::rowCount(const QModelIndex& parent) const
{
    // A table has rows under the invisible root only; a valid parent is a cell, which has no
    // children.
    return parent.isValid() ? 0 : int(view_.Rows().size());
}

int TCodeBrowseModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kCodeColumns; }

QVariant TCodeBrowseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= view_.Rows().size())
        return {};
    const bool numeric = index.column() == ccChar || index.column() == ccLine;
    if (role == Qt::TextAlignmentRole)
        return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Two steps: the list row picks an entry of Rows(), and that entry is the index of the place.
    // With Rows() = {4, 1}, row 0 shows Items()[4].
    const TCodeBrowseCollectionItem& item = places_.Items()[view_.Rows()[size_t(index.row())]];
    switch (index.column()) {
    case ccTitle: return ToQt(item.TitleStr);
    case ccType: return ToQt(places_.TypeStr(item));
    // The numbers become text for display only; TCodeBrowseView sorts by the values themselves.
    case ccChar: return QString::number(item.FoundPos);
    case ccLine: return QString::number(item.FoundLine);
    }
    return {};
}

QVariant TCodeBrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kCodeColumns)
        return {};
    if (role == Qt::DisplayRole)
        return headers_[section];
    if (role == Qt::TextAlignmentRole && (section == ccChar || section == ccLine))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// A reset makes the attached view drop its current index and selection, so callers select a row
// again afterwards.
void TCodeBrowseModel::Reset()
{
    beginResetModel();
    endResetModel();
}

TCodeBrowseForm::TCodeBrowseForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CodeBrowseForm"));
    setWindowTitle("Code Browser");
    resize(640, 420);
    Edit_Search = new QLineEdit(this);
    Edit_Search->setObjectName(QStringLiteral("Edit_Search"));
    lv_code = new QTreeView(this);
    lv_code->setObjectName(QStringLiteral("lv_code"));
    lv_code->setRootIsDecorated(false);
    // With equal row heights the tree view need not measure every row, which counts when a build
    // may keep a million places.
    lv_code->setUniformRowHeights(true);
    lv_code->setItemsExpandable(false);
    lv_code->setAllColumnsShowFocus(true);
    lv_code->setSelectionMode(QAbstractItemView::SingleSelection);
    lv_code->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_code->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new TCodeBrowseModel(places_, view_, this);
    lv_code->setModel(model_);
    lv_code->header()->setSectionsClickable(true);
    lv_code->header()->setSortIndicatorShown(true);
    // The title column, not the last one, takes the spare width; see WidenTitleColumn.
    lv_code->header()->setStretchLastSection(false);
    lb_types = new QListWidget(this);
    lb_types->setObjectName(QStringLiteral("lb_types"));
    // The search box keeps the keys: the types are ticked with the mouse.
    lb_types->setFocusPolicy(Qt::NoFocus);
    lb_types->setMaximumWidth(180);
    Label_Problems = new QLabel(this);
    Label_Problems->setObjectName(QStringLiteral("Label_Problems"));
    Label_Problems->setWordWrap(true);
    Label_Problems->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(Edit_Search);
    left->addWidget(lv_code, 1);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addWidget(lb_types);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(Label_Problems);

    connect(Edit_Search, &QLineEdit::textChanged, this, [this] { FilterList(); });
    connect(lb_types, &QListWidget::itemChanged, this, [this] { FilterList(); });
    connect(lv_code->header(), &QHeaderView::sectionClicked, this, [this](int section) { HeaderClick(section); });
    connect(lv_code, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            GotoSelected();
    });
    // The filter sees the keys before the two widgets do, so Enter works from either, and the
    // arrows can move the list while the search box has the focus.
    Edit_Search->installEventFilter(this);
    lv_code->installEventFilter(this);
    Phrases().TranslateForm(this);
    Edit_Search->setFocus();
}

TCodeBrowseForm::~TCodeBrowseForm() = default;

void TCodeBrowseForm::BuildCodeList()
{
    // Text and Markers must be set by now. Until FilterList runs below, the view's rows are still
    // indexes into the previous places.
    places_.Build(Text, Markers);
    // Each setCheckState below would otherwise emit itemChanged and filter against a half-filled
    // type list; the one call at the end does it once.
    const QSignalBlocker quiet(lb_types);
    lb_types->clear();
    // Markers that share a type (functions written two ways) share its entry: the filter ticks types
    // without regard to case, so a second entry would only look like another kind.
    QSet<QString> listed;
    for (const std::string& type : places_.TypeList()) {
        const QString key = BytesToQString(type).toLower();
        if (listed.contains(key))
            continue;
        listed.insert(key);
        auto* item = new QListWidgetItem(BytesToQString(type), lb_types);
        // Without ItemIsSelectable an entry can be ticked but not selected. All start ticked, so a
        // rebuild forgets which types were unticked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The type's own bytes are kept beside the displayed text, since the filter compares bytes
        // with the markers' TypeText.
        item->setData(Qt::UserRole, QByteArray::fromStdString(type));
    }
    ShowProblems();
    FilterList();
}

void TCodeBrowseForm::FilterList()
{
    // With no type ticked the list is empty; an empty search text leaves every place of the ticked
    // types.
    std::vector<std::string> ticked;
    for (int i = 0; i < lb_types->count(); ++i)
        if (lb_types->item(i)->checkState() == Qt::Checked)
            ticked.push_back(lb_types->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    view_.Filter(places_, ticked, QStringToBytes(Edit_Search->text()));
    model_->Reset();
    // The first row is selected, so Enter right after typing goes to the top match.
    SelectRow(0);
    WidenTitleColumn();
}

void TCodeBrowseForm::HeaderClick(int section)
{
    if (section < 0 || section >= kCodeColumns)
        return;
    // From the initial order Title, Type, Char, Line, a click on Line gives Line, Title, Type,
    // Char, ascending; a second click makes Line descending. The earlier keys stay on as
    // tie-breakers.
    view_.ColumnClick(places_, TCodeColumn(section));
    const TCodeSortKey& first = view_.SortKeys().front();
    lv_code->header()->setSortIndicator(first.Column, first.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    model_->Reset();
    SelectRow(0);
}

void TCodeBrowseForm::SelectRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, 0);
    // Sets the current index and the selected row together: MoveSelection reads the first,
    // SelectedPlace the second.
    lv_code->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lv_code->scrollTo(index);
}

void TCodeBrowseForm::MoveSelection(int step)
{
    const QModelIndex current = lv_code->currentIndex();
    // With no current row, either arrow starts at row 0.
    const int row = current.isValid() ? current.row() + step : 0;
    SelectRow(std::clamp(row, 0, model_->rowCount() - 1));
}

// The result points into places_ and holds only until the next build; it is null when no row is
// selected.
const TCodeBrowseCollectionItem* TCodeBrowseForm::SelectedPlace() const
{
    const QModelIndexList selected = lv_code->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return nullptr;
    const size_t row = size_t(selected.front().row());
    return row < view_.Rows().size() ? &places_.Items()[view_.Rows()[row]] : nullptr;
}

void TCodeBrowseForm::GotoSelected()
{
    const TCodeBrowseCollectionItem* place = SelectedPlace();
    if (!place)
        return;
    // FoundPos is 1-based and the callback takes a 0-based byte offset, so a title at the very
    // start, FoundPos 1, is passed as 0. With no callback set the dialog still closes as accepted.
    if (GotoPlace)
        GotoPlace(place->FoundPos - 1);
    accept();
}

void TCodeBrowseForm::WidenTitleColumn()
{
    QHeaderView* header = lv_code->header();
    // The other columns are only raised to 60; a wider one keeps its width.
    for (int c = ccType; c < kCodeColumns; ++c)
        if (header->sectionSize(c) < 60)
            header->resizeSection(c, 60);
    const int others = header->sectionSize(ccType) + header->sectionSize(ccChar) + header->sectionSize(ccLine);
    // The rest of the width, and never less than the longest title shown: the list scrolls sideways rather
    // than cut a name.
    const int titles = static_cast<const QAbstractItemView*>(lv_code)->sizeHintForColumn(ccTitle);
    // With a viewport of 440 and 180 for the others, 236 is left; a title that needs 300 wins and
    // the list scrolls.
    header->resizeSection(ccTitle, std::max({60, lv_code->viewport()->width() - others - 24, titles}));
}

void TCodeBrowseForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list's width is known only now.
    WidenTitleColumn();
}

void TCodeBrowseForm::ShowProblems()
{
    QStringList lines;
    for (const TCodeMarkerProblem& p : places_.Problems()) {
        const std::string& type = places_.Markers()[p.Marker].TypeText;
        // Markers are numbered from 1 for the reader, so index 0 is shown as marker 1.
        const int64_t number = int64_t(p.Marker) + 1;
        lines << ToQt(p.LimitHit ? Phrases().TranslateFmt("Source marker %d (\"%s\") reached its match limit; its "
                                                          "later places are missing.",
                                                          {number, type})
                                 : Phrases().TranslateFmt("Source marker %d (\"%s\") does not compile: %s",
                                                          {number, type, p.Reason}));
    }
    // BuildCodeList passes no limit of its own, so kMaxCodePlaces is the number reached. Build
    // stops there and leaves the remaining markers untried, so their pattern errors are not
    // listed.
    if (places_.Truncated())
        lines << ToQt(Phrases().TranslateFmt("The list stops at %d places.", {int64_t(kMaxCodePlaces)}));
    Label_Problems->setText(lines.join(QLatin1Char('\n')));
    Label_Problems->setVisible(!lines.isEmpty());
}

bool TCodeBrowseForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            GotoSelected();
            return true;
        }
        // Only the search box needs this, since the list moves by its own arrow keys. Returning
        // true keeps the key from the line edit.
        if (watched == Edit_Search && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCodeBrowseForm::keyPressEvent(QKeyEvent* event)
{
    // Catches an Enter that reaches the dialog itself, before QDialog could press a default button
    // with it. Other keys, such as Escape to close, keep QDialog's handling.
    if (IsEnter(event)) {
        GotoSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCodeBrowseForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    WidenTitleColumn();
}
