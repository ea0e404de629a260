/*
 * Turns whatever a QPainter draws on a page into a list of commands and plays that list back on
 * another painter. The painter calls the engine's updateState when pen, clip or transform have
 * changed and then a draw method; both end in Add, which appends to Chunks. Play walks the chunks
 * in the same order and hands each command to the matching lambda. State commands take effect on
 * what follows them, so the order of recording has to be kept. Transforms are recorded as the
 * page's own and combined with the player's at playback, which lets one recording serve any scale.
 */
#include "preview_metafile.h"
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QTextItem>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace {

// The commands of a page. Text is kept as text, so that a printout played from a page is still text.
struct TPenCmd { QPen Pen; };
struct TBrushCmd { QBrush Brush; };
struct TBrushOriginCmd { QPointF Origin; };
struct TFontCmd { QFont Font; };
struct TBackgroundCmd { QBrush Brush; };
struct TBackgroundModeCmd { Qt::BGMode Mode; };
// Behind a pointer because a variant is as large as its largest member: nine matrix values held in
// place would add to the size of even a one-byte command.
struct TTransformCmd { std::shared_ptr<const QTransform> Transform; };
struct TClipRegionCmd { QRegion Region; Qt::ClipOperation Operation; };
struct TClipPathCmd { QPainterPath Path; Qt::ClipOperation Operation; };
struct TClipEnabledCmd { bool On; };
struct THintsCmd { QPainter::RenderHints Hints; };
struct TCompositionCmd { QPainter::CompositionMode Mode; };
struct TOpacityCmd { qreal Opacity; };
struct TRectCmd { QRectF Rect; };
struct TLineCmd { QLineF Line; };
struct TEllipseCmd { QRectF Rect; };
struct TPathCmd { QPainterPath Path; };
struct TPolygonCmd { QPolygonF Polygon; QPaintEngine::PolygonDrawMode Mode; };
struct TPointsCmd { QPolygonF Points; };
// The target rectangle first, the source rectangle in the pixmap second. They sit behind one
// pointer for the same reason as the transform, to keep TCommand small.
struct TPixmapCmd { std::shared_ptr<const std::pair<QRectF, QRectF>> Rects; QPixmap Pixmap; };
struct TTiledPixmapCmd { QRectF Rect; QPixmap Pixmap; QPointF Offset; };
struct TImageCmd { std::shared_ptr<const std::pair<QRectF, QRectF>> Rects; QImage Image; Qt::ImageConversionFlags Flags; };
struct TTextCmd { QPointF At; QString Text; QFont Font; };

using TCommand = std::variant<TPenCmd, TBrushCmd, TBrushOriginCmd, TFontCmd, TBackgroundCmd, TBackgroundModeCmd,
                              TTransformCmd, TClipRegionCmd, TClipPathCmd, TClipEnabledCmd, THintsCmd, TCompositionCmd,
                              TOpacityCmd, TRectCmd, TLineCmd, TEllipseCmd, TPathCmd, TPolygonCmd, TPointsCmd,
                              TPixmapCmd, TTiledPixmapCmd, TImageCmd, TTextCmd>;

// Merges lambdas into one object with all their call operators, so that std::visit picks the
// lambda by command type. A command added to TCommand without a lambda in Play then fails to
// compile.
template <class... F>
struct TOverload : F... {
    using F::operator()...;
};
// Lets TOverload{...} take its base types from the lambdas it is given.
template <class... F>
TOverload(F...) -> TOverload<F...>;

} // namespace

// Records instead of drawing. The last pen, brush, font and transform recorded are remembered, so
// that a state flagged as changed but equal to the recorded one adds no command.
class TPreviewMetafileEngine : public QPaintEngine {
public:
    // AllFeatures makes QPainter pass transforms, opacity, gradients and the like through as they
    // are, instead of emulating them before the engine sees them.
    explicit TPreviewMetafileEngine(int dpiY) : QPaintEngine(AllFeatures), dpiY_(dpiY) {}

