/*
 * Keeps a row of checkable buttons in step with the windows of an MDI area. AddTask makes an
 * action owned by the window and takes over the window's activation handler, so that a later
 * activation comes back through WindowActivated and moves the pressed state. A click goes through
 * TaskClick, which restores, minimises or raises the window. A right click makes the item current
 * before the popup opens, because the menu's commands act on the current window. The actions sit
 * in the tool bar itself or, in multi-line mode, in a child widget that wraps its buttons;
 * SetMultiLine moves them between the two.
 */
#include "tb_taskbar.h"
#include "platform/codepage.h"
#include "platform/gui/image_list.h"
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidgetAction>

// The buttons of the task items in rows of as many as the width holds; the bar's height follows the rows.
class TTaskFlow : public QWidget {
public:
    explicit TTaskFlow(TTBTaskbar* bar) : QWidget(bar), bar_(bar)
    {
        setObjectName(QStringLiteral("TaskFlow"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Null for a separator, which never gets a button here.
    QToolButton* ButtonOf(const QAction* action) const
    {
        for (QToolButton* button : buttons_)
            if (button->defaultAction() == action)
                return button;
        return nullptr;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(width, false); }
    QSize sizeHint() const override
    {
        // As wide as the widest button, as high as the rows the present width needs.
        int widest = 0;
        for (QToolButton* button : buttons_)
            widest = std::max(widest, button->sizeHint().width());
        // Before the first layout the width is 0; the widest button then stands in for it, so the
        // height is not worked out for a row of no width.
        return {widest, Arrange(width() > 0 ? width() : widest, false)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void actionEvent(QActionEvent* event) override
    {
        QAction* action = event->action();
        if (event->type() == QEvent::ActionAdded && !action->isSeparator()) {
            auto* button = new QToolButton(this);
            button->setDefaultAction(action);
            button->setToolButtonStyle(bar_->toolButtonStyle());
            button->setIconSize(bar_->iconSize());
            button->setAutoRaise(true);
            button->show();
            buttons_.push_back(button);
        } else if (event->type() == QEvent::ActionRemoved) {
            if (QToolButton* button = ButtonOf(action)) {
                // Out of the list first, so that the Relayout below no longer counts it; the
                // object itself lives until the event loop deletes it.
                buttons_.removeOne(button);
                button->deleteLater();
                button->hide();
            }
        }
        Relayout();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Arrange(width(), true);
        // A new width can change the number of rows. The layout is asked again only when the
        // height differs, or each resize would bring on another.
        if (Arrange(width(), false) != height())
            updateGeometry();
    }

private:
    void Relayout()
    {
        Arrange(width(), true);
        updateGeometry();
    }
    // The height the buttons need at width; with place, the buttons are put there.
    int Arrange(int width, bool place) const
    {
        int x = 0, y = 0, rowHeight = 0;
        for (QToolButton* button : buttons_) {
            const QSize size = button->sizeHint();
            // With x at 0 a button stays even if it is wider than the row, so no empty row arises.
            // Three buttons of 80 by 22 in a width of 200: the third would end at 240, so it
            // starts at x 0, y 22, and the result is 44.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            if (place)
                button->setGeometry(QRect(QPoint(x, y), size));
            x += size.width();
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }

    TTBTaskbar* bar_;
    QList<QToolButton*> buttons_;
};

namespace {

QString FileNamePart(const std::string& hint)
{
    // "/home/a/x.html" gives "x.html"; a hint without a slash is taken whole.
    const size_t slash = hint.rfind('/');
    return BytesToQString(slash == std::string::npos ? hint : hint.substr(slash + 1));
}

// Two files of one name in different folders have the same caption: the full path, as the tip and in
// the status bar, tells them apart.
void ShowCaption(TTBTaskItem* item)
{
    const QString path = BytesToQString(item->TaskForm->Hint());
    // A file name's "&" is a character, not the button's mnemonic.
    item->setText(FileNamePart(item->TaskForm->Hint()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setToolTip(path);
    item->setStatusTip(path);
}

} // namespace

TTBTaskbar::TTBTaskbar(QMdiArea* area, QWidget* parent)
    : QToolBar(parent), area_(area), group_(new QActionGroup(this))
{
    // At most one button is pressed, and none may be: a minimised window leaves its button up,
    // which a strictly exclusive group would not let a click do.
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setVisible(false);
}

QWidget* TTBTaskbar::Container() const
{
    // Whether flow_ is set decides the layout everywhere, so code that handles the items goes
    // through here and not through the bar's own actions.
    if (flow_)
        return flow_;
    return const_cast<TTBTaskbar*>(this);
}

QList<TTBTaskItem*> TTBTaskbar::TaskItems() const
{
    QList<TTBTaskItem*> items;
    // The cast drops the separators, which are plain actions in the same list.
    for (QAction* action : Container()->actions())
        if (auto* item = qobject_cast<TTBTaskItem*>(action))
            items.push_back(item);
    return items;
}

void TTBTaskbar::AddTask(TMDIChildForm* window, int imageIndex)
{
    auto* item = new TTBTaskItem(window);
    item->Taskbar = this;
    ShowCaption(item);
    if (images_)
        item->setIcon(images_->Icon(imageIndex));
    item->setCheckable(true);
    group_->addAction(item);
    // Saved before the window's handler is replaced below; the other way round the item would keep
    // the bar's own handler and the window's would be lost.
    item->TaskActivate = window->OnActivate;
    // The item is in the group by now, so pressing it releases the button pressed before.
    item->setChecked(true);
    Container()->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { TaskClick(item); });
    connect(item, &QObject::destroyed, this, &TTBTaskbar::TaskDestroyed);
    if (UseSeparators) {
        // Owned by the window like the item, so both leave the bar when the window is destroyed.
        auto* separator = new QAction(window);
        separator->setSeparator(true);
        Container()->addAction(separator);
    }
    // The window may outlive the bar; its handler then finds a null pointer and does nothing.
    QPointer<TTBTaskbar> bar(this);
    window->OnActivate = [bar](TMDIChildForm* sender) {
        if (bar)
            bar->WindowActivated(sender);
    };
    window->OnDeactivate = nullptr;
    currentWindow_ = window;
    currentButton_ = item;
    setVisible(showed_);
    if (OnTaskAfterCreate)
        OnTaskAfterCreate();
}

void TTBTaskbar::UpdateTaskCaptions()
{
    for (TTBTaskItem* item : TaskItems())
        ShowCaption(item);
}

// The area's active window decides, not the sender. The old button is released first, so none
// stays pressed when no item matches.
void TTBTaskbar::WindowActivated(TMDIChildForm*)
{
    if (currentButton_)
        currentButton_->setChecked(false);
    currentButton_ = nullptr;
    QMdiSubWindow* active = area_->activeSubWindow();
    for (TTBTaskItem* item : TaskItems())
        if (item->TaskForm == active)
            currentButton_ = item;
    if (currentButton_)
        currentButton_->setChecked(true);
}

TMDIChildForm* TTBTaskbar::AreaWindow(TMDIChildForm* window) const
{
    // The pointer is only compared with the area's list, so a window that has left the area gives
    // null here without being touched.
    return area_->subWindowList().contains(window) ? window : nullptr;
}

void TTBTaskbar::BringToFront(TMDIChildForm* window)
{
    // raise changes the stacking order alone; the activation is a separate step.
    window->raise();
    area_->setActiveSubWindow(window);
}

void TTBTaskbar::TaskClick(TTBTaskItem* item)
{
    currentButton_ = item;
    // Null when the window is no longer in the area, and the popup's commands then do nothing.
    currentWindow_ = AreaWindow(item->TaskForm);
    TMDIChildForm* window = currentWindow_;
    if (!window)
        return;
    // The button has already toggled itself; whether it was pressed is whether its window is the active one.
    if (window->isMinimized()) {
        item->setChecked(true);
        window->showNormal();
    } else if (area_->activeSubWindow() == window) {
        // Released before the window goes down, and the return skips the steps below that would
        // bring it up again.
        item->setChecked(false);
        window->showMinimized();
        return;
    }
    BringToFront(window);
    // Set outright, because the click's own toggle may have released the button or the activation
    // may have changed it.
    item->setChecked(true);
    if (item->TaskActivate)
        item->TaskActivate(window);
}

void TTBTaskbar::mouseReleaseEvent(QMouseEvent* event)
{
    QToolBar::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton || !TaskPopup)
        return;
    TTBTaskItem* item = ItemAt(event->position().toPoint());
    if (!item)
        return;
    // The item and window become current before the menu opens, so that its commands reach the
    // window under the pointer and not the one active before.
    currentButton_ = item;
    currentWindow_ = AreaWindow(item->TaskForm);
    if (currentWindow_)
        BringToFront(currentWindow_);
    TaskPopup->popup(event->globalPosition().toPoint());
}

TTBTaskItem* TTBTaskbar::ItemAt(const QPoint& point) const
{
    // childAt gives the innermost widget, in multi-line mode one inside the wrapping row, so the
    // search climbs towards the bar. A tool button without a task item as its default action gives
    // null.
    for (QWidget* w = childAt(point); w && w != this; w = w->parentWidget())
        if (auto* button = qobject_cast<QToolButton*>(w))
            return qobject_cast<TTBTaskItem*>(button->defaultAction());
    return nullptr;
}

QToolButton* TTBTaskbar::TaskButton(const TTBTaskItem* item) const
{
    if (flow_)
        return flow_->ButtonOf(item);
    return qobject_cast<QToolButton*>(widgetForAction(const_cast<TTBTaskItem*>(item)));
}

void TTBTaskbar::SetMultiLine(bool on)
{
    if (on == MultiLine())
        return;
    // The list and the old container are taken before flow_ changes, since Container() answers by
    // flow_. The actions belong to their windows, so they survive the move, and the list keeps
    // their order and the separators' places.
    const QList<QAction*> moving = Container()->actions();
    QWidget* from = Container();
    if (on) {
        flow_ = new TTaskFlow(this);
        for (QAction* action : moving)
            from->removeAction(action);
        flowAction_ = addWidget(flow_);
    } else {
        for (QAction* action : moving)
            from->removeAction(action);
        // The widget action owns the row.
        delete flowAction_;
        flowAction_ = nullptr;
        flow_ = nullptr;
    }
    for (QAction* action : moving)
        Container()->addAction(action);
}

void TTBTaskbar::contextMenuEvent(QContextMenuEvent* event)
{
    // The task popup opens on the button's release; the main window's toolbar menu does not belong here.
    event->accept();
}

void TTBTaskbar::TaskDestroyed()
{
    if (OnTaskAfterDestroy)
        OnTaskAfterDestroy();
    // The destroyed signal comes after QAction's destructor has taken the item off its widgets, so
    // the last item leaves an empty list here.
    if (TaskItems().isEmpty())
        setVisible(!hideOnEmpty_);
}

void TTBTaskbar::SetHideOnEmpty(bool value)
{
    if (value == hideOnEmpty_)
        return;
    hideOnEmpty_ = value;
    // An empty bar is hidden while hideOnEmpty_ is set; in the other cases showed_ decides.
    setVisible(hideOnEmpty_ && TaskItems().isEmpty() ? false : showed_);
}

void TTBTaskbar::SetShowed(bool value)
{
    if (value == showed_)
        return;
    showed_ = value;
    setVisible(hideOnEmpty_ && TaskItems().isEmpty() ? false : showed_);
}

void TTBTaskbar::RestoreWindow()
{
    // The pointer turns null when the window is destroyed, so a command chosen late does nothing.
    if (currentWindow_)
        currentWindow_->showNormal();
}

void TTBTaskbar::MinimizeWindow()
{
    if (currentWindow_)
        currentWindow_->showMinimized();
}

void TTBTaskbar::MaximizeWindow()
{
    if (currentWindow_)
        currentWindow_->showMaximized();
}

void TTBTaskbar::CloseWindow()
{
    if (currentWindow_)
        currentWindow_->close();
}
