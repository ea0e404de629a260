// Printing and page rendering: the row renderer in its printing mode, with the page's header and footer,
// printed line numbers and the cut of long rows for the print width.
#include "editor/control/quillopane_fonts.h"
#include "editor/control/quillopane_paint.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The program's printer lives as long as the application.
class TPrinterHolder : public QObject {
public:
    explicit TPrinterHolder(QObject* parent) : QObject(parent), Printer(QPrinter::HighResolution) {}
    QPrinter Printer;
};

// The column ranges a row is printed in: the whole row, or with the print wrap pieces of at most `width`
// columns, each cut after its last blank (the blanks behind it staying on the piece) or at the width.
std::vector<std::pair<int32_t, int32_t>> PrintPieces(const TTabLayout& layout, bool wrap, int32_t width)
{
    // The columns of the characters, a CR at the end left out.
    std::vector<std::pair<int32_t, bool>> cells; // column where each character starts, and whether it is blank
    const auto* t = reinterpret_cast<const unsigned char*>(layout.Text.data());
    const size_t n = layout.Text.size();
    int32_t column = 0;
    for (size_t k = 0; k < n;) {
        int len = 1;
        const char32_t c = ShownCharAt(t + k, n - k, len);
        if (c == '\r' && k + size_t(len) == n)
            break;
        cells.emplace_back(column, c <= 32);
        column += std::max(1, CharColumns(c));
        k += size_t(len);
    }
    const int32_t end = column;
    std::vector<std::pair<int32_t, int32_t>> pieces;
    if (!wrap || width < 1 || end <= width) {
        pieces.emplace_back(0, end);
        return pieces;
    }
    size_t i = 0;
    while (i < cells.size()) {
        const int32_t start = cells[i].first;
        const int32_t limit = start + width;
        size_t cut = i;
        size_t lastBlank = SIZE_MAX;
        while (cut < cells.size() && cells[cut].first < limit) {
            if (cells[cut].second)
                lastBlank = cut;
            ++cut;
        }
        if (cut < cells.size() && lastBlank != SIZE_MAX) {
            cut = lastBlank + 1;
            while (cut < cells.size() && cells[cut].second)
                ++cut;
        }
        if (cut == i)
            ++cut; // a character wider than the width still goes on a piece of its own
        pieces.emplace_back(start, cut < cells.size() ? cells[cut].first : end);
        i = cut;
    }
    if (pieces.empty())
        pieces.emplace_back(0, 0);
    return pieces;
}

// Saves the painter's state and brings it back however the scope ends.
class TPainterState {
public:
    explicit TPainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~TPainterState() { painter_.restore(); }
    TPainterState(const TPainterState&) = delete;
    TPainterState& operator=(const TPainterState&) = delete;

private:
    QPainter& painter_;
};

} // namespace

// The rows holding the selection, 1-based; a selection that ends where a row starts leaves that row out.
void TCustomQuillopane::SelectedRows(const TTextStore& store, int32_t anchor, int32_t caret, TRenderRequest& request)
{
    const int32_t a = std::min(anchor, caret), b = std::max(anchor, caret);
    const int32_t first = store.RowFromChar(a);
    int32_t last = store.RowFromChar(b);
    if (last > first && store.RowStart(last) == b)
        --last;
    request.LinesOnly = true;
    request.First = first + 1;
    request.Last = last + 1;
}

QPrinter& QuillopanePrinter()
{
    static TPrinterHolder* holder = new TPrinterHolder(QCoreApplication::instance());
    return holder->Printer;
}

// ---- jobs ----

void TCustomQuillopane::Print() { RunPrintJob(false); }

void TCustomQuillopane::PrintSelection() { RunPrintJob(true); }

void TCustomQuillopane::BeginPrinting(int dpi)
{
    printing_ = true;
    StyleFont(0);
    settingsInUse_->SetPrinterFonts(true);
    if (auto* fonts = dynamic_cast<TQuillopaneFonts*>(settingsInUse_->StyleFonts()))
        fonts->SetPrinterResolution(dpi);
    settingsInUse_->RebuildFonts();
}

void TCustomQuillopane::RestoreScreenState()
{
    printing_ = false;
    foreignCanvas_ = false;
    settingsInUse_->SetPrinterFonts(false);
    settingsInUse_->RebuildFonts();
    ComputeMetrics();
    MarkAllRowsChanged();
    DoChange();
    Repaint();
}