    // Chunks is left alone here, but the remembered states are forgotten, since a new painter
    // starts from its own defaults and its first states must be recorded.
    bool begin(QPaintDevice*) override
    {
        // A page is drawn once; painting on it again adds to it.
        lastPen_.reset();
        lastBrush_.reset();
        lastFont_.reset();
        lastTransform_.reset();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Records the parts of the state whose flags are set. A flag doesn't prove a difference: a pen
    // set to red and back to black between two draws is flagged, yet equals lastPen_ and is
    // skipped.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen) {
            const QPen pen = state.pen();
            if (!lastPen_ || *lastPen_ != pen)
                Add(TPenCmd{pen});
            lastPen_ = pen;
        }
        if (flags & DirtyBrush) {
            const QBrush brush = state.brush();
            if (!lastBrush_ || *lastBrush_ != brush)
                Add(TBrushCmd{brush});
            lastBrush_ = brush;
        }
        if (flags & DirtyBrushOrigin)
            Add(TBrushOriginCmd{state.brushOrigin()});
        // Compared after PageFont, so that the remembered font is the one recorded, in pixels.
        if (flags & DirtyFont) {
            const QFont font = PageFont(state.font());
            if (!lastFont_ || *lastFont_ != font)
                Add(TFontCmd{font});
            lastFont_ = font;
        }
        if (flags & DirtyBackground)
            Add(TBackgroundCmd{state.backgroundBrush()});
        if (flags & DirtyBackgroundMode)
            Add(TBackgroundModeCmd{state.backgroundMode()});
        // The transform before the clip: a clip is given in the coordinates of the transform it was set under.
        if (flags & DirtyTransform) {
            const QTransform transform = state.transform();
            if (!lastTransform_ || *lastTransform_ != transform)
                Add(TTransformCmd{std::make_shared<const QTransform>(transform)});
            lastTransform_ = transform;
        }
        // The switch goes before the clip itself: when played, switching off resets the clip and
        // would wipe out one set just before it.
        if (flags & DirtyClipEnabled)
            Add(TClipEnabledCmd{state.isClipEnabled()});
        if (flags & DirtyClipRegion)
            Add(TClipRegionCmd{state.clipRegion(), state.clipOperation()});
        if (flags & DirtyClipPath)
            Add(TClipPathCmd{state.clipPath(), state.clipOperation()});
        if (flags & DirtyHints)
            Add(THintsCmd{state.renderHints()});
        if (flags & DirtyCompositionMode)
            Add(TCompositionCmd{state.compositionMode()});
        if (flags & DirtyOpacity)
            Add(TOpacityCmd{state.opacity()});
    }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(TRectCmd{rects[i]});
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(TLineCmd{lines[i]});
    }
    void drawEllipse(const QRectF& rect) override { Add(TEllipseCmd{rect}); }
    void drawPath(const QPainterPath& path) override { Add(TPathCmd{path}); }
    void drawPoints(const QPointF* points, int count) override
    {
        // The points are copied, as the caller's array need not outlive the call. The same holds
        // for drawPolygon.
        Add(TPointsCmd{QPolygonF(QList<QPointF>(points, points + count))});
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        Add(TPolygonCmd{QPolygonF(QList<QPointF>(points, points + count)), mode});
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        // The pixmap is implicitly shared by Qt, so keeping it here copies no pixels unless one
        // side changes it later.
        Add(TPixmapCmd{std::make_shared<const std::pair<QRectF, QRectF>>(rect, source), pixmap});
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override
    {
        Add(TTiledPixmapCmd{rect, pixmap, offset});
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source, Qt::ImageConversionFlags flags) override
    {
        Add(TImageCmd{std::make_shared<const std::pair<QRectF, QRectF>>(rect, source), image, flags});
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.isEmpty()) {
            // A glyph run carries no characters: it goes in as its outline.
            QPaintEngine::drawTextItem(at, item);
            return;
        }
        // The item's font travels with its text, so that playing the text doesn't depend on which
        // font command came last.
        Add(TTextCmd{at, text, PageFont(item.font())});
    }

    // In chunks that never grow past what they reserved: some commands are costly to move.
    std::vector<std::vector<TCommand>> Chunks;
    // Commands in all chunks together, kept up by Add.
    size_t Count = 0;

