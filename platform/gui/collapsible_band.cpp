/*
 * Builds a band whose header button shows and hides a body, and a scroll area that stacks such
 * bands. A click and a call from code meet in SetExpanded, which brings button, arrow and body in
 * line and then emits expandedChanged. The box holds no list of its own: its layout is the record
 * that Bands reads back.
 */
#include "collapsible_band.h"
#include <QToolButton>
#include <QVBoxLayout>

TCollapsibleBand::TCollapsibleBand(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), body_(new QWidget(this))
{
    setObjectName(objectName);
    // Named so that the phrase translator, which passes over unnamed controls, reaches the caption.
    header_->setObjectName(objectName + "_Header");
    header_->setText(caption);
    header_->setCheckable(true);
    header_->setChecked(true);
    header_->setAutoRaise(true);
    header_->setArrowType(Qt::DownArrow);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);
    // Maximum makes the size hint the upper limit, so a collapsed band gives up the height of its
    // body.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(header_, &QToolButton::toggled, this, &TCollapsibleBand::SetExpanded);
}

QString TCollapsibleBand::Caption() const
{
    return header_->text();
}

void TCollapsibleBand::SetExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    // Set before setChecked, whose toggled signal calls back into this method: the inner call
    // finds the state equal and returns, so expandedChanged goes out once.
    expanded_ = expanded;
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
    emit expandedChanged(expanded);
}

TCollapsibleBandBox::TCollapsibleBandBox(QWidget* parent) : QScrollArea(parent)
{
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(1);
    // The stretch takes the spare height and so keeps the bands at the top; AddBand inserts before
    // it.
    column_->addStretch(1);
    setWidget(content);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

void TCollapsibleBandBox::AddBand(TCollapsibleBand* band)
{
    column_->insertWidget(column_->count() - 1, band);
}

QList<TCollapsibleBand*> TCollapsibleBandBox::Bands() const
{
    QList<TCollapsibleBand*> bands;
    // The stretch is counted too, but its item has no widget, so the cast gives null and it is
    // passed over.
    for (int i = 0; i < column_->count(); ++i)
        if (auto* band = qobject_cast<TCollapsibleBand*>(column_->itemAt(i)->widget()))
            bands.append(band);
    return bands;
}
