#include "splitter_ex.h"
#include <QResizeEvent>
#include <QSplitterHandle>
#include <algorithm>

TSplitterEx::TSplitterEx(Qt::Orientation orientation, bool panelFirst, QWidget* parent)
    : QSplitter(orientation, parent), panelFirst_(panelFirst)
{
    setChildrenCollapsible(true);
    connect(this, &QSplitter::splitterMoved, this, [this] { Moved(); });
}

int TSplitterEx::Available() const
{
    const int total = orientation() == Qt::Vertical ? height() : width();
    return std::max(0, total - handleWidth() * std::max(0, int(count()) - 1));
}

int TSplitterEx::PanelSize() const
{
    if (maximized_)
        return 0;
    if (pending_ || count() < 2)
        return restore_;
    return sizes().value(PanelIndex());
}

void TSplitterEx::SetPanelSize(int size)
{
    if (size < kLeastPanel) {
        // Nothing to see at that size: folded, to come back at a size that can be used.
        maximized_ = true;
        Apply();
        return;
    }
    restore_ = size;
    maximized_ = false;
    Apply();
}

void TSplitterEx::SetRestoreSize(int size)
{
    restore_ = std::max(0, size);
    if (!maximized_)
        Apply();
}

void TSplitterEx::SetMaximized(bool on)
{
    if (on == maximized_)
        return;
    if (on)
        restore_ = PanelSize() > 0 ? PanelSize() : restore_;
    else if (restore_ < kLeastPanel)
        restore_ = kDesignedPanel;
    maximized_ = on;
    Apply();
}

void TSplitterEx::Apply()
{
    if (count() < 2)
        return;
    const int total = Available();
    if (total <= 0 || !isVisible()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    const int panel = maximized_ ? 0 : std::min(restore_, total);
    QList<int> list(count(), 0);
    list[PanelIndex()] = panel;
    list[panelFirst_ ? count() - 1 : 0] = total - panel;
    setSizes(list);
}

void TSplitterEx::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // The work area takes every change of size; the panel keeps the size the user gave it.
    Apply();
}

void TSplitterEx::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    // The resize that comes with the first show arrives before the splitter counts as visible.
    if (pending_)
        Apply();
}

QSplitterHandle* TSplitterEx::createHandle()
{
    QSplitterHandle* handle = QSplitter::createHandle();
    handle->installEventFilter(this);
    return handle;
}

bool TSplitterEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        dragStart_ = PanelSize();
    return QSplitter::eventFilter(watched, event);
}

void TSplitterEx::Moved()
{
    const int size = sizes().value(PanelIndex());
    if (size > 0) {
        maximized_ = false;
        restore_ = size;
        return;
    }
    // Dragged shut it is folded, keeping the size it had before the drag, not its last one on the way
    // (the least it can be made).
    if (!maximized_ && dragStart_ > 0)
        restore_ = dragStart_;
    maximized_ = true;
}
