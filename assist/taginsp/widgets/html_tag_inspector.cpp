/*
 * Edits the attributes of one tag as rows of a two-column grid, the name left and the value right.
 * A tag text is decoded by the model, and RebuildGrid makes the rows from its display order. An
 * edit comes back through itemChanged to RowChanged and on to ApplyEdit, which stores the value,
 * encodes the tag and tells the owner. The grid's own writes run under updating_ so that they are
 * not taken for edits, and a rebuild asked for during an edit waits until the edit is off the
 * stack.
 */
#include "html_tag_inspector.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

bool TInspectorGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the name opens the editor of the value beside it.
    return QTreeWidget::edit(index.siblingAtColumn(1), trigger, event);
}

void TInspectorGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an editor arrives as SubmitModelCache. The base class gets NoHint, so it only
    // closes the editor, and the move to the next row follows once that is done.
    QTreeWidget::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        MoveToNextRow();
}

void TInspectorGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter without an open editor, as on a Boolean row, which has none, also steps down. While an
    // editor is open the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        MoveToNextRow();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TInspectorGrid::MoveToNextRow()
{
    const QModelIndex current = currentIndex();
    // On the last row, or with no current row, the sibling is invalid and the selection stays
    // where it is.
    const QModelIndex next = current.sibling(current.row() + 1, 1);
    if (next.isValid())
        setCurrentIndex(next);
}

// One delegate serves all rows of its kind, so nothing about a single row may be kept in it. The
// inspector is its parent and deletes it.
TInspectorRowDelegate::TInspectorRowDelegate(THTMLParamKind kind, THTMLTagInspector& inspector)
    : QStyledItemDelegate(&inspector), kind_(kind), inspector_(inspector)
{
}

