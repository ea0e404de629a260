/*
 * Builds a scrolling grid of small buttons from an entity file and reports left and right clicks
 * on them through two callbacks. A new path or a reload parses the file into a temporary
 * collection, and the buttons are replaced only once that has worked. ShowEntities then rebuilds
 * the button list and the code list together, and ArrangeButtons places the grid, as it does again
 * on each resize. The buttons are children of the inner frame, while buttons_ keeps them in grid
 * order.
 */
#include "entity_panel.h"
#include "assist/changes/chg_func.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

QString PlainToolTip(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString CaptionText(const QString& text)
{
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

TEntityButton::TEntityButton(const TEntityCollectionItem& entity, QWidget* parent)
    : QToolButton(parent), character_(entity.CharText()), replaceString_(entity.ReplaceString)
{
    hint_ = character_ + " -> " + replaceString_ + " -> " + XMLHexReference(entity.CodePoint());
    setAutoRaise(true);
    // Without focus on click, the keyboard focus stays where it was, such as in a text being
    // edited.
    setFocusPolicy(Qt::NoFocus);
    setText(CaptionText(BytesToQString(character_)));
    // Qt guesses whether a tool tip is rich text, so a hint holding tags or references has to be
    // converted first to show literally.
    setToolTip(PlainToolTip(BytesToQString(hint_)));
    setStatusTip(BytesToQString(hint_));
}

void TEntityButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        event->accept(); // so that the release comes here too
    else
        QToolButton::mousePressEvent(event);
}

void TEntityButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A right press that is dragged off the button before its release counts as cancelled, like a
    // left one.
    if (rect().contains(event->position().toPoint()))
        emit rightReleased();
}

TEntityPanel::TEntityPanel(QWidget* parent) : QScrollArea(parent), inner_(new QFrame)
{
    setObjectName("EntityPanel");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    inner_->setObjectName("Panel_Entities");
    inner_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    setWidget(inner_);
    ArrangeButtons();
}

void TEntityPanel::SetEntityFile(const std::string& path)
{
    if (path == entityFile_)
        return;
    // The path is kept even if the load then fails, so setting the same path again does nothing;
    // ReloadEntities is the way to try again.
    entityFile_ = path;
    ReloadEntities();
}

void TEntityPanel::ReloadEntities()
{
    TEntityCollection entities;
    try {
        entities.LoadFromFile(entityFile_);
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        // Leaving before ShowEntities keeps the old buttons and entityList_, which still match
        // each other.
        return;
    }
    ShowEntities(entities);
}

void TEntityPanel::ShowEntities(TEntityCollection& entities)
{
    for (TEntityButton* b : buttons_)
        delete b;
    buttons_.clear();
    entityList_ = entities.CodeList();
    for (int i = 0; i < entities.Count(); ++i) {
        const TEntityCollectionItem& e = entities.GetItem(i);
        if (!e.HasChar())
            continue;
        auto* button = new TEntityButton(e, inner_);
        // The callback is read when the click comes, so it may be set or changed after the buttons
        // are made.
        connect(button, &QToolButton::clicked, this, [this, button] { Raise(OnEntityButtonClick, button); });
        connect(button, &TEntityButton::rightReleased, this,
                [this, button] { Raise(OnEntityButtonRightClick, button); });
        buttons_.push_back(button);
    }
    ArrangeButtons();
    // Qt does not show children added to a parent that is already visible, so each needs its own
    // show.
    for (TEntityButton* b : buttons_)
        b->show();
}

void TEntityPanel::Raise(const TEntityButtonEvent& event, TEntityButton* button)
{
    if (event)
        event(button, button->Character(), button->ReplaceString());
}

void TEntityPanel::GetEntityList(std::vector<std::string>* list) const
{
    if (list)
        *list = entityList_;
}

void TEntityPanel::ArrangeButtons()
{
    const int n = int(buttons_.size());
    const int w = width();
    const int h = height();
    int columns = std::max((w - 4) / kButtonSize, 1);
    // The 24 covers a partly filled last row of 20 and margins of 2 above and below. With a width
    // of 104 there are (104 - 4) / 20 = 5 columns; 11 buttons give 2 * 20 + 24 = 64, and their
    // third row ends at 62.
    int innerHeight = (n / columns) * kButtonSize + 24;
    if (innerHeight > h) {
        // The vertical scroll bar will take room.
        columns = std::max((w - 24) / kButtonSize, 1);
        innerHeight = (n / columns) * kButtonSize + 24;
    }
    for (int i = 0; i < n; ++i)
        buttons_[size_t(i)]->setGeometry((i % columns) * kButtonSize + 2, (i / columns) * kButtonSize + 2, kButtonSize,
                                         kButtonSize);
    inner_->resize(viewport()->width(), innerHeight);
}

void TEntityPanel::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    ArrangeButtons();
}