private:
    // A full chunk is never extended; a new one of twice the size is started, up to 4096. A page
    // of 300 commands thus fills the first 128 places and 172 of the next 256. When the outer
    // vector grows, the chunks are moved as whole vectors and their commands stay where they are.
    void Add(TCommand command)
    {
        // Small at first: most pages hold a few hundred commands, and every page is a device of its own.
        if (Chunks.empty() || Chunks.back().size() == Chunks.back().capacity()) {
            const size_t size = Chunks.empty() ? 128 : std::min<size_t>(Chunks.back().capacity() * 2, 4096);
            Chunks.emplace_back();
            Chunks.back().reserve(size);
        }
        Chunks.back().push_back(std::move(command));
        ++Count;
    }
    // Sizes in pixels of the page, so that played at another resolution the text keeps its place.
    QFont PageFont(QFont font) const
    {
        // A font given in points has a pixel size of -1. Ten points at 600 dpi become 10 * 600 /
        // 72 = 83 pixels. At least 1 is kept because Qt refuses a pixel size of zero.
        if (font.pixelSize() <= 0)
            font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * dpiY_ / 72.0))));
        return font;
    }

    int dpiY_;
    std::optional<QPen> lastPen_;
    std::optional<QBrush> lastBrush_;
    std::optional<QFont> lastFont_;
    std::optional<QTransform> lastTransform_;
};

// The resolutions are raised to at least 1, as metric divides by them. The engine gets the raised
// dpiY_, which is ready by then because engine_ is declared last.
TPreviewMetafile::TPreviewMetafile(QSize size, int dpiX, int dpiY)
    : size_(size), dpiX_(std::max(1, dpiX)), dpiY_(std::max(1, dpiY)),
      engine_(std::make_unique<TPreviewMetafileEngine>(dpiY_))
{
}

// Defined here, where the engine is a complete type, as the unique_ptr needs it to delete.
TPreviewMetafile::~TPreviewMetafile() = default;

// The painter borrows the engine; the page keeps owning it and must outlive the painter.
QPaintEngine* TPreviewMetafile::paintEngine() const { return engine_.get(); }

size_t TPreviewMetafile::CommandCount() const { return engine_->Count; }

// What QPainter and font code learn about the page. The millimetres follow from pixels and
// resolution: 5100 pixels at 600 dpi give 5100 * 25.4 / 600 = 215.9, so 216.
int TPreviewMetafile::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        return int(std::lround(size_.width() * 25.4 / dpiX_));
    case PdmHeightMM:
        return int(std::lround(size_.height() * 25.4 / dpiY_));
    case PdmNumColors:
        // The number of colours at 32 bits doesn't fit an int, so the largest int stands for it.
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return dpiX_;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return dpiY_;
    case PdmDevicePixelRatio:
        // One page pixel is one device pixel, whatever screen the preview is shown on. The scaled
        // variant below is the same ratio of 1 in Qt's fixed-point form.
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

// Moves and scales the painter so that the page's corners fall on the target's, then plays. A page
// of 5100 x 6600 in a box of 510 x 660 gets a scale of 0.1 both ways; a box of other proportions
// distorts it.
void TPreviewMetafile::PlayInto(QPainter& painter, const QRectF& target) const
{
    // A page with no width or height would divide by zero below.
    if (size_.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / size_.width(), target.height() / size_.height());
    Play(painter);
    painter.restore();
}

