// One recorded page of the print preview: a paint device at the printer's resolution and page size that
// keeps the drawing commands given to it, to be played back scaled into the preview or onto the printer.
#pragma once
#include <QPaintDevice>
#include <QSize>
#include <memory>

class QPainter;
class TPreviewMetafileEngine;

class TPreviewMetafile : public QPaintDevice {
public:
    // A page of size pixels at dpiX × dpiY pixels per inch.
    TPreviewMetafile(QSize size, int dpiX, int dpiY);
    ~TPreviewMetafile() override;
    TPreviewMetafile(const TPreviewMetafile&) = delete;
    TPreviewMetafile& operator=(const TPreviewMetafile&) = delete;

    QPaintEngine* paintEngine() const override;
    QSize PageSize() const { return size_; }
    int DpiX() const { return dpiX_; }
    int DpiY() const { return dpiY_; }
    // The number of commands kept (state changes included).
    size_t CommandCount() const;
    // Draws the page with the painter's present transform and clip, one page pixel as one unit of it.
    void Play(QPainter& painter) const;
    // Play into target (in the painter's units), the page stretched to fill it.
    void PlayInto(QPainter& painter, const QRectF& target) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    int dpiX_;
    int dpiY_;
    std::unique_ptr<TPreviewMetafileEngine> engine_;
};
