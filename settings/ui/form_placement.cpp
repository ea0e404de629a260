#include "form_placement.h"
#include <QWidget>

void GetWindowPlacementRec(const QWidget& window, TWindowPlacementRec& rec)
{
    const QRect normal = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    if (!normal.isValid())
        return;
    rec.Left = normal.left();
    rec.Top = normal.top();
    rec.Right = normal.left() + normal.width();
    rec.Bottom = normal.top() + normal.height();
    rec.Show = window.isMinimized() ? 2 : window.isMaximized() ? 3 : 1;
}

void SetWindowPlacementRec(QWidget& window, const TWindowPlacementRec& rec)
{
    if (rec.Left <= 0 || rec.Right <= rec.Left || rec.Bottom <= rec.Top)
        return;
    window.setGeometry(rec.Left, rec.Top, rec.Right - rec.Left, rec.Bottom - rec.Top);
    // A program is never brought back minimised.
    if (rec.Show == 3)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}