// Leaves the painter as it was found. The transform and clip it arrives with are the player's own;
// the page's are laid on top of them and never replace them.
void TPreviewMetafile::Play(QPainter& painter) const
{
    painter.save();
    const QTransform base = painter.worldTransform();
    const bool baseClipped = painter.hasClipping();
    // Given in the coordinates of base, so it may only be set again while base is the painter's
    // transform; resetClip sees to that.
    const QPainterPath baseClip = baseClipped ? painter.clipPath() : QPainterPath();
    // The page's transform as last played, without the player's part.
    QTransform current;
    // Taking the page's clip away leaves the player's own.
    auto resetClip = [&] {
        painter.setWorldTransform(base);
        if (baseClipped)
            painter.setClipPath(baseClip, Qt::ReplaceClip);
        else
            painter.setClipping(false);
        // Back to the page's coordinates, in which the next clip or drawing is given.
        painter.setWorldTransform(current * base);
    };
    // Prepares the painter for a clip command and returns the operation to apply. A replacing clip
    // becomes an intersection when the player has a clip, so that the page can't draw outside it.
    // For NoClip the reset is all there is to do, and the callers set nothing more.
    auto clipOperation = [&](Qt::ClipOperation op) {
        if (op == Qt::NoClip || op == Qt::ReplaceClip)
            resetClip();
        return op == Qt::ReplaceClip && baseClipped ? Qt::IntersectClip : op;
    };
    const auto visit = TOverload{
        [&](const TPenCmd& c) { painter.setPen(c.Pen); },
        [&](const TBrushCmd& c) { painter.setBrush(c.Brush); },
        [&](const TBrushOriginCmd& c) { painter.setBrushOrigin(c.Origin); },
        [&](const TFontCmd& c) { painter.setFont(c.Font); },
        [&](const TBackgroundCmd& c) { painter.setBackground(c.Brush); },
        [&](const TBackgroundModeCmd& c) { painter.setBackgroundMode(c.Mode); },
        [&](const TTransformCmd& c) {
            // A recorded transform is the complete one, not a step from the last, so it is
            // assigned. The page's comes first in the product: with a page shift of 100 and a base
            // scale of 0.1, the origin lands at 10, not at 100.
            current = *c.Transform;
            painter.setWorldTransform(current * base);
        },
        [&](const TClipRegionCmd& c) {
            const Qt::ClipOperation op = clipOperation(c.Operation);
            if (op != Qt::NoClip)
                painter.setClipRegion(c.Region, op);
        },
        [&](const TClipPathCmd& c) {
            const Qt::ClipOperation op = clipOperation(c.Operation);
            if (op != Qt::NoClip)
                painter.setClipPath(c.Path, op);
        },
        [&](const TClipEnabledCmd& c) {
            if (c.On)
                painter.setClipping(true);
            else
                resetClip();
        },
        [&](const THintsCmd& c) {
            // The command holds the full set of hints, so those left on by the painter or by
            // earlier commands are cleared first.
            painter.setRenderHints(painter.renderHints(), false);
            painter.setRenderHints(c.Hints, true);
        },
        [&](const TCompositionCmd& c) { painter.setCompositionMode(c.Mode); },
        [&](const TOpacityCmd& c) { painter.setOpacity(c.Opacity); },
        [&](const TRectCmd& c) { painter.drawRect(c.Rect); },
        [&](const TLineCmd& c) { painter.drawLine(c.Line); },
        [&](const TEllipseCmd& c) { painter.drawEllipse(c.Rect); },
        [&](const TPathCmd& c) { painter.drawPath(c.Path); },
        [&](const TPolygonCmd& c) {
            // The mode decides how overlapping parts are filled; a polyline is left open and
            // unfilled.
            switch (c.Mode) {
            case QPaintEngine::OddEvenMode:
                painter.drawPolygon(c.Polygon, Qt::OddEvenFill);
                break;
            case QPaintEngine::WindingMode:
                painter.drawPolygon(c.Polygon, Qt::WindingFill);
                break;
            case QPaintEngine::ConvexMode:
                painter.drawConvexPolygon(c.Polygon);
                break;
            case QPaintEngine::PolylineMode:
                painter.drawPolyline(c.Polygon);
                break;
            }
        },
        [&](const TPointsCmd& c) { painter.drawPoints(c.Points); },
        [&](const TPixmapCmd& c) { painter.drawPixmap(c.Rects->first, c.Pixmap, c.Rects->second); },
        [&](const TTiledPixmapCmd& c) { painter.drawTiledPixmap(c.Rect, c.Pixmap, c.Offset); },
        [&](const TImageCmd& c) { painter.drawImage(c.Rects->first, c.Image, c.Rects->second, c.Flags); },
        [&](const TTextCmd& c) {
            // The baseline point At and the pixel-sized font are both in page units, so the
            // painter's transform scales them together.
            painter.setFont(c.Font);
            painter.drawText(c.At, c.Text);
        },
    };
    for (const std::vector<TCommand>& chunk : engine_->Chunks)
        for (const TCommand& command : chunk)
            std::visit(visit, command);
    painter.restore();
}
