/*
 * Shows search matches as a list of group and match rows and passes clicks and keys to the owner
 * through callbacks, each of which may be left unset. Fill has the model rebuild its rows; the
 * view then asks the delegate to paint them, and the delegate looks each row up in that same model
 * by number. For a match row it fetches the line through MatchRowLine on each paint, splits it at
 * the match and has FitMatchLine shorten the three parts to the room in the row. The selected row
 * is kept in the selection model alone, so handlers and Fill ask SelectedRow for it.
 */
#include "search_result_list.h"
#include "platform/codepage.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Cuts that never split a surrogate pair.
QString LeftPart(const QString& s, qsizetype n)
{
    // The whole pair is left out, so the result can be one unit shorter than n: n = 1 on a text
    // that starts with a pair gives an empty string.
    if (n > 0 && n < s.size() && s[n - 1].isHighSurrogate())
        --n;
    return s.left(n);
}

QString RightFrom(const QString& s, qsizetype from)
{
    // The second half is dropped along with the first, so here too the result can be one unit
    // shorter than asked.
    if (from > 0 && from < s.size() && s[from].isLowSurrogate())
        ++from;
    return s.mid(from);
}

// The largest n in [lo, hi] for which ok(n) holds, ok being true up to some n and false after; lo - 1
// when none.
qsizetype LargestFitting(qsizetype lo, qsizetype hi, const std::function<bool(qsizetype)>& ok)
{
    // Starting one below the range lets an empty range and a range where nothing fits end alike:
    // with lo = 1 the caller gets 0.
    qsizetype best = lo - 1;
    while (lo <= hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (ok(mid)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

const QString kDots = QStringLiteral("...");

// What a row of a match whose file changed since the search shows after its text.
const char* const kChangedNote = Phrase("(the file changed since the search)");

} // namespace

// A match that belongs to no group has no file to read from and gets an empty line.
TMatchLine MatchRowLine(const TMatchCollectionItem& match)
{
    if (const TMatchGroupCollectionItem* group = match.Group())
        return group->LineOf(match);
    return {};
}

// Each step runs only while the line is still too wide. With one unit per character, "abcdef",
// "key", "uvwxyz" take 15: for 13 available the rest becomes "u..." and that fits; for 10 the rest
// shrinks to "...", the text before becomes "...f", and 4 + 3 + 3 fits exactly.
TFittedLine FitMatchLine(QString before, QString match, QString rest, int available,
                         const std::function<int(const QString&)>& width)
{
    TFittedLine f{std::move(before), std::move(match), std::move(rest)};
    // The parts are measured separately because PaintMatch also draws them separately, moving on
    // by each part's own width.
    const auto fits = [&](const QString& b, const QString& m, const QString& r) {
        return width(b) + width(m) + width(r) <= available;
    };
    if (fits(f.Before, f.Match, f.Rest))
        return f;
    if (!f.Rest.isEmpty()) {
        const int head = width(f.Before) + width(f.Match);
        // The full rest is known not to fit, so the search ends one short of it. A rest of one
        // character gives an empty range and turns into plain dots.
        const qsizetype keep = LargestFitting(1, f.Rest.size() - 1, [&](qsizetype n) {
            return head + width(LeftPart(f.Rest, n) + kDots) <= available;
        });
        f.Rest = keep >= 1 ? LeftPart(f.Rest, keep) + kDots : kDots;
        if (fits(f.Before, f.Match, f.Rest))
            return f;
    }
    if (!f.Before.isEmpty()) {
        const int tail = width(f.Match) + width(f.Rest);
        const QString whole = f.Before;
        // Here n counts the characters kept at the end, those next to the match.
        const qsizetype keep = LargestFitting(1, whole.size() - 1, [&](qsizetype n) {
            return width(kDots + RightFrom(whole, whole.size() - n)) + tail <= available;
        });
        f.Before = keep >= 1 ? kDots + RightFrom(whole, whole.size() - keep) : kDots;
        if (fits(f.Before, f.Match, f.Rest))
            return f;
    }
    if (f.Match.size() > 2) {
        const int sides = width(f.Before) + width(f.Rest);
        const QString whole = f.Match;
        const qsizetype keep = LargestFitting(2, whole.size() - 1, [&](qsizetype n) {
            return sides + width(LeftPart(whole, n) + kDots) <= available;
        });
        // When not even two characters fit, LargestFitting returns 1 and the floor raises it to 2,
        // so the returned line can still be wider than available.
        f.Match = LeftPart(whole, std::max<qsizetype>(keep, 2)) + kDots;
    }
    return f;
}

// ---- painting ----

QSize TSearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The text's height and 3 pixels: a row holds the descenders too, not just the ink of "W".
    return {option.rect.width(), option.fontMetrics.height() + 3};
}

void TSearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TResultRow row = model_.Row(index.row());
    // The row painters change pen and font; restoring them keeps one row's settings out of the
    // next. A row that is neither match nor group is left unpainted.
    painter->save();
    if (row.IsMatch())
        PaintMatch(*painter, option, *row.Match);
    else if (row.IsGroup())
        PaintGroup(*painter, option, *row.Group);
    painter->restore();
}