void TCustomQuillopane::RunPrintJob(bool selection)
{
    QPrinter& printer = QuillopanePrinter();
    printer.setDocName(BytesToQString(printTitle_));
    TRenderRequest request;
    request.Printing = true;
    request.Printer = &printer;
    if (selection)
        SelectedRows(*doc_, sel_.Anchor(), sel_.Caret(), request);
    BeginPrinting(printer.resolution());
    try {
        QPainter painter;
        if (!painter.begin(&printer))
            throw EQuillopane("The printer could not start the print job");
        request.Canvas = &painter;
        request.Rect = QRect(0, 0, printer.width(), printer.height());
        RenderPrint(request);
        painter.end();
    } catch (...) {
        RestoreScreenState();
        throw;
    }
    RestoreScreenState();
}

bool TCustomQuillopane::RenderPage(QPainter& canvas, const QRect& rect, int32_t page, bool linesOnly)
{
    // Pages count from 1: there is nothing to draw before the first.
    if (page < 1)
        return false;
    foreignCanvas_ = true;
    const int dpi = canvas.device() ? canvas.device()->logicalDpiY() : 96;
    TRenderRequest request;
    request.ForeignCanvas = true;
    request.Printing = true;
    request.Canvas = &canvas;
    request.Rect = QRect(0, 0, rect.width(), rect.height());
    request.Page = page;
    if (linesOnly)
        SelectedRows(*doc_, sel_.Anchor(), sel_.Caret(), request);
    BeginPrinting(dpi);
    try {
        TPainterState state(canvas);
        canvas.translate(rect.topLeft());
        canvas.setClipRect(request.Rect, Qt::IntersectClip);
        canvas.fillRect(request.Rect, Qt::white);
        RenderPrint(request);
    } catch (...) {
        RestoreScreenState();
        throw;
    }
    RestoreScreenState();
    return doc_->TextLength() > 0 && request.PageCounter != -1;
}

int32_t TCustomQuillopane::RenderPages(QPainter& canvas, const QRect& rect,
                                       const std::function<void(int32_t page)>& newPage)
{
    const int dpi = canvas.device() ? canvas.device()->logicalDpiY() : 96;
    TRenderRequest request;
    request.Printing = true;
    request.Canvas = &canvas;
    request.Rect = QRect(0, 0, rect.width(), rect.height());
    // Each new page's canvas is moved to the rect again.
    request.NewCanvasPage = [&](int32_t page) {
        newPage(page);
        canvas.translate(rect.topLeft());
    };
    BeginPrinting(dpi);
    try {
        canvas.translate(rect.topLeft());
        PreparePageCanvas(canvas, request.Rect);
        RenderPrint(request);
    } catch (...) {
        RestoreScreenState();
        throw;
    }
    RestoreScreenState();
    return request.PageCounter;
}

void TCustomQuillopane::PreparePageCanvas(QPainter& canvas, const QRect& page)
{
    canvas.setClipRect(page, Qt::IntersectClip);
    canvas.fillRect(page, Qt::white);
}

// ---- the renderer in printing mode ----

TCustomQuillopane::TRenderMetrics TCustomQuillopane::PrintMetrics()
{
    TRenderMetrics m;
    const QFont& font = StyleFont(0);
    QFont probe = font;
    probe.setBold(true);
    probe.setItalic(true);
    const QFontMetricsF bold(probe);
    const int32_t leading = int32_t(std::lround(std::max(0.0, bold.leading()))) + 1;
    m.TextHeight = std::max(1, int32_t(std::lround(bold.height())));
    m.LineHeight = m.TextHeight + leading;
    m.Fixed = bold.horizontalAdvance(QLatin1Char('i')) == bold.horizontalAdvance(QLatin1Char('W'));
    const double cell = m.Fixed ? QFontMetricsF(font).horizontalAdvance(QLatin1Char('W')) : bold.averageCharWidth();
    m.Cell = std::max(1, int32_t(std::lround(cell)));
    return m;
}

