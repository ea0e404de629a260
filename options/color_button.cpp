/*
 * A tool button that shows a colour and opens a menu with a grid of fixed swatches and an entry
 * for the colour dialog. Both ways of picking end in ChooseColor, which stores the colour,
 * repaints the icon and then tells OnColorChange.
 */
#include "color_button.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/system_colors.h"
#include "settings/phrase_lookup.h"
#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>
#include <array>

namespace {

// Red sits in the lowest byte: Rgb(255, 128, 0) is 255 + 128 * 256 = 33023.
constexpr int32_t Rgb(int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); }

constexpr std::array<int32_t, TColorButton::kSwatches> kSwatchColors{
    Rgb(0, 0, 0),       Rgb(128, 0, 0),     Rgb(0, 128, 0),   Rgb(128, 128, 0),   Rgb(0, 0, 128),
    Rgb(128, 0, 128),   Rgb(0, 128, 128),   Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(255, 0, 0),
    Rgb(0, 255, 0),     Rgb(255, 255, 0),   Rgb(0, 0, 255),   Rgb(255, 0, 255),   Rgb(0, 255, 255),
    Rgb(255, 255, 255), Rgb(255, 128, 0),   Rgb(0, 128, 255), Rgb(255, 255, 192), Rgb(192, 220, 255)};

QPixmap Swatch(int32_t color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(ColorToQColor(uint32_t(color)));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // The outline of a one-pixel pen reaches one pixel past the given width and height, hence the
    // - 1 to keep it inside the pixmap.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return pixmap;
}

} // namespace

// An index out of range throws; a negative one turns into a huge size_t and throws as well.
int32_t TColorButton::SwatchColor(int index) { return kSwatchColors.at(size_t(index)); }

TColorButton::TColorButton(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* grid = new QWidget(menu_);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    for (int i = 0; i < kSwatches; ++i) {
        auto* swatch = new QToolButton(grid);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        swatch->setIcon(Swatch(kSwatchColors[size_t(i)], {16, 16}));
        swatch->setAutoRaise(true);
        // i is captured by value, so each swatch keeps its own index after the loop ends.
        connect(swatch, &QToolButton::clicked, this, [this, i] {
            menu_->hide();
            ChooseColor(kSwatchColors[size_t(i)]);
        });
        // Five to a row: index 7 lands in row 1, column 2.
        layout->addWidget(swatch, i / 5, i % 5);
    }
    auto* gridAction = new QWidgetAction(menu_);
    gridAction->setDefaultWidget(grid);
    menu_->addAction(gridAction);
    menu_->addSeparator();
    menu_->addAction(BytesToQString(Translator().Translate("More colours...")), this,
                     &TColorButton::ShowColorDialog);
    setMenu(menu_);
    PaintFace();
}

// Does not call OnColorChange, so code can set the colour without triggering the handler.
void TColorButton::SetColor(int32_t color)
{
    color_ = color;
    PaintFace();
}

void TColorButton::ChooseColor(int32_t color)
{
    SetColor(color);
    if (OnColorChange)
        OnColorChange(*this);
}

void TColorButton::PaintFace() { setIcon(Swatch(color_, {24, 14})); }

void TColorButton::ShowColorDialog()
{
    const QColor chosen = QColorDialog::getColor(ColorToQColor(uint32_t(color_)), this);
    // A cancelled dialog returns an invalid colour, which leaves the current one in place and
    // calls nobody.
    if (chosen.isValid())
        ChooseColor(Rgb(chosen.red(), chosen.green(), chosen.blue()));
}