QWidget* TInspectorRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    // Names are never edited, and a Boolean value is changed through its check box, so neither
    // gets an editor.
    if (index.column() != 1 || kind_ == THTMLParamKind::Boolean)
        return nullptr;
    const int param = index.siblingAtColumn(0).data(THTMLTagInspector::kParamRole).toInt();
    if (kind_ == THTMLParamKind::List) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName("PickRowEditor");
        combo->setEditable(true);
        // The list only offers choices: other text may be typed and is taken as the value, but it
        // is not added to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string& choice : inspector_.model_.Choices(inspector_.model_.Params().GetItem(param)))
            combo->addItem(BytesToQString(choice));
        return combo;
    }
    if (kind_ == THTMLParamKind::Dialog) {
        auto* box = new QWidget(parent);
        box->setObjectName("DialogRowEditor");
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* line = new QLineEdit(box);
        line->setObjectName("DialogRowText");
        line->setFrame(false);
        auto* button = new QToolButton(box);
        button->setObjectName("DialogRowButton");
        button->setText("...");
        layout->addWidget(line, 1);
        layout->addWidget(button);
        // The view gives the focus to the box; the proxy passes it on to the text line, so typing
        // works at once.
        box->setFocusProxy(line);
        // createEditor is const but emitting closeEditor is not, hence the cast. The box is the
        // connection's context, so the handler goes away with the editor.
        auto* self = const_cast<TInspectorRowDelegate*>(this);
        connect(button, &QToolButton::clicked, box, [self, box, param] {
            // Closes without commitData: DoDialog has already stored the value, and the text of
            // the line must not be written over it. When it returns false the editor stays open.
            if (self->inspector_.DoDialog(param))
                emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
        });
        return box;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TInspectorRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The editor's own shape tells how to fill it: a combo box, a box holding the named text line,
    // or the plain editor of the base class. setModelData tells them apart the same way.
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentText(text);
    else if (auto* line = editor->findChild<QLineEdit*>("DialogRowText"))
        line->setText(text);
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void TInspectorRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Writing to the item's model raises itemChanged, which is how a finished edit reaches
    // RowChanged.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto* line = editor->findChild<QLineEdit*>("DialogRowText"))
        model->setData(index, line->text(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

THTMLTagInspector::THTMLTagInspector(QWidget* parent) : QWidget(parent)
{
    setObjectName("HTMLTagInspector");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_ = new QLabel("<>", this);
    title_->setObjectName("TitlePanel");
    title_->setFixedHeight(22);
    title_->setAlignment(Qt::AlignCenter);
    title_->setAutoFillBackground(true);
    title_->setTextFormat(Qt::PlainText);
    title_->setBackgroundRole(QPalette::Highlight);
    title_->setForegroundRole(QPalette::HighlightedText);
    note_ = new QLabel(this);
    note_->setObjectName("ReadOnlyNote");
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    note_->setMargin(3);
    note_->hide();
    grid_ = new TInspectorGrid(this);
    grid_->setObjectName("Inspector");
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setColumnCount(2);
    grid_->setHeaderHidden(true);
    grid_->setRootIsDecorated(false);
    grid_->setUniformRowHeights(true);
    grid_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid_->header()->setStretchLastSection(true);
    grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    layout->addWidget(title_);
    layout->addWidget(note_);
    layout->addWidget(grid_, 1);
    setFocusProxy(grid_);
    // The array is indexed by the kind's value, and RebuildGrid looks delegates up that way, so a
    // new kind needs an entry here.
    for (THTMLParamKind kind : {THTMLParamKind::Text, THTMLParamKind::List, THTMLParamKind::Dialog, THTMLParamKind::Boolean})
        delegates_[size_t(kind)] = new TInspectorRowDelegate(kind, *this);
    connect(grid_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { RowChanged(item); });
}

void THTMLTagInspector::SetHTMLTagStr(const std::string& text)
{
    // Keeps the rows and an open editor when the owner hands back the text just encoded, which the
    // model already holds.
    if (text == model_.HTMLTagStr())
        return;
    model_.SetHTMLTagStr(text);
    RebuildGrid();
    if (OnDecode)
        OnDecode(*this);
}

void THTMLTagInspector::Decode()
{
    model_.Decode();
    RebuildGrid();
    if (OnDecode)
        OnDecode(*this);
}

void THTMLTagInspector::Encode(bool fromGrid)
{
    // The model encodes first, whatever the other two conditions say. The owner hears of it only
    // when the text really changed and the change came from the grid.
    if (model_.Encode() && fromGrid && OnEncode)
        OnEncode(*this);
}

void THTMLTagInspector::LoadDefinitions(bool tags, const std::string& path)
{
    try {
        if (tags)
            model_.LoadTagDefinitions(path);
        else
            model_.LoadListDefinitions(path);
    } catch (const EXMLDataError& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
    // Also runs after a failed load: the list is then empty, and the rows that came from the old
    // definitions must go. Without a tag there is nothing to merge.
    if (!model_.HTMLTagStr().empty())
        Decode();
}

void THTMLTagInspector::SetTagDefinitions(const std::string& path)
{
    if (path != tagDefinitions_)
        ReloadTagDefinitions(path);
}

void THTMLTagInspector::SetListDefinitions(const std::string& path)
{
    if (path != listDefinitions_)
        ReloadListDefinitions(path);
}

void THTMLTagInspector::ReloadTagDefinitions(const std::string& path)
{
    // Stored before loading, so the setter does not read the same path again even if the load
    // failed; calling the reload method does.
    tagDefinitions_ = path;
    LoadDefinitions(true, path);
}

void THTMLTagInspector::ReloadListDefinitions(const std::string& path)
{
    listDefinitions_ = path;
    LoadDefinitions(false, path);
}

void THTMLTagInspector::RebuildGrid()
{
    // The owner may decode again from OnEncode while the edited row and its editor are still at work
    // on the stack: their rows go once the outermost edit has returned to the event loop.
    if (editDepth_ > 0) {
        rebuildPending_ = true;
        return;
    }
    rebuildPending_ = false;
    updating_ = true;
    grid_->setUpdatesEnabled(false);
    grid_->clear();
    title_->setText(BytesToQString(model_.Caption()));
    ShowReadOnlyNote();
    const bool editable = !model_.ReadOnly();
    int row = 0;
    for (int index : model_.DisplayOrder()) {
        const THTMLParamCollectionItem& p = model_.Params().GetItem(index);
        auto* item = new QTreeWidgetItem(grid_);
        item->setText(0, BytesToQString(p.Name));
        // Rows are sorted by name while the model keeps tag order, so the row number is not the
        // attribute index. For a tag with src then alt, row 0 shows alt and stores 1.
        item->setData(0, kParamRole, index);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (p.Kind == THTMLParamKind::Boolean) {
            item->setCheckState(1, p.Value == "true" ? Qt::Checked : Qt::Unchecked);
            if (editable)
                flags |= Qt::ItemIsUserCheckable;
        } else {
            item->setText(1, BytesToQString(p.Value));
            if (editable)
                flags |= Qt::ItemIsEditable;
        }
        // Must happen while updating_ is set, because changing the flags raises itemChanged too.
        item->setFlags(flags);
        // Row delegates belong to row numbers and outlive clear(), so each row sets its own.
        // Otherwise a text row could keep the Boolean delegate of the previous tag and open no
        // editor.
        grid_->setItemDelegateForRow(row++, delegates_[size_t(p.Kind)]);
    }
    grid_->setUpdatesEnabled(true);
    updating_ = false;
}

void THTMLTagInspector::ShowReadOnlyNote()
{
    // Stays null for an editable tag and also for a comment, declaration, PHP or ASP block, which
    // is read-only but gets no note.
    const char* why = nullptr;
    switch (model_.ReadOnlyReason()) {
    case THTMLReadOnlyReason::PHPCode:
        why = Phrase("The tag holds PHP code: it is shown as written and not edited here.");
        break;
    case THTMLReadOnlyReason::TemplateCode:
        why = Phrase("The tag holds template code: it is shown as written and not edited here.");
        break;
    case THTMLReadOnlyReason::Incomplete:
        why = Phrase("The tag is not complete (a quote or its \">\" is missing): it is not edited here.");
        break;
    default:
        break;
    }
    note_->setText(why ? BytesToQString(Phrases().Translate(why)) : QString());
    note_->setVisible(why != nullptr);
}

void THTMLTagInspector::RefreshRows()
{
    // Shows what the model made of an edit, since the value rule may have altered it. The items
    // are updated in place because the edited one is still in use by the callers.
    updating_ = true;
    for (int row = 0; row < grid_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = grid_->topLevelItem(row);
        const THTMLParamCollectionItem& p = model_.Params().GetItem(item->data(0, kParamRole).toInt());
        if (p.Kind == THTMLParamKind::Boolean)
            item->setCheckState(1, p.Value == "true" ? Qt::Checked : Qt::Unchecked);
        else if (item->text(1) != BytesToQString(p.Value))
            item->setText(1, BytesToQString(p.Value));
    }
    updating_ = false;
}

void THTMLTagInspector::RowChanged(QTreeWidgetItem* item)
{
    // Rows waiting for their rebuild belong to a tag that is gone.
    if (updating_ || rebuildPending_ || model_.ReadOnly())
        return;
    const int index = item->data(0, kParamRole).toInt();
    const THTMLParamCollectionItem& p = model_.Params().GetItem(index);
    if (p.Kind == THTMLParamKind::Boolean) {
        // The model holds Boolean values in these same two spellings, so a plain comparison tells
        // whether the box was really switched.
        const std::string value = item->checkState(1) == Qt::Checked ? "true" : "false";
        if (value != p.Value)
            ApplyEdit(index, value);
        return;
    }
    // Text the user left as it was keeps its bytes, whatever the display made of them.
    const QString text = item->text(1);
    if (text != BytesToQString(p.Value))
        ApplyEdit(index, QStringToBytes(text));
}

void THTMLTagInspector::ApplyEdit(int paramIndex, const std::string& value)
{
    // Opened before the model changes and closed on return, so a decode made by the owner in
    // OnEncode only marks the rebuild as pending.
    const TEditScope scope(*this);
    model_.SetParamValue(paramIndex, value);
    Encode(true);
    // With a rebuild pending the model may hold another tag, and the attribute indexes stored in
    // the old rows need no longer fit it.
    if (!rebuildPending_)
        RefreshRows();
}

void THTMLTagInspector::EndEdit()
{
    // Nested edits count down first: from 2 to 1 nothing is posted, from 1 to 0 the rebuild is.
    // rebuildPosted_ keeps it to one queued call at a time.
    if (--editDepth_ > 0 || !rebuildPending_ || rebuildPosted_)
        return;
    rebuildPosted_ = true;
    QMetaObject::invokeMethod(this, [this] {
        rebuildPosted_ = false;
        // A direct rebuild may have run meanwhile and cleared the flag. If a new edit is under
        // way, RebuildGrid defers again and the end of that edit posts anew.
        if (rebuildPending_)
            RebuildGrid();
    }, Qt::QueuedConnection);
}

bool THTMLTagInspector::DoDialog(int paramIndex)
{
    if (!OnDoDialog || model_.ReadOnly() || paramIndex < 0 || paramIndex >= model_.Params().Count())
        return false;
    const THTMLParamCollectionItem& p = model_.Params().GetItem(paramIndex);
    const auto found = std::find(DialogNames.begin(), DialogNames.end(), p.DialogName);
    // The position in DialogNames, or -1 for a name not listed there; the owner is called in both
    // cases and gets the name as well.
    const int dlgIndex = found == DialogNames.end() ? -1 : int(found - DialogNames.begin());
    // Copies, because a decode during the dialog can replace the attributes and leave p dangling;
    // p must not be used after the call.
    std::string value = p.Value;
    const std::string dlgName = p.DialogName;
    const std::string tag = model_.HTMLTagStr();
    {
        const TEditScope scope(*this);
        OnDoDialog(*this, dlgName, dlgIndex, value);
    }
    // The owner's dialog may have let another tag be decoded meanwhile: the value was for this one.
    if (rebuildPending_ || model_.HTMLTagStr() != tag || value == model_.Params().GetItem(paramIndex).Value)
        return false;
    ApplyEdit(paramIndex, value);
    return true;
}