void TCustomQuillopane::RenderPrint(TRenderRequest& request)
{
    FinishTokensTo(INT32_MAX);
    const TQP_Settings& s = *settingsInUse_;
    const TRenderMetrics m = PrintMetrics();
    const int32_t lh = m.LineHeight;
    QPainter& p = *request.Canvas;
    const QRect page = request.Rect;
    const bool lineNos = s.HasOption(qpoPrintLineNos);
    const QFont& textFont = StyleFont(0);
    const QFontMetricsF textMetrics(textFont);
    const QString title = BytesToQString(printTitle_);
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QLocale::system().toString(now.date(), QLocale::ShortFormat) + " - " +
                          QLocale::system().toString(now.time(), QLocale::ShortFormat);

    int32_t textTop = page.top(), textBottom = page.top() + page.height(), textRight = page.left() + page.width();
    int32_t textLeft = page.left();
    bool transparent = false;
    bool drawing = !request.ForeignCanvas || request.Page == 1;
    int32_t y = 0;

    auto plainText = [&](const QRect& box, int flags, const QString& text) {
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.setFont(textFont);
        p.drawText(box, flags, text);
    };
    auto startPage = [&] {
        textTop = page.top();
        textBottom = page.top() + page.height();
        textRight = page.left() + page.width();
        textLeft = page.left();
        if (OnPrintHeaderFooter) {
            QRect r = page;
            transparent = false;
            {
                TPainterState state(p);
                if (!drawing)
                    p.setClipRect(QRect(0, 0, 0, 0));
                OnPrintHeaderFooter(*this, p, r, transparent);
            }
            textTop = r.top();
            textBottom = r.top() + r.height();
            textRight = r.left() + r.width();
            textLeft = r.left();
        } else {
            const bool file = s.HasOption(qpoPrintFilename), date = s.HasOption(qpoPrintDate);
            const bool pages = s.HasOption(qpoPrintPageNos);
            const QRect first(page.left(), page.top(), page.width(), lh);
            if (drawing && file)
                plainText(first, Qt::AlignLeft | Qt::AlignTop, title);
            if (drawing && date)
                plainText(QRect(page.center().x(), page.top(), page.left() + page.width() - page.center().x(), lh),
                          Qt::AlignRight | Qt::AlignTop, stamp);
            if (file || date) {
                if (drawing) {
                    p.setPen(Qt::black);
                    p.drawLine(page.left(), page.top() + 2 * lh, page.left() + page.width() - 1, page.top() + 2 * lh);
                }
                textTop = page.top() + 3 * lh;
            }
            if (pages) {
                const int32_t bottom = page.top() + page.height();
                if (drawing) {
                    plainText(QRect(page.left(), bottom - lh * 5 / 2, page.width(), lh), Qt::AlignHCenter | Qt::AlignTop,
                              QString("- %1 -").arg(request.PageCounter));
                    p.setPen(Qt::black);
                    p.drawLine(page.left(), bottom - 3 * lh, page.left() + page.width() - 1, bottom - 3 * lh);
                }
                textBottom = bottom - 4 * lh;
            }
        }
        if (lineNos)
            textLeft += 10 * m.Cell;
        y = textTop;
    };
    // Returns false once the page to render has been passed.
    auto nextPage = [&] {
        ++request.PageCounter;
        if (request.ForeignCanvas) {
            if (request.PageCounter > request.Page)
                return false;
            drawing = request.PageCounter == request.Page;
        } else if (request.NewCanvasPage) {
            request.NewCanvasPage(request.PageCounter);
            PreparePageCanvas(p, page);
        } else {
            request.Printer->newPage();
        }
        startPage();
        return true;
    };

    startPage();
    TRowPosition at = doc_->RowByIndex(request.LinesOnly ? request.First - 1 : 0);
    int32_t line = at.Row ? doc_->LineOfRow(at.RowIndex) + 1 : 1;
    int32_t rowsLeft = request.LinesOnly ? request.Last - request.First + 1 : INT32_MAX;
    bool pageFull = false;
    for (TLineNode* row = at.Row; row && rowsLeft > 0; row = row->Next, --rowsLeft) {
        TRowPaint rp;
        rp.Row = row;
        rp.Metrics = m;
        rp.Mono = monoPrint_;
        // The printout shows what the screen shows, the glyphs of TABs, blanks and line ends included.
        rp.ShowAll = s.HasOption(qpoShowAllChars);
        s.ExpandTabs(*row, 0, 0, rp.Layout);
        const int32_t width = (textRight - textLeft) / m.Cell - 1;
        const bool firstOfLine = !(row->Marks & lmContinuation);
        bool firstPiece = true;
        for (const auto& [from, to] : PrintPieces(rp.Layout, s.HasOption(qpoPrintWrap), width)) {
            if (pageFull) {
                if (!nextPage())
                    return;
                pageFull = false;
            }
            if (drawing) {
                rp.Rect = QRect(textLeft, y, std::max(0, textRight - textLeft), lh);
                rp.LeftColumn = from;
                rp.EndColumn = to;
                rp.Transparent = transparent;
                PaintRowText(p, rp);
                if (lineNos && firstOfLine && firstPiece) {
                    const QRect box(page.left(), y, std::max(0, textLeft - page.left()), lh);
                    TPainterState state(p);
                    p.setClipRect(box, Qt::IntersectClip);
                    p.fillRect(box, Qt::white);
                    p.setPen(Qt::black);
                    p.setFont(textFont);
                    p.drawText(QPointF(box.left(), y + textMetrics.ascent()), QString::asprintf("%6d:", int(line)));
                }
            }
            firstPiece = false;
            y += lh;
            pageFull = y + lh > textBottom;
        }
        if (row->EndsInCR())
            ++line;
    }
    request.Y = y + lh;
    if (request.ForeignCanvas)
        request.PageCounter = -1;
}
