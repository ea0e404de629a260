/*
 * Shows the macros of a TMacroKeywords as a popup list inside the editor, under the caret or above
 * it. OpenAt rebuilds the rows and measures the columns the delegate paints by, then takes the
 * focus, so typing goes to the list. Keys move the selection through the owner's incremental
 * search; choosing expands the macro through the owner, and every way out goes through Close,
 * which returns the focus and tells the owner. The adapter holds the widget for the owner's side
 * and calls Detach before freeing it, after which the list calls neither owner nor editor.
 */
#include "macro_pick_list.h"
#include "platform/codepage.h"
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// The items carry name and description under these roles and no display text, so only the delegate
// below can show them.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kDescriptionRole = Qt::UserRole + 2;
constexpr int kRightEdgeGap = 24;
constexpr int kVisibleRows = 10;

QFont BoldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// Description in the list's font, the name in bold at the description column.
class PickRowDelegate : public QStyledItemDelegate {
public:
    explicit PickRowDelegate(TMacroPickListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        // The view uses one painter for all rows, so pen and font are put back afterwards.
        painter->save();
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        QRect text = option.rect.adjusted(2, 0, 0, 0);
        painter->setFont(option.font);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(kDescriptionRole).toString());
        text.setLeft(option.rect.left() + list_->DescriptionColumn());
        painter->setFont(BoldOf(option.font));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(kNameRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is the one OpenAt computed from the bold font, so it must be set before rows
        // are laid out.
        return QSize(option.rect.width(), list_->RowHeight());
    }

private:
    TMacroPickListWidget* list_;
};

} // namespace

TMacroPickListWidget::TMacroPickListWidget(TMacroKeywords& owner, QWidget* editor)
    : QListWidget(editor), owner_(&owner), editor_(editor)
{
    setFont(QFont("Arial", 8));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setUniformItemSizes(false);
    // The view doesn't own its delegate; the list given as parent frees it.
    setItemDelegate(new PickRowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hide();
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
}

void TMacroPickListWidget::OpenAt(const QRect& caretRect, int selected)
{
    if (!owner_ || !editor_)
        return;
    clear();
    const QFontMetrics plain(font());
    const QFontMetrics bold(BoldOf(font()));
    // Needed before the loop, since every item stores it as its size hint.
    rowHeight_ = bold.height() + 2;
    int widestDescription = 0;
    int widestName = 0;
    for (int i = 0; i < owner_->Count(); ++i) {
        const TMacroEntry& e = owner_->Entry(i);
        const QString name = BytesToQString(e.Name);
        const QString description = BytesToQString(e.Description);
        widestDescription = std::max(widestDescription, plain.horizontalAdvance(description));
        widestName = std::max(widestName, bold.horizontalAdvance(name));
        auto* item = new QListWidgetItem(this);
        item->setData(kNameRole, name);
        item->setData(kDescriptionRole, description);
        item->setSizeHint(QSize(0, rowHeight_));
    }
    // With descriptions up to 100 pixels and names up to 60, names start at 124 and the list is
    // 208 wide plus its frame, leaving 24 pixels after the longest name.
    descriptionColumn_ = widestDescription + 24;
    const int frame = 2 * frameWidth();
    const int width = widestDescription + widestName + 48 + frame;
    // Further rows are reached by scrolling.
    const int height = std::min(count(), kVisibleRows) * rowHeight_ + frame;

    QWidget* host = editor_;
    int x = caretRect.left();
    int y = caretRect.bottom() + 1;
    // Too low for the editor, the list goes above the caret instead. If it fits neither way, the
    // clamp in setGeometry puts it at the top edge, over the caret if need be.
    if (y + height > host->height())
        y = caretRect.top() - height;
    if (x + width > host->width() - kRightEdgeGap)
        x = host->width() - kRightEdgeGap - width;
    setGeometry(std::max(0, x), std::max(0, y), width, height);
    if (selected >= 0 && selected < count())
        setCurrentRow(selected);
    // Close leaves this flag set, so it is cleared for each opening; otherwise the list could be
    // closed only once.
    closing_ = false;
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

void TMacroPickListWidget::Detach()
{
    // Both pointers go before hide, because hiding a focused list makes it lose the focus and so
    // calls Close, which then finds nobody to notify.
    owner_ = nullptr;
    editor_ = nullptr;
    hide();
}

void TMacroPickListWidget::Choose()
{
    if (!owner_)
        return;
    const int row = currentRow();
    // The list closes after the expansion. If the expansion already took the focus away,
    // focusOutEvent has closed it and the call below does nothing.
    owner_->ExpandChosen(row);
    Close();
}

void TMacroPickListWidget::Close()
{
    if (closing_)
        return;
    // Set before hide, which can come back here through focusOutEvent. The inner call returns at
    // once, so the owner is told once per opening, after the focus is back in the editor.
    closing_ = true;
    QWidget* editor = editor_;
    hide();
    if (editor)
        editor->setFocus(Qt::OtherFocusReason);
    if (owner_)
        owner_->PickListClosed();
}

void TMacroPickListWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose();
        return;
    case Qt::Key_Escape:
        Close();
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Printable text without Ctrl or Alt narrows the search, one byte per call, so a character of
    // several bytes makes several calls. Each hit moves the selection and a negative result leaves
    // it. The return below keeps QListWidget's own keyboard search from acting on the same key.
    if (!command && !text.isEmpty() && text.at(0).unicode() >= 32 && owner_) {
        for (char c : QStringToBytes(text)) {
            const int found = owner_->IncrementalSearch(c);
            if (found >= 0)
                setCurrentRow(found);
        }
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TMacroPickListWidget::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    // Leaving the list closes it; a popup of the list's own (a scroll bar menu) is not leaving.
    if (event->reason() != Qt::PopupFocusReason)
        Close();
}

TMacroPickListAdapter::TMacroPickListAdapter(TMacroKeywords& owner, QWidget* editor, std::function<QRect()> caretRect)
    : widget_(new TMacroPickListWidget(owner, editor)), caretRect_(std::move(caretRect))
{
}

TMacroPickListAdapter::~TMacroPickListAdapter()
{
    // The list may be inside one of its own handlers: cut it loose now, free it later.
    if (widget_) {
        widget_->Detach();
        widget_->deleteLater();
    }
}

void TMacroPickListAdapter::Open(int selected)
{
    // The caret is asked for at each opening, so the list follows it. Without a function the empty
    // rectangle puts the list in the editor's top left corner.
    if (widget_)
        widget_->OpenAt(caretRect_ ? caretRect_() : QRect(), selected);
}
