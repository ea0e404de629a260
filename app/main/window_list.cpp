/*
 * Rebuilds the numbered window entries at a menu's end from an MDI area's subwindows, keeping weak
 * pointers to what it added so the next refresh can remove it.
 */
#include "window_list.h"
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

void TWindowList::Refresh(QMenu& menu, QMdiArea& area)
{
    // Deleting an action also takes it out of its menu; one already destroyed elsewhere reads as
    // null, which delete ignores.
    for (const QPointer<QAction>& item : items_)
        delete item.data();
    items_.clear();
    const QList<QMdiSubWindow*> windows = area.subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    items_.emplace_back(menu.addSeparator());
    QMdiSubWindow* current = area.currentSubWindow();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        QString caption = window->windowTitle();
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Digits 1 to 9 become mnemonics, the tenth is plain "10 caption". The caption goes in
        // last, so a "%1" inside it stays as it is.
        QAction* item = menu.addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(caption)
                                             : QStringLiteral("%1 %2").arg(i + 1).arg(caption));
        item->setObjectName(QStringLiteral("menu_window_document%1").arg(i + 1));
        item->setCheckable(true);
        item->setChecked(window == current);
        QObject::connect(item, &QAction::triggered, &area, [&area, target = QPointer<QMdiSubWindow>(window)] {
            if (!target || !area.subWindowList().contains(target.data()))
                return;
            if (target->isMinimized())
                target->showNormal();
            area.setActiveSubWindow(target.data());
        });
        items_.emplace_back(item);
    }
}
