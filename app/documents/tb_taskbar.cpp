#include "tb_taskbar.h"
#include "platform/codepage.h"
#include "platform/gui/image_list.h"
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>

namespace {

QString FileNamePart(const std::string& hint)
{
    const size_t slash = hint.rfind('/');
    return BytesToQString(slash == std::string::npos ? hint : hint.substr(slash + 1));
}

} // namespace

TTBTaskbar::TTBTaskbar(QMdiArea* area, QWidget* parent)
    : QToolBar(parent), area_(area), group_(new QActionGroup(this))
{
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setVisible(false);
}

QList<TTBTaskItem*> TTBTaskbar::TaskItems() const
{
    QList<TTBTaskItem*> items;
    for (QAction* action : actions())
        if (auto* item = qobject_cast<TTBTaskItem*>(action))
            items.push_back(item);
    return items;
}

void TTBTaskbar::AddTask(TMDIChildForm* window, int imageIndex)
{
    auto* item = new TTBTaskItem(window);
    item->Taskbar = this;
    item->setText(FileNamePart(window->Hint()));
    item->setToolTip(BytesToQString(window->Hint()));
    if (images_)
        item->setIcon(images_->Icon(imageIndex));
    item->setCheckable(true);
    group_->addAction(item);
    item->TaskActivate = window->OnActivate;
    item->setChecked(true);
    addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { TaskClick(item); });
    connect(item, &QObject::destroyed, this, &TTBTaskbar::TaskDestroyed);
    if (UseSeparators) {
        auto* separator = new QAction(window);
        separator->setSeparator(true);
        addAction(separator);
    }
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
    for (TTBTaskItem* item : TaskItems()) {
        item->setText(FileNamePart(item->TaskForm->Hint()));
        item->setToolTip(BytesToQString(item->TaskForm->Hint()));
    }
}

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
    return area_->subWindowList().contains(window) ? window : nullptr;
}

void TTBTaskbar::BringToFront(TMDIChildForm* window)
{
    window->raise();
    area_->setActiveSubWindow(window);
}

void TTBTaskbar::TaskClick(TTBTaskItem* item)
{
    currentButton_ = item;
    currentWindow_ = AreaWindow(item->TaskForm);
    TMDIChildForm* window = currentWindow_;
    if (!window)
        return;
    // The button has already toggled itself; whether it was pressed is whether its window is the active one.
    if (window->isMinimized()) {
        item->setChecked(true);
        window->showNormal();
    } else if (area_->activeSubWindow() == window) {
        item->setChecked(false);
        window->showMinimized();
        return;
    }
    BringToFront(window);
    item->setChecked(true);
    if (item->TaskActivate)
        item->TaskActivate(window);
}

void TTBTaskbar::mouseReleaseEvent(QMouseEvent* event)
{
    QToolBar::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton || !TaskPopup)
        return;
    auto* item = qobject_cast<TTBTaskItem*>(actionAt(event->position().toPoint()));
    if (!item)
        return;
    currentButton_ = item;
    currentWindow_ = AreaWindow(item->TaskForm);
    if (currentWindow_)
        BringToFront(currentWindow_);
    TaskPopup->popup(event->globalPosition().toPoint());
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
    if (TaskItems().isEmpty())
        setVisible(!hideOnEmpty_);
}

void TTBTaskbar::SetHideOnEmpty(bool value)
{
    if (value == hideOnEmpty_)
        return;
    hideOnEmpty_ = value;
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
