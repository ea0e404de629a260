/*
 * Lays icons out in a grid, paints them with a frame round the selected one, and offers them in a
 * pop-up window walked by key releases. Adding icons, changing images or padding, and a new width
 * all lead to FitHeight, which recomputes the grid and, when the height changes, calls OnResize so
 * that the pop-up window follows. Painting computes the grid afresh from the same values, so no
 * layout is stored. The image list is held by pointer and must stay alive while it is set.
 */
#include "icon_display.h"
#include "platform/codepage.h"
#include "platform/gui/image_list.h"
#include "settings/ui/phrase_translator.h"
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

TIconGridLayout LayOutIconGrid(int width, int cellWidth, int cellHeight, int count)
{
    TIconGridLayout layout;
    // PerRow is at least 1, even for a zero cell width or a width smaller than one cell, since it
    // is a divisor below.
    layout.PerRow = std::max(1, cellWidth > 0 ? width / cellWidth : 1);
    // Rounded up, with one row kept for an empty grid: at width 320 with 40 x 40 cells, 10 icons
    // give 8 per row, (10 + 7) / 8 = 2 rows and a height of 81.
    const int rows = std::max(1, (count + layout.PerRow - 1) / layout.PerRow);
    layout.Height = rows * cellHeight + 1;
    // Fewer icons than a row holds stand centred in one row.
    const int left = count < layout.PerRow ? (width - count * cellWidth) / 2 : 0;
    // In that example icon 9 lands at (40, 41); three icons alone would start at (320 - 120) / 2 =
    // 100.
    for (int i = 0; i < count; ++i)
        layout.Cells.emplace_back(left + (i % layout.PerRow) * cellWidth, (i / layout.PerRow) * cellHeight + 1);
    return layout;
}

TIconDisplay::TIconDisplay(QWidget* parent) : QWidget(parent), Color(palette().color(QPalette::Base)) {}

void TIconDisplay::AddIcon(TIconDisplayItem item)
{
    icons_.push_back(std::move(item));
    FitHeight();
    update();
}

void TIconDisplay::ClearIcons()
{
    icons_.clear();
    // An index left over from the old icons would point past the end of the empty list in
    // ShowSelection.
    itemIndex_ = -1;
    FitHeight();
    update();
}

void TIconDisplay::SetImages(const TImageList* images)
{
    images_ = images;
    FitHeight();
    update();
}

void TIconDisplay::SetItemIndex(int index)
{
    if (index == itemIndex_ || index < -1 || index >= int(icons_.size()))
        return;
    itemIndex_ = index;
    update();
}

void TIconDisplay::SetPadding(int padding)
{
    if (padding == padding_ || padding < 0)
        return;
    padding_ = padding;
    FitHeight();
    update();
}

void TIconDisplay::SetAutoSize(bool on)
{
    autoSize_ = on;
    if (on) {
        FitHeight();
        update();
    }
}

TIconGridLayout TIconDisplay::Layout() const
{
    const int w = images_ ? images_->Width() : 0, h = images_ ? images_->Height() : 0;
    return LayOutIconGrid(width(), w + 2 * padding_, h + 2 * padding_, int(icons_.size()));
}

void TIconDisplay::FitHeight()
{
    if (!autoSize_)
        return;
    const int height = Layout().Height;
    // setFixedHeight may lead back here through resizeEvent; the equal height ends that round and
    // spares OnResize a needless call.
    if (height == this->height())
        return;
    setFixedHeight(height);
    if (OnResize)
        OnResize();
}

void TIconDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitHeight();
}

void TIconDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color);
    if (!images_)
        return;
    const TIconGridLayout layout = Layout();
    const QSize cell(images_->Width() + 2 * padding_, images_->Height() + 2 * padding_);
    for (size_t i = 0; i < icons_.size(); ++i) {
        const QPoint corner = layout.Cells[i];
        if (int(i) == itemIndex_) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            // The pen is two pixels wide and straddles the rectangle's edge; drawing one pixel in
            // keeps the frame inside its own cell.
            painter.drawRect(QRect(corner, cell).adjusted(1, 1, -1, -1));
        }
        images_->Draw(painter, corner.x() + padding_, corner.y() + padding_, icons_[i].IconIndex);
    }
}

TIconSelForm::TIconSelForm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The keys stay with the document window whose Ctrl+H .. Ctrl+L show it, which walks it and whose
    // editor takes the second key of a chord: showing it activates nothing, on any desktop.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("IconSelForm"));
    setFocusPolicy(Qt::StrongFocus);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    IconDisplay = new TIconDisplay(Panel1);
    IconDisplay->setObjectName(QStringLiteral("IconDisplay"));
    // IconDisplayResize uses PanelSel and the layout, so both must be in place before the
    // display's height first changes.
    IconDisplay->OnResize = [this] { IconDisplayResize(); };
    PanelSel = new QLabel(this);
    PanelSel->setObjectName(QStringLiteral("PanelSel"));
    PanelSel->setFrameShape(QFrame::Panel);
    PanelSel->setFrameShadow(QFrame::Sunken);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(IconDisplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(PanelSel);
    resize(320, 100);
    Phrases().TranslateForm(this);
}

void TIconSelForm::IconDisplayResize()
{
    // The layout's minimum must know the display's new height before the window may shrink to it.
    layout()->activate();
    // The 4 is the layout's top and bottom margin of 2 each.
    resize(width(), IconDisplay->height() + PanelSel->sizeHint().height() + 4);
}

void TIconSelForm::ShowSelection()
{
    const int index = IconDisplay->ItemIndex();
    const QString text = index < 0 ? QString() : BytesToQString(IconDisplay->Icons()[size_t(index)].Text);
    PanelSel->setText(PanelSel->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(0, PanelSel->width() - 8)));
}

void TIconSelForm::keyReleaseEvent(QKeyEvent* event) { FormKeyUp(event->key()); }

void TIconSelForm::FormKeyUp(int key)
{
    const int count = int(IconDisplay->Icons().size());
    const int index = IconDisplay->ItemIndex();
    switch (key) {
    case Qt::Key_H:
    case Qt::Key_K:
        // Wraps round: of three icons, H goes from 2 to 0 and J from 0 to 2. With no selection H
        // takes the first and J the last; with no icons SetItemIndex refuses both.
        IconDisplay->SetItemIndex(index < 0 || index + 1 >= count ? 0 : index + 1);
        break;
    case Qt::Key_J:
    case Qt::Key_L:
        IconDisplay->SetItemIndex(index <= 0 ? count - 1 : index - 1);
        break;
    default:
        hide();
        return;
    }
    ShowSelection();
}

void TIconSelForm::showEvent(QShowEvent* event)
{
    // The display has only now taken its width and with it its height.
    QWidget::showEvent(event);
    IconDisplayResize();
}

void TIconSelForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

void TIconSelForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
}
