#include "form_placement.h"
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

int64_t Overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : int64_t(both.width()) * both.height();
}

// How far apart two rectangles are, 0 when they touch or overlap.
int64_t Gap(const QRect& a, const QRect& b)
{
    const int64_t dx = std::max<int64_t>({0, int64_t(b.left()) - a.right(), int64_t(a.left()) - b.right()});
    const int64_t dy = std::max<int64_t>({0, int64_t(b.top()) - a.bottom(), int64_t(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

std::vector<QRect> WorkAreas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().isValid())
            areas.push_back(screen->availableGeometry());
    return areas;
}

QMargins FrameOf(const QWidget& window)
{
    // The widget's own frame strut is read once and goes stale when a window manager frames the window
    // later: the native window knows the frame it has now.
    if (const QWindow* handle = window.windowHandle())
        return handle->frameMargins();
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    return {std::max(0, inner.left() - outer.left()), std::max(0, inner.top() - outer.top()),
            std::max(0, outer.right() - inner.right()), std::max(0, outer.bottom() - inner.bottom())};
}

bool KeepsItsPlace(const QWidget& window)
{
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

void Fit(QWidget& window)
{
    if (KeepsItsPlace(window))
        return;
    const QRect fitted = FitOntoScreens(window.geometry(), FrameOf(window), WorkAreas());
    if (fitted != window.geometry())
        window.setGeometry(fitted);
}

// Fits the window again whenever it is exposed with another frame than it was last fitted with: the window
// manager's frame is known only once the window shows, and a manager may frame it later still.
class TFrameRefit : public QObject {
public:
    explicit TFrameRefit(QWidget& window) : QObject(&window), window_(&window)
    {
        window.installEventFilter(this);
        // Made while the window shows already: its native window is there to watch.
        Watch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            Watch();
        } else if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed() && window_) {
            const QMargins frame = FrameOf(*window_);
            if (!fitted_ || frame != fittedFrame_) {
                fitted_ = true;
                fittedFrame_ = frame;
                Fit(*window_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Watch()
    {
        if (!handle_ && window_ && (handle_ = window_->windowHandle()))
            handle_->installEventFilter(this);
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    QMargins fittedFrame_;
    bool fitted_ = false;
};

constexpr const char* kRefitName = "bmFrameRefit";

} // namespace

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
    KeepOnAScreen(window);
    // A program is never brought back minimised.
    if (rec.Show == 3)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

QRect FitOntoScreens(const QRect& inside, const QMargins& frame, const std::vector<QRect>& areas)
{
    if (areas.empty() || !inside.isValid())
        return inside;
    const QRect outer = inside.marginsAdded(frame);
    const QRect* best = &areas.front();
    for (const QRect& area : areas)
        if (Overlap(outer, area) > Overlap(outer, *best) ||
            (Overlap(outer, *best) == 0 && Overlap(outer, area) == 0 && Gap(outer, area) < Gap(outer, *best)))
            best = &area;
    const QRect& area = *best;
    const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
    // The frame alone may be all the area holds: the inside keeps a pixel.
    const int width = std::max(std::min(outer.width(), area.width()), frameWidth + 1);
    const int height = std::max(std::min(outer.height(), area.height()), frameHeight + 1);
    const int left = std::clamp(outer.left(), area.left(), std::max(area.left(), area.left() + area.width() - width));
    const int top = std::clamp(outer.top(), area.top(), std::max(area.top(), area.top() + area.height() - height));
    return QRect(left, top, width, height).marginsRemoved(frame);
}

void KeepOnAScreen(QWidget& window)
{
    if (!window.isWindow())
        return;
    Fit(window);
    if (!window.findChild<QObject*>(kRefitName, Qt::FindDirectChildrenOnly)) {
        auto* refit = new TFrameRefit(window);
        refit->setObjectName(kRefitName);
    }
}

void WidenForTitle(QWidget& window)
{
    // The frame draws the title in a font of its own, often bold: room for that, the icon and three buttons.
    QFont bold = window.font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(window.windowTitle());
    const int buttons = 4 * QFontMetrics(bold).height() * 3 / 2;
    window.setMinimumWidth(std::max(window.minimumWidth(), title + buttons));
}
