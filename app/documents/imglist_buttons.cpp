/*
 * Keeps the icon of two kinds of button in step with an image list: each setter stores its value
 * and rebuilds the icon at once. The list is held by pointer and not owned, so it must outlive its
 * use by the button or be replaced through SetImages. Changes inside the list reach a bit button's
 * glyph only at the next such call.
 */
#include "imglist_buttons.h"
#include "platform/gui/image_list.h"
#include <QPainter>
#include <QStyle>

TImglistSpeedButton::TImglistSpeedButton(QWidget* parent) : QToolButton(parent) { setAutoRaise(true); }

void TImglistSpeedButton::SetImages(const TImageList* images)
{
    images_ = images;
    UpdateGlyph();
}

void TImglistSpeedButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    UpdateGlyph();
}

void TImglistSpeedButton::UpdateGlyph()
{
    setIcon(images_ ? images_->Icon(imageIndex_) : QIcon());
    if (images_)
        setIconSize(QSize(images_->Width(), images_->Height()));
}

TImgListBitBtn::TImgListBitBtn(QWidget* parent) : QPushButton(parent) {}

void TImgListBitBtn::SetImages(const TImageList* images)
{
    images_ = images;
    UpdateGlyph();
}

void TImgListBitBtn::SetImageIndex(int index)
{
    imageIndex_ = index;
    UpdateGlyph();
}

void TImgListBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind_ != bkCustom) {
        // Indexed by TBitBtnKind, so the order must match the enum; the first entry only fills the
        // place of bkCustom, which never gets here.
        static const QStyle::StandardPixmap kGlyphs[] = {
            QStyle::SP_CustomBase, QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton,
            QStyle::SP_DialogHelpButton, QStyle::SP_DialogYesButton, QStyle::SP_DialogNoButton,
            QStyle::SP_DialogCloseButton, QStyle::SP_DialogAbortButton, QStyle::SP_DialogRetryButton,
            QStyle::SP_DialogIgnoreButton, QStyle::SP_DialogYesToAllButton};
        setIcon(style()->standardIcon(kGlyphs[kind_]));
        return;
    }
    UpdateGlyph();
}

void TImgListBitBtn::UpdateGlyph()
{
    // A standard glyph stays while images and index are still stored; they show once the kind
    // returns to bkCustom.
    if (kind_ != bkCustom)
        return;
    if (!images_ || !images_->Valid(imageIndex_)) {
        setIcon(QIcon());
        return;
    }
    // The image on a transparent ground of the list's size, the one glyph of the button.
    QPixmap glyph(images_->Width(), images_->Height());
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    images_->Draw(painter, 0, 0, imageIndex_);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}

TPageControlEx::TPageControlEx(QWidget* parent) : QTabWidget(parent) { setDocumentMode(true); }