void TSearchResultDelegate::PaintGroup(QPainter& p, const QStyleOptionViewItem& option,
                                       const TMatchGroupCollectionItem& group) const
{
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    p.fillRect(r, pal.button());
    QFont font = option.font;
    font.setBold(option.state & QStyle::State_Selected);
    p.setFont(font);
    p.setPen(pal.buttonText().color());
    // Measured with the font just chosen, since the bold text of a selected row is wider.
    const QFontMetrics fm(font);
    // Centres ascent plus descent in the row: height 19, ascent 12 and descent 4 put the baseline
    // 13 below the top.
    const int baseline = r.top() + (r.height() + fm.ascent() - fm.descent()) / 2;
    const int plus = fm.horizontalAdvance(QLatin1Char('+'));
    p.drawText(r.left() + 3, baseline, group.Opened ? QStringLiteral("-") : QStringLiteral("+"));
    const QString count = QString::number(group.Count());
    const int countWidth = fm.horizontalAdvance(count);
    // The name gets what the sign, the count and the margins leave: 200 wide with a sign of 8 and
    // a count of 12 leaves 164. The floor of 0 covers rows narrower than that.
    const QString name = fm.elidedText(BytesToQString(group.Filename), Qt::ElideMiddle,
                                       std::max(0, r.width() - plus - countWidth - 16));
    p.drawText(r.left() + 3 + plus, baseline, name);
    // In a very narrow row even the shortened name can reach the count's place; the count is then
    // omitted.
    if (r.width() >= plus + fm.horizontalAdvance(name) + countWidth + 14)
        p.drawText(r.left() + r.width() - countWidth - 8, baseline, count);
    // Light top and left edges with dark bottom and right ones make the row look raised.
    p.setPen(pal.light().color());
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.dark().color());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void TSearchResultDelegate::PaintMatch(QPainter& p, const QStyleOptionViewItem& option,
                                       const TMatchCollectionItem& match) const
{
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    // The match takes the opposite colours of its row, so it stands out in a selected row as well.
    const QBrush rowBack = selected ? pal.highlight() : pal.base();
    const QColor rowText = (selected ? pal.highlightedText() : pal.text()).color();
    const QBrush matchBack = selected ? pal.base() : pal.highlight();
    const QColor matchText = (selected ? pal.text() : pal.highlightedText()).color();
    p.fillRect(r, rowBack);
    p.setFont(option.font);
    const QFontMetrics fm(option.font);
    const int baseline = r.top() + 1 + (r.height() + fm.ascent() - fm.descent()) / 2;
    p.setPen(rowText);
    p.drawText(r.left() + 6, baseline, QString::number(match.SelStart));

    // The line split at the match before its display forms are made, so a pilcrow never shifts it.
    const TMatchLine shown = MatchRowLine(match);
    const std::string_view line = shown.Text;
    // Keeps the substr calls below within the line, whatever column was reported.
    const size_t col = std::min(shown.Col, line.size());
    // A match that runs past this line is marked up to the line's end: column 7 and length 20 in a
    // line of 10 bytes give end = 10. The sum is made in 64 bits before it is clamped.
    const size_t end = size_t(std::clamp<int64_t>(int64_t(col) + match.SelLength, int64_t(col), int64_t(line.size())));
    constexpr size_t kShown = 200;
    // A match no longer where it was found shows its own text and says why the line is missing.
    const TFittedLine fitted = FitMatchLine(
        BytesToQString(MakeDisplayText(line.substr(0, col), kShown)),
        BytesToQString(MakeDisplayText(shown.Stale ? match.Str() : line.substr(col, end - col), kShown)),
        shown.Stale ? QStringLiteral("  ") + BytesToQString(Phrases().Translate(kChangedNote))
                    : BytesToQString(MakeDisplayText(line.substr(end), kShown)),
        r.width() - 50, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
    // The line starts 50 pixels in, after the match's position; the width given to FitMatchLine is
    // reduced by the same 50, so change both together.
    int x = r.left() + 50;
    p.drawText(x, baseline, fitted.Before);
    x += fm.horizontalAdvance(fitted.Before);
    const int matchWidth = fm.horizontalAdvance(fitted.Match);
    p.fillRect(QRect(x, r.top(), matchWidth, r.height()), matchBack);
    p.setPen(matchText);
    p.drawText(x, baseline, fitted.Match);
    x += matchWidth;
    p.setPen(rowText);
    p.drawText(x, baseline, fitted.Rest);
}

// ---- the list ----

TSearchResultList::TSearchResultList(const TMatchGroupCollection& groups, QWidget* parent)
    : QListView(parent), model_(groups)
{
    setModel(&model_);
    // The view does not take ownership of a delegate; the parent given here is what frees it.
    setItemDelegate(new TSearchResultDelegate(model_, this));
    // Lets the view measure one row for all, which holds because sizeHint does not look at the
    // index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int TSearchResultList::SelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TSearchResultList::SelectRow(int row, bool top)
{
    // Any row out of range clears the selection, not just -1.
    if (row < 0 || row >= model_.rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = model_.index(row);
    // The current index is where the arrow keys start from and the selection is what SelectedRow
    // reads; both are set so that they agree.
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index, top ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
}

void TSearchResultList::Fill()
{
    // Read before the selection is cleared and the rows are rebuilt. It is a row number, so after
    // a refill it may stand for another match or group.
    const int selected = SelectedRow();
    clearSelection();
    model_.Fill();
    if (selected >= 0 && selected < model_.rowCount())
        SelectRow(selected);
}

void TSearchResultList::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the handlers find its selection handling done. Off the rows
    // indexAt gives row -1, which the model's Row has to accept.
    QListView::mouseReleaseEvent(event);
    const int row = indexAt(event->position().toPoint()).row();
    if (event->button() == Qt::LeftButton && model_.Row(row).IsGroup() && OnGroupClick)
        OnGroupClick(row);
    // Comes after OnGroupClick, so the refreshed states take in what that handler changed.
    if (OnStateRefresh)
        OnStateRefresh();
}

// Group rows are skipped here: the releases of a double click already reach OnGroupClick.
void TSearchResultList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && model_.Row(indexAt(event->position().toPoint()).row()).IsMatch() &&
        OnShowMatch)
        OnShowMatch();
}

void TSearchResultList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const TResultRow row = SelectedObject();
        if (row.IsGroup() && OnGroupClick)
            OnGroupClick(SelectedRow());
        else if (row.IsMatch() && OnShowMatch)
            OnShowMatch();
        // Enter ends here even with no row selected; passed on, it could press the default button
        // of a surrounding dialog.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TSearchResultList::keyReleaseEvent(QKeyEvent* event)
{
    QListView::keyReleaseEvent(event);
    // Arrow keys move the selection on the press, so by the release SelectedRow gives the new row.
    if (OnStateRefresh)
        OnStateRefresh();
}
